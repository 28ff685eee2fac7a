#include "midi_import.h"

#include "model/errors.h"
#include "model/note_line.h"
#include "voice_parts.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace sonorak {
namespace {

constexpr int kDrumChannel = 9; // channel 10 of General MIDI
// The chip's range in MIDI notes: "LA" of octave 1 (the lowest period in 10 bits) to "SI" of
// octave 7.
constexpr int kLowestPlayable = 45;
constexpr int kHighestPlayable = 119;
constexpr int kQuietest = 14; // volume 15 is silence

int octaveOf(int pitch) { return pitch / 12 - 2; }
int entryCodeOf(int pitch) { return pitch % 12 + 1; }

int intoRange(int pitch)
{
    while (pitch < kLowestPlayable)
        pitch += 12;
    while (pitch > kHighestPlayable)
        pitch -= 12;
    return pitch;
}

// The nearest sixteenth of `tick`, halves rounded up.
std::int64_t nearestSixteenth(std::int64_t tick, int ticksPerQuarter)
{
    return (tick * 8 + ticksPerQuarter) / (2 * static_cast<std::int64_t>(ticksPerQuarter));
}

bool onGrid(std::int64_t tick, int ticksPerQuarter) { return tick * 4 % ticksPerQuarter == 0; }

// Writes `steps` sixteenths of one note or rest, longest lengths first.
void writeLength(std::vector<std::string>& lines, int entryCode, int octave, int volume,
                 std::int64_t steps)
{
    for (int duration = 0; duration <= 3 && steps > 0; ++duration) {
        const std::vector<std::string> note = NoteLines(entryCode, octave, duration, volume);
        const auto length = static_cast<std::int64_t>(note.size());
        for (; steps >= length; steps -= length)
            lines.insert(lines.end(), note.begin(), note.end());
    }
}

// The lines of one voice; rests fill it up to `end` so the voices stay the same length.
std::vector<std::string> writeVoice(const VoiceSegments& segments,
                                    const std::vector<MidiNote>& notes,
                                    const std::vector<int>& volumes, std::int64_t end)
{
    std::vector<std::string> lines;
    std::int64_t at = 0;
    int octave = segments.empty() ? 0 : octaveOf(intoRange(notes[segments.front().id].pitch));
    for (const Segment& segment : segments) {
        const int pitch = intoRange(notes[static_cast<std::size_t>(segment.id)].pitch);
        writeLength(lines, EntryRest, octave, 15, segment.start - at);
        octave = octaveOf(pitch);
        writeLength(lines, entryCodeOf(pitch), octave, volumes[static_cast<std::size_t>(segment.id)],
                    segment.length);
        at = segment.start + segment.length;
    }
    if (!segments.empty())
        writeLength(lines, EntryRest, octave, 15, end - at);
    lines.push_back("-");
    return lines;
}

VoiceReport reportVoice(const VoiceSegments& segments, const std::vector<MidiNote>& notes,
                        int ticksPerQuarter)
{
    VoiceReport report;
    std::set<int> written;
    std::set<int> channels;
    for (const Segment& segment : segments) {
        const MidiNote& note = notes[static_cast<std::size_t>(segment.id)];
        channels.insert(note.channel + 1);
        if (!written.insert(segment.id).second)
            continue;
        ++report.written;
        if (!onGrid(note.start, ticksPerQuarter) || !onGrid(note.end, ticksPerQuarter))
            ++report.movedToGrid;
        if (intoRange(note.pitch) != note.pitch)
            ++report.movedByOctaves;
    }
    report.channels.assign(channels.begin(), channels.end());
    return report;
}

// The notes of `candidates` that no voice of `voices` plays.
DroppedNotes countDropped( const std::vector<GridNote>& candidates,
                  const std::array<VoiceSegments, 3>& voices)
{
    DroppedNotes dropped;
    std::set<int> played;
    for (const VoiceSegments& voice : voices)
        for (const Segment& segment : voice)
            played.insert(segment.id);
    for (const GridNote& note : candidates) {
        if (played.count(note.id))
            continue;
        if (note.tooShort)
            ++dropped.tooShort;
        else
            ++dropped.inChords;
    }
    return dropped;
}

std::vector<GridNote> gridNotes(const MidiNotes& all, int channel)
{
    std::vector<GridNote> out;
    for (std::size_t i = 0; i < all.notes.size(); ++i) {
        const MidiNote& note = all.notes[i];
        const bool wanted = channel < 0 ? note.channel != kDrumChannel : note.channel == channel;
        if (!wanted)
            continue;
        GridNote g;
        g.start = nearestSixteenth(note.start, all.ticksPerQuarter);
        g.end = nearestSixteenth(note.end, all.ticksPerQuarter);
        g.tooShort = g.end <= g.start;
        if (g.tooShort)
            g.end = g.start + 1;
        g.pitch = note.pitch;
        g.id = static_cast<int>(i);
        out.push_back(g);
    }
    return out;
}

MidiNotes readNotes(std::string_view bytes)
{
    MidiNotes notes = CollectNotes(ReadMidiFile(bytes));
    if (notes.notes.empty())
        throw MidiFileError("Le fichier MIDI ne contient aucune note");
    return notes;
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
    return ParseNoteName(BuildNoteLine(entryCodeOf(pitch), 0, 0, 0)) + " " +
           std::to_string(octaveOf(pitch));
}

std::vector<ChannelSummary> SummariseMidi(std::string_view bytes)
{
    return SummariseChannels(readNotes(bytes));
}

ImportResult ImportMidi(std::string_view bytes, const ImportOptions& options)
{
    const MidiNotes all = readNotes(bytes);
    std::vector<int> volumes;
    volumes.reserve(all.notes.size());
    for (const MidiNote& note : all.notes)
        volumes.push_back(options.volume >= 0
                              ? std::min(options.volume, 15)
                              : ChipVolume(note.velocity, note.volume, note.expression));

    ImportResult result;
    std::array<VoiceSegments, 3> voices;
    if (options.reduce) {
        const std::vector<GridNote> notes = gridNotes(all, -1);
        if (notes.empty())
            throw MidiFileError("Le fichier MIDI ne contient aucune note hors du canal 10 "
                                "(percussions)");
        voices = ReduceToThreeVoices(notes);
        result.report.dropped[0] = countDropped(notes, voices);
    } else {
        bool any = false;
        for (std::size_t v = 0; v < voices.size(); ++v) {
            const int channel = options.channels[v];
            if (channel < 1 || channel > 16)
                continue;
            const std::vector<GridNote> notes = gridNotes(all, channel - 1);
            any = any || !notes.empty();
            voices[v] = HighestAtEachMoment(notes);
            result.report.dropped[v] = countDropped(notes, {voices[v], {}, {}});
        }
        if (!any)
            throw MidiFileError("Les canaux choisis ne contiennent aucune note");
    }

    std::int64_t end = 0;
    for (const VoiceSegments& voice : voices)
        if (!voice.empty())
            end = std::max(end, voice.back().start + voice.back().length);
    if (end > kMaxImportLines)
        throw MidiFileError("Le morceau importé serait trop long : plus de " +
                            std::to_string(kMaxImportLines) + " lignes par voix");
    for (std::size_t v = 0; v < voices.size(); ++v) {
        result.voices[v] = writeVoice(voices[v], all.notes, volumes, end);
        VoiceReport& counts = result.report.voices[v];
        counts = reportVoice(voices[v], all.notes, all.ticksPerQuarter);
        if (!options.reduce && options.channels[v] >= 1 && options.channels[v] <= 16)
            counts.channels = {options.channels[v]};
    }
    if (all.firstTempo > 0)
        result.report.bpm = static_cast<int>(std::lround(60e6 / all.firstTempo));
    result.report.reduced = options.reduce;
    result.report.tempoChanges = all.tempoChanges;
    result.report.pitchBends = all.pitchBends;
    return result;
}

std::vector<std::string> ImportReportLines(const ImportReport& report)
{
    const auto droppedText = [](const DroppedNotes& d) {
        return std::to_string(d.inChords + d.tooShort) + " (accords " + std::to_string(d.inChords) +
               ", trop courtes " + std::to_string(d.tooShort) + ")";
    };
    std::vector<std::string> lines;
    std::string tempo = "Tempo : " + std::to_string(report.bpm) + " BPM";
    if (report.tempoChanges > 0)
        tempo += " (changements de tempo ignorés : " + std::to_string(report.tempoChanges) + ")";
    lines.push_back(tempo);
    for (std::size_t v = 0; v < report.voices.size(); ++v) {
        const VoiceReport& r = report.voices[v];
        std::string channels;
        for (const int c : r.channels)
            channels += (channels.empty() ? "" : ", ") + std::to_string(c);
        std::string line = "Voix " + std::to_string(v + 1) + " (" +
                           (r.channels.empty()       ? std::string("aucun canal")
                            : r.channels.size() == 1 ? "canal " + channels
                                                     : "canaux " + channels) +
                           ") : notes écrites " + std::to_string(r.written) +
                           ", replacées sur la grille " + std::to_string(r.movedToGrid) +
                           ", déplacées d'octave " + std::to_string(r.movedByOctaves);
        if (!report.reduced)
            line += ", abandonnées " + droppedText(report.dropped[v]);
        lines.push_back(line);
    }
    if (report.reduced)
        lines.push_back("Notes abandonnées : " + droppedText(report.dropped[0]));
    if (report.pitchBends > 0)
        lines.push_back("Variations de hauteur (pitch bend) ignorées : " +
                        std::to_string(report.pitchBends));
    return lines;
}

} // namespace sonorak
