#include "renderings.h"

#include "audio/audio_render.h"
#include "model/errors.h"
#include "model/note_line.h"
#include "model/tempo.h"
#include "vgm/vgm_format.h"

#include <algorithm>
#include "vgm/tune_render.h"

namespace sonorak {

std::shared_ptr<const Playable> RenderedPlayable(const Bytes& vgm, Timeline timeline)
{
    CheckedVgm checked;
    const std::string problem = CheckVgm(vgm.data(), vgm.size(), checked);
    if (!problem.empty())
        throw AudioError(problem);
    return std::make_shared<const Playable>(std::move(checked), std::move(timeline));
}

Timeline PatternTimeline(const Document& doc)
{
    return ScoreTimeline(PatternScore(doc), doc.tempo);
}

Timeline MelodyTimeline(const Document& doc)
{
    return ScoreTimeline(MelodyScore(doc), doc.tempo);
}

Timeline ConsolePatternTimeline(const Document& doc)
{
    if (doc.tempo.exact)
        return PatternTimeline(doc);
    // Each voice's changes of line: the frame and the line heard from it (-1: none). A voice
    // ends on its first "-", where the console reads its end byte.
    const int voices = UsesNoise(doc) ? kVoiceLists : kVoices;
    std::vector<std::vector<std::pair<std::uint64_t, int>>> changes(static_cast<std::size_t>(voices));
    std::uint64_t last = 0;
    for (int v = 0; v < voices; ++v) {
        const std::vector<std::string>& lines = doc.voiceList(v).lines();
        auto& events = changes[static_cast<std::size_t>(v)];
        std::uint64_t frame = 0;
        std::size_t i = 0;
        while (i < lines.size() && ReadsAsContinuationLine(lines[i]) && !ReadsAsEmptyLine(lines[i]))
            ++i; // continuation lines before any note: no sound and no time
        while (i < lines.size() && !ReadsAsEmptyLine(lines[i])) {
            std::size_t end = i + 1;
            while (end < lines.size() && ReadsAsContinuationLine(lines[end]) && !ReadsAsEmptyLine(lines[end]))
                ++end;
            const long frames = FrameCount(ParseDuration(lines[i]), doc.tempo);
            if (frames < 0)
                throw InvalidLineError(lines[i]);
            const std::size_t count = end - i;
            for (std::size_t j = 0; j < count; ++j)
                events.emplace_back(frame + j * static_cast<std::uint64_t>(frames) / count, static_cast<int>(i + j));
            frame += static_cast<std::uint64_t>(frames);
            i = end;
        }
        if (i < lines.size()) // the end byte
            events.emplace_back(frame, static_cast<int>(i));
        last = std::max(last, frame);
    }
    std::vector<std::uint64_t> frames;
    for (const auto& events : changes)
        for (const auto& change : events)
            frames.push_back(change.first);
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());

    Timeline timeline;
    const std::uint64_t frameSamples = VgmFrameSamples(doc.tempo.pal);
    std::vector<std::size_t> next(changes.size(), 0);
    for (const std::uint64_t frame : frames) {
        TimelineStep step;
        step.sample = frame * frameSamples;
        for (std::size_t v = 0; v < changes.size(); ++v) {
            const auto& events = changes[v];
            while (next[v] < events.size() && events[next[v]].first <= frame)
                ++next[v];
            if (next[v] > 0)
                step.voices[v] = {static_cast<std::int32_t>(v), events[next[v] - 1].second};
        }
        timeline.steps.push_back(step);
    }
    timeline.samples = last * frameSamples;
    return timeline;
}

std::shared_ptr<const Playable> PatternPlayable(const Document& doc, bool console)
{
    MemorySink sink;
    RenderTune(doc, Tune::Pattern, console, sink);
    return RenderedPlayable(sink.bytes, console ? ConsolePatternTimeline(doc) : PatternTimeline(doc));
}

std::shared_ptr<const Playable> MelodyPlayable(const Document& doc, bool console)
{
    MemorySink sink;
    RenderTune(doc, Tune::Melody, console, sink);
    return RenderedPlayable(sink.bytes, MelodyTimeline(doc));
}

NotePreview PreviewNote(const std::vector<std::string>& lines, int voice, const Tempo& tempo)
{
    // The note in its own voice's list; the first list, which sets the number of steps, holds
    // as many steps, plus the empty step after the note.
    std::array<LineList, kVoiceLists> lists;
    LineList& own = lists[static_cast<std::size_t>(voice)];
    own.insert(-1, lines);
    own.append("-");
    while (lists[0].count() < own.count())
        lists[0].append("-");
    // The noise's note needs the noise's voice in the score.
    const Score score(lists[0], lists[1], lists[2], false, voice == kNoiseVoice ? &lists[kNoiseVoice] : nullptr);
    MemorySink sink;
    RenderScore(score, tempo, sink);
    NotePreview preview;
    preview.playable = RenderedPlayable(sink.bytes, ScoreTimeline(score, tempo));
    const Timeline& timeline = preview.playable->timeline;
    preview.start = timeline.steps.empty() ? 0 : timeline.steps.front().sample;
    return preview;
}

} // namespace sonorak
