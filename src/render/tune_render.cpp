#include "tune_render.h"

#include "console_render.h"
#include "tune_timeline.h"

namespace sonorak {

std::uint64_t RenderTune(const Document& doc, Tune tune, bool console, ByteSink& out, Timeline* timeline)
{
    if (!console)
        return tune == Tune::Pattern ? RenderPattern(doc, out, timeline) : RenderMelody(doc, out, timeline);
    const std::uint64_t samples =
        tune == Tune::Pattern ? os7::RenderConsolePattern(doc, out) : os7::RenderConsoleMelody(doc, out);
    if (timeline)
        *timeline = tune == Tune::Pattern ? ConsolePatternTimeline(doc) : ConsoleMelodyTimeline(doc);
    return samples;
}

} // namespace sonorak
