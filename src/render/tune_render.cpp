#include "tune_render.h"

#include "console_render.h"

namespace sonorak {

std::uint64_t RenderTune(const Document& doc, Tune tune, bool console, ByteSink& out)
{
    if (tune == Tune::Pattern)
        return console ? os7::RenderConsolePattern(doc, out) : RenderPattern(doc, out);
    return console ? os7::RenderConsoleMelody(doc, out) : RenderMelody(doc, out);
}

} // namespace sonorak
