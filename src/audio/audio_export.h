#pragma once
// "Exporter l'audio...": the pattern or the melody of a document as a sound file.
#include "audio_render.h"
#include "editor/document.h"

#include <string>

namespace sonorak {

// The three voice lists (Pattern) or the melody, flattened as "Jouer la Melodie" does it
// (Melody); or either as the console plays its sound data ("Écouter comme la console").
enum class AudioSource { Pattern, Melody, ConsolePattern, ConsoleMelody };

// How a melody that marks a loop row is recorded: the intro, the loop `loops` times, the last
// `fadeSeconds` seconds faded out (at most the last pass). A song without a loop row is recorded
// once, as it plays.
struct AudioLoops {
    int loops = 2;
    int fadeSeconds = 5;
};
inline constexpr int kMostAudioLoops = 99;
inline constexpr int kLongestAudioFade = 600;

// The source, rendered at the document's tempo and written at `path` in the format of its
// extension. The extension and the length are checked before anything is rendered: a rendering
// longer than a VGM file counts (2^32 - 1 samples) is refused with an AudioError. False when
// `progress` cancelled; a failed or cancelled export leaves no file and the document as it is.
// Throws like the VGM writer.
bool ExportAudio(const Document& doc, AudioSource source, const std::string& path,
                 const AudioProgress& progress = {}, const AudioLoops& loops = {});

} // namespace sonorak
