#include "midi_import.h"

#include "midi_drums.h"
#include "model/errors.h"
#include "model/noise_line.h"
#include "model/note_line.h"
#include "note_lengths.h"
#include "voice_parts.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace sonorak {
namespace {

constexpr int kDrumChannel = 9; // channel 10 of General MIDI
// The chip's range in MIDI notes: "LA" of octave 1 (the lowest period in 10 bits) to "SI" of
// octave 7.
constexpr int kLowestPlayable = 45;
constexpr int kHighestPlayable = 119;
// The largest speed error a tempo is chosen with, when a grid allows it.
constexpr double kSpeedTolerance = 0.01;

// Plain integer division, so a pitch under 24 gives a negative octave. Voices are moved into the
// playable range before they are written, which keeps the result within 1 to 7 there.
int octaveOf(int pitch) { return pitch / 12 - 2; }
int entryCodeOf(int pitch) { return pitch % 12 + 1; }

// The grid: `perQuarter` lines a quarter note of `ticksPerQuarter` ticks.
struct Grid {
    // These defaults are placeholders: chooseGrid replaces both before ImportMidi converts a tick.
    std::int64_t ticksPerQuarter = 96;
    std::int64_t perQuarter = 4;

    // The nearest line of `tick`, halves rounded up.
    std::int64_t line(std::int64_t tick) const
    {
        // Adding half a divisor before an integer division rounds to nearest without floating
        // point. At 96 ticks and 4 lines a quarter, a line is 24 ticks: tick 11 gives 184 / 192 =
        // 0, and tick 12 gives 192 / 192 = 1.
        return (tick * 2 * perQuarter + ticksPerQuarter) / (2 * ticksPerQuarter);
    }
    // More than one tick away from the nearest line: more than a tick's rounding.
    bool off(std::int64_t tick) const
    {
        // Both sides are scaled by perQuarter, so the test stays exact when a line is not a whole
        // number of ticks. With 24 ticks a line, tick 25 differs by 100 - 96 = 4, which is not
        // over 4 and counts as on the grid; tick 26 differs by 8 and is off.
        return std::llabs(tick * perQuarter - line(tick) * ticksPerQuarter) > perQuarter;
    }
};

// A negative channel stands for all the melodic channels together, percussion left out. Any other
// value is a channel counted from 0, and asking for kDrumChannel itself does give the percussion.
bool wanted(const MidiNote& note, int channel)
{
    return channel < 0 ? note.channel != kDrumChannel : note.channel == channel;
}

// The tempo that holds longest, in ticks, over the notes; the first of those that hold as long.
int mainTempo(const MidiNotes& all, std::int64_t endTick)
{
    // A tempo that comes back adds to its earlier total, so two stretches of 300 ticks beat a
    // single one of 500.
    std::map<int, std::int64_t> held; // microseconds -> ticks
    // 500000 microseconds a quarter is 120 BPM, the tempo MIDI assumes when a file sets none.
    int best = all.tempos.empty() ? 500000 : all.tempos.front().microseconds;
    for (std::size_t i = 0; i < all.tempos.size(); ++i) {
        const std::int64_t from = all.tempos[i].tick;
        // Each tempo holds until the next change, the last one until the notes end. A change
        // placed after the end gives a negative span, which the max below turns into 0, so it
        // cannot win on time when no note is sounding.
        const std::int64_t to = std::min(i + 1 < all.tempos.size() ? all.tempos[i + 1].tick : endTick, endTick);
        const int tempo = all.tempos[i].microseconds;
        held[tempo] += std::max<std::int64_t>(0, to - from);
        // The comparison is strict, so on a tie the tempo already chosen stays. A value of `best`
        // not met yet reads as 0 ticks from the map.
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
    // Counts the notes that start off a grid of `perQuarter` lines; with `ends`, a note whose end
    // is off counts too, once even if both are.
    const auto count = [&](std::int64_t perQuarter, bool ends) {
        const Grid g{ticksPerQuarter, perQuarter};
        std::size_t off = 0;
        for (const MidiNote* n : notes)
            off += g.off(n->start) || (ends && g.off(n->end));
        return off;
    };
    // Each sixteenth line is also a thirty-second line, so a note off the finer grid is off the
    // coarser one as well. The first count is therefore at least the second, and the unsigned
    // subtraction below cannot wrap.
    const std::size_t offSixteenths = count(4, false);
    const std::size_t offThirtySeconds = count(8, false);
    const double maximum = static_cast<double>(ExactTempoMax(pal));
    std::int64_t perQuarter = 4;
    // Eight lines a quarter need twice the written tempo to keep the speed, so the finer grid is
    // taken only if the doubled tempo stays within the maximum. With 100 notes, 11 must gain from
    // it; 10 are not enough.
    if ((offSixteenths - offThirtySeconds) * 10 > notes.size() && fileBpm * 2 <= maximum)
        perQuarter = 8;
    else if (count(2, true) == 0 && fileBpm >= 180)
        perQuarter = 2;
    // The relative speed error left on a grid of `q` lines once the tempo is rounded and clamped.
    // Four lines a quarter leave the BPM as it is. A file at 40.5 BPM becomes 41 there, 1.2 % too
    // fast, while eight lines give 81, which is exact if the maximum allows it.
    const auto errorOf = [&](std::int64_t q) {
        const double bpm = std::clamp(std::round(fileBpm * static_cast<double>(q) / 4), 1.0, maximum);
        return std::fabs(bpm * 4 / static_cast<double>(q) - fileBpm) / fileBpm;
    };
    // This may overrule the grid picked from the note positions, since speed comes first once the
    // error passes the tolerance. The strict comparison keeps the current grid on a tie, then
    // favours 8 over 4 over 2.
    if (errorOf(perQuarter) > kSpeedTolerance)
        for (const std::int64_t q : {8, 4, 2})
            if (errorOf(q) < errorOf(perQuarter))
                perQuarter = q;
    // The tempo is computed with the same rounding and clamping as in errorOf; the two must stay
    // alike, or the reported error would not be the one the grid was chosen by. The reported error
    // keeps its sign: positive means the import plays faster than the file.
    grid = Grid{ticksPerQuarter, perQuarter};
    const double bpm = std::clamp(std::round(fileBpm * static_cast<double>(perQuarter) / 4), 1.0, maximum);
    report.bpm = static_cast<int>(bpm);
    report.linesPerQuarter = static_cast<int>(perQuarter);
    report.fileBpm = fileBpm;
    report.speedError = (bpm * 4 / static_cast<double>(perQuarter) - fileBpm) / fileBpm;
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
        AppendNoteLength(lines, EntryRest, octave, 15, segment.start - at);
        octave = octaveOf(segment.pitch);
        const int chip = volume >= 0 ? std::min(volume, 15) : ChipVolume(note.velocity, note.volume, note.expression);
        AppendNoteLength(lines, entryCodeOf(segment.pitch), octave, chip, segment.length - segment.separated);
        if (segment.separated)
            lines.emplace_back(kSeparatorLine);
        at = segment.start + segment.length;
    }
    AppendNoteLength(lines, EntryRest, octave, 15, end - at);
    lines.emplace_back(kEmptyLine);
    return lines;
}

// Run it after phrases are moved: a moved note is found by comparing the segment's pitch with the
// source note's.
void reportVoice(const VoiceSegments& segments, const MidiNotes& all, const Grid& grid, VoiceReport& report)
{
    std::set<std::int32_t> placed;
    std::set<std::int32_t> moved;
    std::set<int> channels;
    for (const Segment& segment : segments) {
        const MidiNote& note = all.notes[static_cast<std::size_t>(segment.id)];
        channels.insert(note.channel + 1);
        // Tested before the skip below because one note can be cut into several segments, and a
        // later piece may be the one that moved. The set still counts the note once.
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
    // Goes by id, so a note that sounds for only part of its length, or in several voices, counts
    // as played.
    std::set<std::int32_t> played;
    for (const VoiceSegments& voice : voices)
        for (const Segment& segment : voice)
            played.insert(segment.id);
    int count = 0;
    for (const GridNote& note : candidates)
        count += !played.count(note.id);
    return count;
}

// Snaps both ends of each wanted note to the grid. Ids index `all.notes`, not the returned list,
// and must stay so for the writing and reporting steps.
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
    // The yardstick is the highest of the given notes at each moment, compared line by line with
    // what the voices play.
    const VoiceSegments top = HighestAtEachMoment(notes);
    std::array<std::vector<std::int16_t>, 3> heard;
    for (std::size_t v = 0; v < 3; ++v) {
        // One pitch per line, -1 where the voice is silent. `end` has to cover the last segment of
        // the longest voice, or the fill below would write past the array.
        heard[v].assign(static_cast<std::size_t>(end), -1);
        for (const Segment& s : voices[v])
            std::fill_n(heard[v].begin() + s.start, s.length, all.notes[static_cast<std::size_t>(s.id)].pitch);
    }
    std::int64_t sounding = 0, first = 0, any = 0;
    for (const Segment& s : top)
        for (std::int64_t line = s.start; line < s.start + s.length && line < end; ++line) {
            // Source pitches are compared, so moving a phrase by octaves does not count as losing
            // the top note.
            const auto at = static_cast<std::size_t>(line);
            ++sounding;
            first += heard[0][at] == s.pitch;
            any += heard[0][at] == s.pitch || heard[1][at] == s.pitch || heard[2][at] == s.pitch;
        }
    // When no line sounds the share is 1 rather than a division by zero. With the top in voice 1
    // on 3 lines of 4, it is 0.75.
    report.topInVoice1 = sounding ? static_cast<double>(first) / static_cast<double>(sounding) : 1.0;
    report.topInAnyVoice = sounding ? static_cast<double>(any) / static_cast<double>(sounding) : 1.0;
}

// Shared by the channel summary and the import, so both start from at least one note or from a
// MidiFileError.
MidiNotes readNotes(std::string_view bytes)
{
    MidiNotes notes = CollectNotes(ReadMidiFile(bytes));
    if (notes.notes.empty())
        throw MidiFileError("Le fichier MIDI ne contient aucune note");
    return notes;
}

} // namespace

// The name is read back from a note line built for the purpose, so it matches the spelling used in
// the editor's lines. The octave is added separately, which lets pitches outside the playable
// range be named too.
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
    result.voices[kNoiseVoice] = options.drums ? WriteDrums(gridNotes(all, kDrumChannel, grid), all, options.volume, drumEnd, report.drums)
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

namespace {

// The melody loops to the file's loop when it marks one, else from its first row.
MelodyEnding endingOf(const ImportReport& report)
{
    return report.loopRow >= 0 ? MelodyEnding::loopAt(report.loopRow) : MelodyEnding();
}

} // namespace

void ApplyMidiImport(Document& doc, const ImportResult& result, bool pal)
{
    ApplyArrangement(doc, result.arrangement, Tempo{result.report.bpm, pal, true});
    doc.ending = endingOf(result.report);
}

void ApplyMidiImport(Document& doc, ImportResult&& result, bool pal)
{
    ApplyArrangement(doc, std::move(result.arrangement), Tempo{result.report.bpm, pal, true});
    doc.ending = endingOf(result.report);
}

} // namespace sonorak
