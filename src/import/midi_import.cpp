#include "midi_import.h"

#include "import_report.h"
#include "model/errors.h"
#include "model/noise_line.h"
#include "model/note_line.h"
#include "voice_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace sonorak {
namespace {

constexpr int kDrumChannel = 9; // channel 10 of General MIDI
// The chip's range in MIDI notes: "LA" of octave 1 (the lowest period in 10 bits) to "SI" of
// octave 7.
constexpr int kLowestPlayable = 45;
constexpr int kHighestPlayable = 119;
constexpr int kQuietest = 14; // volume 15 is silence
// The largest speed error a tempo is chosen with, when a grid allows it.
constexpr double kSpeedTolerance = 0.01;
// How many of the tempos not followed the report names.
constexpr std::size_t kTemposNamed = 6;

int octaveOf(int pitch) { return pitch / 12 - 2; }
int entryCodeOf(int pitch) { return pitch % 12 + 1; }

// The grid: `perQuarter` lines a quarter note of `ticksPerQuarter` ticks.
struct Grid {
    std::int64_t ticksPerQuarter = 96;
    std::int64_t perQuarter = 4;

    // The nearest line of `tick`, halves rounded up.
    std::int64_t line(std::int64_t tick) const
    {
        return (tick * 2 * perQuarter + ticksPerQuarter) / (2 * ticksPerQuarter);
    }
    // More than one tick away from the nearest line: more than a tick's rounding.
    bool off(std::int64_t tick) const
    {
        return std::llabs(tick * perQuarter - line(tick) * ticksPerQuarter) > perQuarter;
    }
};

bool wanted(const MidiNote& note, int channel)
{
    return channel < 0 ? note.channel != kDrumChannel : note.channel == channel;
}

// The tempo that holds longest, in ticks, over the notes; the first of those that hold as long.
int mainTempo(const MidiNotes& all, std::int64_t endTick)
{
    std::map<int, std::int64_t> held; // microseconds -> ticks
    int best = all.tempos.empty() ? 500000 : all.tempos.front().microseconds;
    for (std::size_t i = 0; i < all.tempos.size(); ++i) {
        const std::int64_t from = all.tempos[i].tick;
        const std::int64_t to = std::min(i + 1 < all.tempos.size() ? all.tempos[i + 1].tick : endTick, endTick);
        const int tempo = all.tempos[i].microseconds;
        held[tempo] += std::max<std::int64_t>(0, to - from);
        if (held[tempo] > held[best])
            best = tempo;
    }
    return best;
}

// The grid and the tempo: sixteenths, unless a tenth of the notes start on thirty-seconds
// between them, or every note lies on eighths at a quick tempo; then the grid whose whole-number
// tempo plays the file's speed best, where sixteenths would miss it by over 1 %.
void chooseGrid(const std::vector<const MidiNote*>& notes, int ticksPerQuarter, double fileBpm, bool pal,
                Grid& grid, ImportReport& report)
{
    const auto count = [&](std::int64_t perQuarter, bool ends) {
        const Grid g{ticksPerQuarter, perQuarter};
        std::size_t off = 0;
        for (const MidiNote* n : notes)
            off += g.off(n->start) || (ends && g.off(n->end));
        return off;
    };
    const std::size_t offSixteenths = count(4, false);
    const std::size_t offThirtySeconds = count(8, false);
    const double maximum = static_cast<double>(ExactTempoMax(pal));
    std::int64_t perQuarter = 4;
    if ((offSixteenths - offThirtySeconds) * 10 > notes.size() && fileBpm * 2 <= maximum)
        perQuarter = 8;
    else if (count(2, true) == 0 && fileBpm >= 180)
        perQuarter = 2;
    const auto errorOf = [&](std::int64_t q) {
        const double bpm = std::clamp(std::round(fileBpm * static_cast<double>(q) / 4), 1.0, maximum);
        return std::fabs(bpm * 4 / static_cast<double>(q) - fileBpm) / fileBpm;
    };
    if (errorOf(perQuarter) > kSpeedTolerance)
        for (const std::int64_t q : {8, 4, 2})
            if (errorOf(q) < errorOf(perQuarter))
                perQuarter = q;
    grid = Grid{ticksPerQuarter, perQuarter};
    const double bpm = std::clamp(std::round(fileBpm * static_cast<double>(perQuarter) / 4), 1.0, maximum);
    report.bpm = static_cast<int>(bpm);
    report.linesPerQuarter = static_cast<int>(perQuarter);
    report.fileBpm = fileBpm;
    report.speedError = (bpm * 4 / static_cast<double>(perQuarter) - fileBpm) / fileBpm;
}

// Writes `lines` lines of one note or rest, longest lengths first.
void writeLength(std::vector<std::string>& out, int entryCode, int octave, int volume, std::int64_t lines)
{
    AppendLength(out, lines, [&](int duration, std::int64_t) { return BuildNoteLine(entryCode, octave, duration, volume); });
}

std::vector<GridNote> gridNotes(const MidiNotes& all, int channel, const Grid& grid);

// The percussion of channel 10 as drum pads on the noise's voice, one hit a line (the more
// telling one where hits meet: the kick, the snare, the cymbals, the toms, then the hats), each
// pad lasting up to the next hit, the rest of the way a rest; rests up to `end`.
std::vector<std::string> writeDrums(const MidiNotes& all, const Grid& grid, int volume, std::int64_t end,
                                    DrumReport& report)
{
    std::vector<GridNote> hits = gridNotes(all, kDrumChannel, grid);
    if (hits.empty())
        return {std::string(kEmptyLine)};
    static constexpr int kRank[13] = {0, 1, 2, 3, 5, 11, 10, 7, 8, 9, 4, 6, 12}; // by entry code
    const auto padOf = [](const GridNote& hit) { return DrumPadOf(hit.pitch) ? DrumPadOf(hit.pitch) : 5; };
    std::stable_sort(hits.begin(), hits.end(), [&](const GridNote& a, const GridNote& b) {
        return a.start != b.start ? a.start < b.start : kRank[padOf(a)] < kRank[padOf(b)];
    });
    std::vector<std::string> lines;
    std::int64_t at = 0;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const GridNote& hit = hits[i];
        if (hit.start < at) {
            ++report.merged;
            continue;
        }
        std::size_t next = i + 1;
        while (next < hits.size() && hits[next].start == hit.start)
            ++next;
        const std::int64_t until = next < hits.size() ? hits[next].start : std::max<std::int64_t>(end, hit.start + 1);
        writeLength(lines, EntryRest, 4, 15, hit.start - at);
        const MidiNote& note = all.notes[static_cast<std::size_t>(hit.id)];
        const int chip = volume >= 0 ? std::min(volume, 15) : ChipVolume(note.velocity, note.volume, note.expression);
        // The longest length that fits before the next hit; the pad's decay does the rest.
        int duration = 0;
        while (kDurations[duration].continuations + 1 > until - hit.start)
            ++duration;
        const std::vector<std::string> pad = DrumLines(padOf(hit), 4, duration, chip);
        lines.insert(lines.end(), pad.begin(), pad.end());
        at = hit.start + static_cast<std::int64_t>(pad.size());
        ++report.placed;
        report.unknown += DrumPadOf(hit.pitch) == 0;
    }
    writeLength(lines, EntryRest, 4, 15, end - at);
    lines.emplace_back(kEmptyLine);
    return lines;
}

