#pragma once
// Where each line of the pattern and of the melody sounds in their renderings: as the editor
// plays them, and as the console does ("Écouter comme la console"), without the bytes.
#include "editor/document.h"
#include "vgm/timeline.h"
#include "tune_render.h"

namespace sonorak {

// The voice lists' and the melody's timelines as the editor plays them: the ones their
// renderings record.
Timeline PatternTimeline(const Document& doc);
Timeline MelodyTimeline(const Document& doc);
// The voice lists as the console plays them ("Écouter comme la console"), recorded from its
// rendering: without "Tempo précis" each note lasts its own rounded frame count, from the first
// frame on, so the voices drift from the editor's steps; a note's continuation lines share its
// frames. With "Tempo précis" the console keeps the editor's timing.
Timeline ConsolePatternTimeline(const Document& doc);
// The melody as the console plays it: its rows as the module's table gives their lengths, and in
// each row each voice's slot on its own times, cut where the next row starts it again; a voice
// the row does not start plays on what it had.
Timeline ConsoleMelodyTimeline(const Document& doc);
// The timeline of `tune` as it plays, the one its rendering records: the editor's, or with
// `console` the console's.
Timeline TuneTimeline(const Document& doc, Tune tune, bool console);

} // namespace sonorak
