#pragma once
// The document's renderings as the engine plays them: the VGM stream the writer makes, kept in
// memory, with the timeline of its lines.
#include "engine.h"

#include "editor/document.h"
#include "render/tune_render.h"
#include "render/tune_timeline.h"
#include "vgm/vgm_writer.h"

#include <memory>
#include <string>
#include <vector>

namespace sonorak {

// "Jouer la Pattern": the three voice lists; with `console`, their sound data as the console
// plays it ("Écouter comme la console"). Throws like the VGM writer.
std::shared_ptr<const Playable> PatternPlayable(const Document& doc, bool console = false);

// A tune already rendered (the work file's bytes), with the timeline of its lines: the pattern's
// or the melody's. Throws AudioError when the bytes are not a VGM stream the engine plays.
std::shared_ptr<const Playable> RenderedPlayable(const Bytes& vgm, Timeline timeline);
// A note heard alone while it is entered.
struct NotePreview {
    std::shared_ptr<const Playable> playable;
    std::uint64_t start = 0; // where the note sounds: the wait before it is not heard
};
// The lines of one note (its line and continuation lines) on the channel of `voice`, rendered as
// the pattern would render them, then one empty step so that the note lasts all its lines.
NotePreview PreviewNote(const std::vector<std::string>& lines, int voice, const Tempo& tempo);

} // namespace sonorak