// The lines of one voice; rests fill it up to `end` so the voices stay the same length.
std::vector<std::string> writeVoice(const VoiceSegments& segments, const MidiNotes& all, int volume,
                                    std::int64_t end)
{
    std::vector<std::string> lines;
    if (segments.empty())
        return {std::string(kEmptyLine)};
    lines.reserve(static_cast<std::size_t>(end) + 1);
    std::int64_t at = 0;
    int octave = octaveOf(segments.front().pitch);
    for (const Segment& segment : segments) {
        const MidiNote& note = all.notes[static_cast<std::size_t>(segment.id)];
        writeLength(lines, EntryRest, octave, 15, segment.start - at);
        octave = octaveOf(segment.pitch);
        const int chip = volume >= 0 ? std::min(volume, 15) : ChipVolume(note.velocity, note.volume, note.expression);
        writeLength(lines, entryCodeOf(segment.pitch), octave, chip, segment.length - segment.separated);
        if (segment.separated)
            lines.emplace_back(kSeparatorLine);
        at = segment.start + segment.length;
    }
    writeLength(lines, EntryRest, octave, 15, end - at);
    lines.emplace_back(kEmptyLine);
    return lines;
}

void reportVoice(const VoiceSegments& segments, const MidiNotes& all, const Grid& grid, VoiceReport& report)
{
    std::set<std::int32_t> placed;
    std::set<std::int32_t> moved;
    std::set<int> channels;
    for (const Segment& segment : segments) {
        const MidiNote& note = all.notes[static_cast<std::size_t>(segment.id)];
        channels.insert(note.channel + 1);
        if (segment.pitch != note.pitch)
            moved.insert(segment.id);
        if (!placed.insert(segment.id).second)
            continue;
        if (grid.off(note.start) || grid.off(note.end))
            ++report.offGrid;
    }
    report.placed = static_cast<int>(placed.size());
    report.movedByOctaves = static_cast<int>(moved.size());
    report.channels.assign(channels.begin(), channels.end());
}

