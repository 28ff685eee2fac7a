#pragma once
// Where a rendering is at each sample: the list lines each voice plays, step by step, as the
// rendering recorded them while it wrote the stream. The engine plays a VGM stream; a timeline
// beside it lets the window mark the lines being heard and start anywhere, whatever rendering
// made the stream.
#include "editor/document.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace sonorak {

// A line of a list: `list` counts as the Score does (0..3 the voice lists, 3 the noise's; 4.. the
// slots).
struct ListLine {
    std::int32_t list = -1;
    std::int32_t line = -1; // -1: the voice plays nothing of a list here
};

struct TimelineStep {
    std::uint64_t sample = 0; // where the step's chip writes take effect
    std::int32_t row = -1;    // the melody row, -1 for the pattern
    std::array<ListLine, kVoiceLists> voices{};
};

class Timeline {
public:
    std::uint64_t samples = 0;  // the whole stream's length
    std::vector<TimelineStep> steps;

    // The step heard at `sample`: the last one that took effect at or before it; nullptr before
    // the first.
    const TimelineStep* at(std::uint64_t sample) const;
    // The index of that step, -1 before the first.
    long indexAt(std::uint64_t sample) const;
    // Where step `index` ends: the next step's start, the stream's end after the last.
    std::uint64_t endOf(std::size_t index) const;
    // Where line `line` of list `list` is heard, in voice `voice`: from its first step to the
    // first later step where that voice plays something else (the stream's end after the last);
    // nothing when no step plays it.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> lineSpan(int voice, int list, int line) const;
};

} // namespace sonorak
