#include "tune_render.h"

#include "console_render.h"

namespace sonorak {

std::uint64_t RenderTune(const Document& doc, Tune tune, bool console, ByteSink& out, Timeline* timeline)
{
    if (console && timeline && doc.tempo.exact) {
        // With "Tempo précis" the console keeps the editor's timing: the timeline is the editor's.
        const std::uint64_t samples = RenderTune(doc, tune, true, out);
        DiscardSink editor;
        RenderTune(doc, tune, false, editor, timeline);
        return samples;
    }
    if (tune == Tune::Pattern)
        return console ? os7::RenderConsolePattern(doc, out, timeline) : RenderPattern(doc, out, timeline);
    return console ? os7::RenderConsoleMelody(doc, out, timeline) : RenderMelody(doc, out, timeline);
}

} // namespace sonorak