// The notes of `candidates` that no voice plays.
int countUnplayed(const std::vector<GridNote>& candidates, const std::array<VoiceSegments, 3>& voices)
{
    std::set<std::int32_t> played;
    for (const VoiceSegments& voice : voices)
        for (const Segment& segment : voice)
            played.insert(segment.id);
    int count = 0;
    for (const GridNote& note : candidates)
        count += !played.count(note.id);
    return count;
}

std::vector<GridNote> gridNotes(const MidiNotes& all, int channel, const Grid& grid)
{
    std::vector<GridNote> out;
    out.reserve(static_cast<std::size_t>(std::count_if(all.notes.begin(), all.notes.end(),
                                                       [&](const MidiNote& n) { return wanted(n, channel); })));
    for (std::size_t i = 0; i < all.notes.size(); ++i) {
        const MidiNote& note = all.notes[i];
        if (!wanted(note, channel))
            continue;
        GridNote g;
        g.start = static_cast<std::int32_t>(grid.line(note.start));
        g.end = static_cast<std::int32_t>(grid.line(note.end));
        g.tooShort = g.end <= g.start;
        g.pitch = note.pitch;
        g.channel = note.channel;
        g.id = static_cast<std::int32_t>(i);
        out.push_back(g);
    }
    // Notes are by start tick, so by start line.
    return out;
}

// The share of the lines where a note sounds on which voice 1, and some voice, sounds the top.
void measureTopLine(const std::vector<GridNote>& notes, const std::array<VoiceSegments, 3>& voices,
                    const MidiNotes& all, std::int64_t end, ImportReport& report)
{
    const VoiceSegments top = HighestAtEachMoment(notes);
    std::array<std::vector<std::int16_t>, 3> heard;
    for (std::size_t v = 0; v < 3; ++v) {
        heard[v].assign(static_cast<std::size_t>(end), -1);
        for (const Segment& s : voices[v])
            std::fill_n(heard[v].begin() + s.start, s.length, all.notes[static_cast<std::size_t>(s.id)].pitch);
    }
    std::int64_t sounding = 0, first = 0, any = 0;
    for (const Segment& s : top)
        for (std::int64_t line = s.start; line < s.start + s.length && line < end; ++line) {
            const auto at = static_cast<std::size_t>(line);
            ++sounding;
            first += heard[0][at] == s.pitch;
            any += heard[0][at] == s.pitch || heard[1][at] == s.pitch || heard[2][at] == s.pitch;
        }
    report.topInVoice1 = sounding ? static_cast<double>(first) / static_cast<double>(sounding) : 1.0;
    report.topInAnyVoice = sounding ? static_cast<double>(any) / static_cast<double>(sounding) : 1.0;
}

MidiNotes readNotes(std::string_view bytes)
{
    MidiNotes notes = CollectNotes(ReadMidiFile(bytes));
    if (notes.notes.empty())
        throw MidiFileError("Le fichier MIDI ne contient aucune note");
    return notes;
}

