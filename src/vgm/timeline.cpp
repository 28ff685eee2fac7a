/*
 * Answers questions of time about the recorded steps by searching `steps`, which must be sorted by
 * `sample`: `at` goes through the binary search of `indexAt`, while `lineSpan` scans from the
 * first step.
 */
#include "timeline.h"

#include <algorithm>

namespace sonorak {

const TimelineStep* Timeline::at(std::uint64_t sample) const
{
    const long i = indexAt(sample);
    return i < 0 ? nullptr : &steps[static_cast<std::size_t>(i)];
}

long Timeline::indexAt(std::uint64_t sample) const
{
    // With steps at 0, 735 and 1470, sample 735 puts `after` at index 2, so the result is 1. Of
    // several steps at the same sample, the last wins.
    const auto after = std::upper_bound(steps.begin(), steps.end(), sample,
                                        [](std::uint64_t s, const TimelineStep& step) { return s < step.sample; });
    return static_cast<long>(after - steps.begin()) - 1;
}

std::uint64_t Timeline::endOf(std::size_t index) const
{
    return index + 1 < steps.size() ? steps[index + 1].sample : samples;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> Timeline::lineSpan(int voice, int list, int line) const
{
    const auto plays = [&](const TimelineStep& step) {
        const ListLine& place = step.voices[static_cast<std::size_t>(voice)];
        return place.list == list && place.line == line;
    };
    const auto first = std::find_if(steps.begin(), steps.end(), plays);
    if (first == steps.end())
        return std::nullopt;
    // Only the first unbroken run counts; a later repeat of the line is left out.
    const auto after = std::find_if_not(first, steps.end(), plays);
    return std::make_pair(first->sample, after == steps.end() ? samples : after->sample);
}

} // namespace sonorak
