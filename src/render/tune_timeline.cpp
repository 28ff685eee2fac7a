#include "tune_timeline.h"

namespace sonorak {
Timeline PatternTimeline(const Document& doc)
{
    return TuneTimeline(doc, Tune::Pattern, false);
}

Timeline MelodyTimeline(const Document& doc)
{
    return TuneTimeline(doc, Tune::Melody, false);
}

Timeline ConsolePatternTimeline(const Document& doc)
{
    return TuneTimeline(doc, Tune::Pattern, true);
}

Timeline ConsoleMelodyTimeline(const Document& doc)
{
    return TuneTimeline(doc, Tune::Melody, true);
}

Timeline TuneTimeline(const Document& doc, Tune tune, bool console)
{
    DiscardSink bytes;
    Timeline timeline;
    RenderTune(doc, tune, console, bytes, &timeline);
    return timeline;
}

} // namespace sonorak
