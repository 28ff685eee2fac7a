#include "midi_drums.h"

#include "midi_report.h"
#include "model/noise_line.h"
#include "model/note_line.h"
#include "note_lengths.h"

#include <algorithm>

namespace sonorak {

std::vector<std::string> WriteDrums(std::vector<GridNote> hits, const MidiNotes& all, int volume, std::int64_t end,
                                    DrumReport& report)
{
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
        AppendNoteLength(lines, EntryRest, 4, 15, hit.start - at);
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
    AppendNoteLength(lines, EntryRest, 4, 15, end - at);
    lines.emplace_back(kEmptyLine);
    return lines;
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

} // namespace sonorak
