/*
 * Answers, for a sample position in a rendering, which line each voice is at, and builds such a
 * timeline from a score. The steps are sorted by start sample, and each one holds until the next
 * starts or, for the last, until the total length. The lookups rely on that order; ScoreTimeline
 * keeps it by walking the segments in turn with a start that does not go down.
 */
#include "timeline.h"

#include "model/note_line.h"
#include "vgm/vgm_format.h"

#include <algorithm>

namespace sonorak {

const TimelineStep* Timeline::at(std::uint64_t sample) const
{
    // Null before the first step: in steps, the first line only sounds after one wait block.
    const long i = indexAt(sample);
    return i < 0 ? nullptr : &steps[static_cast<std::size_t>(i)];
}

long Timeline::indexAt(std::uint64_t sample) const
{
    // The search finds the first step that starts after the sample, and the one before it is
    // playing. With steps at 100, 200 and 300, sample 250 gives 1, sample 200 also gives 1, and
    // sample 50 gives -1.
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
    // Only the first unbroken run of steps counts: a line that comes back later in the melody
    // keeps the span of its first hearing.
    const auto after = std::find_if_not(first, steps.end(), plays);
    return std::make_pair(first->sample, after == steps.end() ? samples : after->sample);
}

namespace {

// The line of `lines` that each step of a track plays: a slot's lines that are exactly "-" are
// left out of the melody, as the flattening leaves them out; with the exact tempo no line that
// reads as "-" takes a step.
std::vector<std::int32_t> stepLines(const Score::Track& track, bool skipDashes, bool exact)
{
    std::vector<std::int32_t> lines;
    lines.reserve(track.steps);
    const std::vector<std::string>& text = *track.lines;
    // Indices into the full list are kept, so the place still names the right line after a skip: a
    // slot of "a", "-", "b" with two steps gives 0 and 2.
    for (std::size_t i = 0; i < text.size() && lines.size() < track.steps; ++i)
        if (!(exact ? ReadsAsEmptyLine(text[i]) : skipDashes && IsEmptyLine(text[i])))
            lines.push_back(static_cast<std::int32_t>(i));
    return lines;
}

} // namespace

Timeline ScoreTimeline(const Score& score, const Tempo& tempo)
{
    Timeline timeline;
    std::uint64_t total = 0;
    for (const Score::Segment& segment : score.segments())
        total += segment.steps;
    if (total == 0)
        return timeline;
    const std::uint64_t frameSamples = VgmFrameSamples(tempo.pal);
    const std::uint64_t stepSamples =
        tempo.exact ? 0 : static_cast<std::uint64_t>(std::max(StepFrames(tempo), 0L)) * frameSamples;

    std::vector<std::vector<std::int32_t>> trackLines;
    // Same order as the score's tracks, since the segments refer to both by the same index.
    for (const Score::Track& track : score.tracks())
        trackLines.push_back(stepLines(track, track.list >= kVoiceLists, tempo.exact));

    timeline.steps.reserve(static_cast<std::size_t>(total));
    std::uint64_t step = 0;
    std::uint64_t segmentStart = 0; // with the exact tempo, in samples
    for (const Score::Segment& segment : score.segments()) {
        for (std::uint64_t k = 0; k < segment.steps; ++k, ++step) {
            TimelineStep entry;
            // With the exact tempo a line sounds from its first frame; in steps, at the end of
            // its wait block.
            entry.sample = tempo.exact ? segmentStart + LineStartFrame(k, tempo) * frameSamples : (step + 1) * stepSamples;
            entry.row = segment.row;
            for (int v = 0; v < kVoiceLists; ++v) {
                const int t = segment.tracks[static_cast<std::size_t>(v)];
                if (t < 0)
                    continue;
                const auto& lines = trackLines[static_cast<std::size_t>(t)];
                ListLine& place = entry.voices[static_cast<std::size_t>(v)];
                place.list = score.tracks()[static_cast<std::size_t>(t)].list;
                // A voice whose lines run out before the segment does keeps its list but has no
                // line.
                place.line = k < lines.size() ? lines[static_cast<std::size_t>(k)] : -1;
            }
            timeline.steps.push_back(entry);
        }
        // The count k starts again at 0 in each segment, so the start moves on by the whole
        // segment's frames.
        if (tempo.exact)
            segmentStart += LineStartFrame(segment.steps, tempo) * frameSamples;
    }
    timeline.samples = tempo.exact ? segmentStart : total * stepSamples;
    return timeline;
}

} // namespace sonorak
