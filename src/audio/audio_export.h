#pragma once
// "Exporter l'audio...": the pattern or the melody of a document as a sound file.
#include "audio_render.h"
#include "editor/document.h"

#include <string>

namespace sonorak {

// The three voice lists (Pattern) or the melody, flattened as "Jouer la Melodie" does it
// (Melody); or either as the console plays its sound data ("Écouter comme la console").
enum class AudioSource { Pattern, Melody, ConsolePattern, ConsoleMelody };

// The source, rendered at the document's tempo and written at `path` in the format of its
// extension. The extension and the length are checked before anything is rendered: a rendering
// longer than a VGM file counts (2^32 - 1 samples) is refused with an AudioError. False when
// `progress` cancelled; a failed or cancelled export leaves no file and the document as it is.
// Throws like the VGM writer.
bool ExportAudio(const Document& doc, AudioSource source, const std::string& path,
                 const AudioProgress& progress = {});

} // namespace sonorak
