#include "renderings.h"

#include "audio/audio_render.h"
#include "model/errors.h"

namespace sonorak {

std::shared_ptr<const Playable> RenderedPlayable(const Bytes& vgm, Timeline timeline)
{
    CheckedVgm checked;
    const std::string problem = CheckVgm(vgm.data(), vgm.size(), checked);
    if (!problem.empty())
        throw AudioError(problem);
    return std::make_shared<const Playable>(std::move(checked), std::move(timeline));
}

std::shared_ptr<const Playable> PatternPlayable(const Document& doc, bool console)
{
    MemorySink sink;
    Timeline timeline;
    RenderTune(doc, Tune::Pattern, console, sink, &timeline);
    return RenderedPlayable(sink.bytes, std::move(timeline));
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
    Timeline timeline;
    RenderScore(score, tempo, sink, &timeline);
    NotePreview preview;
    preview.start = timeline.steps.empty() ? 0 : timeline.steps.front().sample;
    preview.playable = RenderedPlayable(sink.bytes, std::move(timeline));
    return preview;
}

} // namespace sonorak
