#pragma once
// The one choice of renderer: the pattern or the melody, as the VGM writer renders the lists or,
// with "Écouter comme la console", as the console plays their sound data. The play commands,
// the engine, the audio export and the exporter all render through it.
#include "editor/document.h"
#include "vgm/vgm_writer.h"

#include <cstdint>

namespace sonorak {

enum class Tune { Pattern, Melody };

// Renders `tune` of `doc` into `out`, reading the document only, and with a `timeline` records
// where each of its lines sounds; gives the length rendered, the header's sample count. Throws
// like the VGM writer and the console's rendering.
std::uint64_t RenderTune(const Document& doc, Tune tune, bool console, ByteSink& out, Timeline* timeline = nullptr);

} // namespace sonorak
