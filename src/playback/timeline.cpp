/*
 * Lays a score's steps out on the sample clock and finds the step at a sample by binary search.
 * ScoreTimeline first resolves each track to the list lines its steps play, then walks the
 * segments in order to place the steps. The search relies on that ascending order.
 */
#include "timeline.h"

#include "model/note_line.h"

#include <algorithm>

namespace sonorak {

const TimelineStep* Timeline::at(std::uint64_t sample) const
{
    const long i = indexAt(sample);
    return i < 0 ? nullptr : &steps[static_cast<std::size_t>(i)];
}

long Timeline::indexAt(std::uint64_t sample) const
{
    // With steps at 5880 and 11760, sample 5879 gives -1, 5880 gives 0 and 11760 or later gives 1.
    const auto after = std::upper_bound(steps.begin(), steps.end(), sample,
                                        [](std::uint64_t s, const TimelineStep& step) { return s < step.sample; });
    return static_cast<long>(after - steps.begin()) - 1;
}

std::uint64_t Timeline::endOf(std::size_t index) const
{
    return index + 1 < steps.size() ? steps[index + 1].sample : samples;
}

namespace {

// The line of `lines` that each step of a track plays: a slot's lines that are exactly "-" are
// left out of the melody, as the flattening leaves them out.
std::vector<std::int32_t> stepLines(const Score::Track& track, bool skipDashes)
{
    std::vector<std::int32_t> lines;
    lines.reserve(track.steps);
    const std::vector<std::string>& text = *track.lines;
    for (std::size_t i = 0; i < text.size() && lines.size() < track.steps; ++i)
        if (!(skipDashes && text[i] == "-"))
            lines.push_back(static_cast<std::int32_t>(i));
    return lines;
}

} // namespace

Timeline ScoreTimeline(const Score& score, const Tempo& tempo)
{
    Timeline timeline;
    timeline.voices = kVoices;
    std::uint64_t total = 0;
    for (const Score::Segment& segment : score.segments())
        total += segment.steps;
    if (total == 0)
        return timeline;
    // At 44.1 kHz a frame lasts 882 samples at 50 Hz and 735 at 60 Hz. A negative frame count is
    // held at 0, as the cast would make it huge.
    const std::uint64_t stepSamples =
        static_cast<std::uint64_t>(std::max(StepFrames(tempo), 0L)) * (tempo.pal ? 882u : 735u);

    std::vector<std::vector<std::int32_t>> trackLines;
    for (const Score::Track& track : score.tracks())
        trackLines.push_back(stepLines(track, track.list >= kVoices));

    timeline.steps.reserve(static_cast<std::size_t>(total));
    std::uint64_t step = 0;
    for (const Score::Segment& segment : score.segments()) {
        for (std::uint64_t k = 0; k < segment.steps; ++k, ++step) {
            TimelineStep entry;
            // One step's time precedes the first step: at 8 frames of 735 samples, steps fall at
            // 5880, 11760 and so on, the last one exactly on timeline.samples.
            entry.sample = (step + 1) * stepSamples;
            entry.row = segment.row;
            for (int v = 0; v < kVoices; ++v) {
                const int t = segment.tracks[static_cast<std::size_t>(v)];
                if (t < 0)
                    continue;
                const auto& lines = trackLines[static_cast<std::size_t>(t)];
                ListLine& place = entry.voices[static_cast<std::size_t>(v)];
                place.list = score.tracks()[static_cast<std::size_t>(t)].list;
                // k restarts with each segment, so its tracks play from their first line; -1 marks
                // a step past the last one.
                place.line = k < lines.size() ? lines[static_cast<std::size_t>(k)] : -1;
            }
            timeline.steps.push_back(entry);
        }
    }
    timeline.samples = total * stepSamples;
    return timeline;
}

} // namespace sonorak
