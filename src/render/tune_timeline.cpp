/*
 * Runs the whole rendering for the timeline it records and keeps no bytes.
 */
#include "tune_timeline.h"

namespace sonorak {

Timeline TuneTimeline(const Document& doc, Tune tune, bool console)
{
    DiscardSink bytes;
    Timeline timeline;
    RenderTune(doc, tune, console, bytes, &timeline);
    return timeline;
}

} // namespace sonorak
