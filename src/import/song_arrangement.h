#pragma once
// A whole tune arranged into pattern slots and melody rows, as a composer would: cut into
// sections of equal length that a row can play, each voice's identical sections sharing one slot.
#include "editor/document.h"
#include "model/tempo.h"
#include "note_lengths.h" // EmitLength, as the arrangement writes a note cut by a section's end

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sonorak {

// The voices of a tune: the three tone voices, then the noise's.
using TuneVoices = std::array<std::vector<std::string>, kVoiceLists>;

struct Arrangement {
    std::array<std::vector<std::string>, kAllSlots> patterns; // each section's lines and a closing "-"
    TuneVoices melody; // slot names, "-" where a voice rests; none for a noise without notes
    TuneVoices voices; // the first section of each voice
};

struct ArrangementReport {
    std::int64_t sectionLines = 0;  // lines of each row; the last row may be shorter
    int rows = 0;
    std::array<int, kVoiceLists> slotsUsed{};
    std::int64_t tuneLines = 0;     // the lines of the whole tune
    std::int64_t stopLine = -1;     // where the module stops, -1 when it holds the whole tune
    std::size_t moduleBytes = 0;
};

// The slots a voice's rows can name: V3P5 has no form in the melody table.
inline constexpr std::array<int, kVoiceLists> kRowSlots = {5, 5, 4, 5};

// The longest row, in lines, at this exact tempo: its length is a 16-bit word of frames.
std::int64_t LongestRowLines(const Tempo& tempo);

// Arranges `voices` (each the lines of a whole voice, ending with "-") in sections of whole bars
// of `barLines` lines: of the lengths whose sections fit the slots of every voice, the one that
// gives the smallest module. A note that crosses a section's end is written again as the same
// pitch on both sides, so every slot starts with a note line. When no length fits, the module
// holds the rows that do, and the report says where it stops. With `rowStart` (a line past the
// first), only the lengths that start a row there are looked at, when any fits.
Arrangement ArrangeSong(const TuneVoices& voices, const Tempo& tempo, std::int64_t barLines,
                        ArrangementReport& report, std::int64_t rowStart = -1);

// Puts an arrangement into the document: the slots, the melody lists and the voice lists replaced
// whole, and the tempo, exact.
void ApplyArrangement(Document& doc, const Arrangement& arrangement, const Tempo& tempo);
// The same, each of the arrangement's lists let go of once it is in place: the song is never
// held whole twice.
void ApplyArrangement(Document& doc, Arrangement&& arrangement, const Tempo& tempo);

} // namespace sonorak