std::string percent(double share) { return DecimalText(share * 100, 1) + " %"; }

const char* gridName(int perQuarter)
{
    return perQuarter == 2 ? "croche" : perQuarter == 8 ? "triple croche" : "double croche";
}

} // namespace

int ChipVolume(int velocity, int volume, int expression)
{
    if (velocity <= 0 || volume <= 0 || expression <= 0)
        return kQuietest;
    // 20 log10 of the amplitude in decibels, the chip attenuating 2 dB a step.
    const double decibels = 40.0 * (std::log10(velocity / 127.0) + std::log10(volume / 127.0) +
                                    std::log10(expression / 127.0));
    return std::clamp(static_cast<int>(std::lround(-decibels / 2.0)), 0, kQuietest);
}

std::string MidiNoteName(int pitch)
{
    return ParseNoteName(BuildNoteLine(entryCodeOf(pitch), 0, 0, 0)) + " " + std::to_string(octaveOf(pitch));
}

std::vector<ChannelSummary> SummariseMidi(std::string_view bytes)
{
    return SummariseChannels(readNotes(bytes));
}

ImportResult ImportMidi(std::string_view bytes, const ImportOptions& options)
{
    const MidiNotes all = readNotes(bytes);
    ImportResult result;
    ImportReport& report = result.report;
    report.reduced = options.reduce;
    report.pitchBends = all.pitchBends;

    // The notes the chosen parts hold decide the grid and the tempo.
    std::vector<const MidiNote*> chosen;
    std::int64_t lastTick = 0;
    for (const MidiNote& note : all.notes) {
        bool take = false;
        if (options.reduce)
            take = wanted(note, -1);
        else
            for (const int c : options.channels)
                take = take || (c >= 1 && c <= 16 && note.channel == c - 1);
        if (take) {
            chosen.push_back(&note);
            lastTick = std::max<std::int64_t>(lastTick, note.end);
        }
    }
    // A file of drums alone still gives its noise voice: the drums then decide the grid.
    if (chosen.empty() && options.drums)
        for (const MidiNote& note : all.notes)
            if (note.channel == kDrumChannel) {
                chosen.push_back(&note);
                lastTick = std::max<std::int64_t>(lastTick, note.end);
            }
    if (chosen.empty())
        throw MidiFileError(options.reduce ? "Le fichier MIDI ne contient aucune note hors du canal 10 (percussions)"
                                           : "Les canaux choisis ne contiennent aucune note");
    const int microseconds = mainTempo(all, std::max<std::int64_t>(lastTick, 1));
    Grid grid;
    chooseGrid(chosen, all.ticksPerQuarter, 60e6 / microseconds, options.pal, grid, report);
    std::vector<const MidiNote*>().swap(chosen);
    for (const TempoChange& change : all.tempos)
        if (change.microseconds != microseconds && change.tick < lastTick)
            report.otherTempos.push_back({grid.line(change.tick), 60e6 / change.microseconds});

    std::array<VoiceSegments, 3> voices;
    std::vector<GridNote> measured;
    const std::int64_t tooLong = grid.line(lastTick);
    if (tooLong > kMaxImportLines)
        throw MidiFileError("Le morceau importé serait trop long : plus de " + std::to_string(kMaxImportLines) +
                            " lignes par voix");
    if (options.reduce) {
        std::vector<GridNote> notes = gridNotes(all, -1, grid);
        const GraceNotes grace = PlaceShortNotes(notes);
        voices = ReduceToThreeVoices(notes);
        report.dropped[0] = {countUnplayed(notes, voices), grace.ornaments, grace.covered};
        measured = std::move(notes);
    } else {
        for (std::size_t v = 0; v < voices.size(); ++v) {
            const int channel = options.channels[v];
            if (channel < 1 || channel > 16)
                continue;
            std::vector<GridNote> notes = gridNotes(all, channel - 1, grid);
            const GraceNotes grace = PlaceShortNotes(notes);
            voices[v] = HighestAtEachMoment(notes);
            report.dropped[v] = {countUnplayed(notes, {voices[v], {}, {}}), grace.ornaments, grace.covered};
            measured.insert(measured.end(), notes.begin(), notes.end());
        }
        std::stable_sort(measured.begin(), measured.end(),
                         [](const GridNote& a, const GridNote& b) { return a.start < b.start; });
    }

    std::int64_t end = 0;
    for (const VoiceSegments& voice : voices)
        if (!voice.empty())
            end = std::max(end, voice.back().start + voice.back().length);
    // The drums may go on after the tone voices: the arrangement rests the voices that have ended.
    std::int64_t drumEnd = end;
    if (options.drums)
        for (const MidiNote& note : all.notes)
            if (note.channel == kDrumChannel)
                drumEnd = std::max(drumEnd, grid.line(note.start) + 1);
    measureTopLine(measured, voices, all, end, report);
    std::vector<GridNote>().swap(measured);

    for (std::size_t v = 0; v < voices.size(); ++v) {
        VoiceReport& counts = report.voices[v];
        // A rest of a beat or more ends a phrase.
        counts.phrasesMoved = MovePhrasesIntoRange(voices[v], kLowestPlayable, kHighestPlayable, grid.perQuarter);
        counts.separated = SeparateRepeatedNotes(voices[v], counts.unseparated);
        result.voices[v] = writeVoice(voices[v], all, options.volume, end);
        reportVoice(voices[v], all, grid, counts);
        if (!options.reduce && options.channels[v] >= 1 && options.channels[v] <= 16)
            counts.channels = {options.channels[v]};
    }
    result.voices[kNoiseVoice] = options.drums ? writeDrums(all, grid, options.volume, drumEnd, report.drums)
                                               : std::vector<std::string>{std::string(kEmptyLine)};
    const Tempo tempo{report.bpm, options.pal, true};
    // A loop marked inside the tune: the rows are cut so that one starts there when a length
    // allows it, else the loop goes to the row start nearest it.
    if (all.loopTick >= 0 && grid.line(all.loopTick) < std::max(end, drumEnd)) {
        report.loopLine = grid.line(all.loopTick);
        report.loopByController = all.loopByController;
    }
    result.arrangement = ArrangeSong(result.voices, tempo, 4 * grid.perQuarter, report.arrangement,
                                     report.loopLine > 0 ? report.loopLine : -1);
    const ArrangementReport& rows = report.arrangement;
    if (report.loopLine >= 0 && rows.sectionLines > 0 && rows.rows > 0) {
        const std::int64_t row = std::min<std::int64_t>(
            (report.loopLine + rows.sectionLines / 2) / rows.sectionLines, rows.rows - 1);
        if (rows.stopLine < 0 || row * rows.sectionLines < rows.stopLine)
            report.loopRow = static_cast<int>(row);
    }
    return result;
}

