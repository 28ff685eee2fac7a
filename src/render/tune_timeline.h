#pragma once
// Where each line of the pattern and of the melody sounds in their renderings: as the editor
// plays them, and as the console does ("Écouter comme la console"), without the bytes.
#include "editor/document.h"
#include "vgm/timeline.h"
#include "tune_render.h"

namespace sonorak {

// The timeline of `tune` as it plays, the one its rendering records: the editor's, or with
// `console` the console's (the editor's again with "Tempo précis", whose timing the console keeps).
Timeline TuneTimeline(const Document& doc, Tune tune, bool console);

} // namespace sonorak