int DrumPadOf(int key)
{
    switch (key) {
    case 35: case 36: return 1;                     // bass drums: grosse caisse
    case 41: case 43: return 7;                     // low toms
    case 37: return 4;                              // side stick: coup de baguette
    case 38: case 39: case 40: return 3;            // snares and hand clap: caisse claire
    case 42: case 44: return 5;                     // closed and pedal hi-hat
    case 46: return 6;                              // open hi-hat
    case 45: case 47: return 8;                     // mid toms
    case 48: case 50: return 9;                     // high toms
    case 49: case 52: case 55: case 57: return 10;  // crash, chinese and splash cymbals
    case 51: case 53: case 59: return 11;           // ride cymbals and bell
    default: return 0;
    }
}

void ApplyMidiImport(Document& doc, const ImportResult& result, bool pal)
{
    ApplyArrangement(doc, result.arrangement, Tempo{result.report.bpm, pal, true});
    doc.ending = result.report.loopRow >= 0 ? MelodyEnding::loopAt(result.report.loopRow) : MelodyEnding();
}

std::vector<std::string> ImportReportLines(const ImportReport& report)
{
    std::vector<std::string> lines;
    lines.push_back("Tempo : " + std::to_string(report.bpm) + " BPM (« Tempo précis », une ligne par " +
                    gridName(report.linesPerQuarter) + ") ; fichier à " + DecimalText(report.fileBpm, 1) +
                    " BPM, écart de vitesse " + DecimalText(report.speedError * 100, 2) + " %");
    if (!report.otherTempos.empty()) {
        std::string line = "Autres tempos du fichier, non suivis :";
        for (std::size_t i = 0; i < report.otherTempos.size() && i < kTemposNamed; ++i)
            line += std::string(i ? "," : "") + " " + DecimalText(report.otherTempos[i].bpm, 1) +
                    " BPM dès la ligne " + GroupedText(report.otherTempos[i].line + 1);
        if (report.otherTempos.size() > kTemposNamed)
            line += " et " + GroupedText(static_cast<long long>(report.otherTempos.size() - kTemposNamed)) + " autres";
        lines.push_back(line);
    }
    const auto droppedText = [](const DroppedNotes& d) {
        return GroupedText(d.inChords + d.ornaments + d.tooShort) + " (accords " + GroupedText(d.inChords) + ", ornements " +
               GroupedText(d.ornaments) + ", trop courtes " + GroupedText(d.tooShort) + ")";
    };
    for (std::size_t v = 0; v < report.voices.size(); ++v) {
        const VoiceReport& r = report.voices[v];
        std::string channels;
        for (const int c : r.channels)
            channels += (channels.empty() ? "" : ", ") + std::to_string(c);
        std::string line = "Voix " + std::to_string(v + 1) + " (" +
                           (r.channels.empty()       ? std::string("aucun canal")
                            : r.channels.size() == 1 ? "canal " + channels
                                                     : "canaux " + channels) +
                           ") : notes placées " + GroupedText(r.placed) + ", hors de la grille " + GroupedText(r.offGrid) +
                           ", déplacées d'octave " + GroupedText(r.movedByOctaves) + " (phrases " +
                           GroupedText(r.phrasesMoved) + "), répétées séparées " + GroupedText(r.separated);
        if (r.unseparated > 0)
            line += ", répétées liées (notes d'une ligne) " + GroupedText(r.unseparated);
        if (!report.reduced)
            line += ", abandonnées " + droppedText(report.dropped[v]);
        lines.push_back(line);
    }
    if (report.reduced)
        lines.push_back("Notes abandonnées : " + droppedText(report.dropped[0]));
    if (report.drums.placed > 0) {
        std::string line = "Bruit (canal 10) : coups de batterie placés " + GroupedText(report.drums.placed);
        if (report.drums.unknown > 0)
            line += ", dont " + GroupedText(report.drums.unknown) + " sans pad à eux, joués en charleston fermée";
        line += ", abandonnés sur une ligne déjà prise " + GroupedText(report.drums.merged);
        lines.push_back(line);
    }
    lines.push_back("Note la plus haute : en voix 1 sur " + percent(report.topInVoice1) + " des lignes, dans une voix sur " +
                    percent(report.topInAnyVoice));
    for (std::string& line : ArrangementReportLines(report.arrangement, report.drums.placed > 0))
        lines.push_back(std::move(line));
    if (report.loopLine >= 0) {
        const std::int64_t sectionLines = report.arrangement.sectionLines;
        const bool exact = report.loopRow >= 0 && report.loopRow * sectionLines == report.loopLine;
        lines.push_back("Boucle du fichier (" +
                        std::string(report.loopByController ? "contrôleur 111" : "marqueur loopStart") +
                        ") à la ligne " + GroupedText(report.loopLine + 1) +
                        (report.loopRow < 0 ? std::string(" : après la fin du module, la mélodie reprend au début")
                         : exact ? " : la mélodie boucle sur sa ligne " + GroupedText(report.loopRow + 1)
                                 : " : la mélodie boucle sur sa ligne " + GroupedText(report.loopRow + 1) +
                                       ", qui commence à la ligne " + GroupedText(report.loopRow * sectionLines + 1) +
                                       ", le début de ligne le plus proche"));
    }
    if (report.pitchBends > 0)
        lines.push_back("Variations de hauteur (pitch bend) ignorées : " + GroupedText(report.pitchBends));
    return lines;
}

std::string ImportSummary(const ImportReport& report)
{
    int placed = 0;
    for (const VoiceReport& v : report.voices)
        placed += v.placed;
    return ImportSummaryText(placed, report.bpm, report.arrangement);
}

} // namespace sonorak
