#include "audio_export.h"

#include "model/errors.h"
#include "render/tune_render.h"

namespace sonorak {

bool ExportAudio(const Document& doc, AudioSource source, const std::string& path, const AudioProgress& progress)
{
    AudioFormatOf(path);
    // The rendering checks its length before it writes a byte.
    MemorySink collect;
    const bool pattern = source == AudioSource::Pattern || source == AudioSource::ConsolePattern;
    const bool console = source == AudioSource::ConsolePattern || source == AudioSource::ConsoleMelody;
    RenderTune(doc, pattern ? Tune::Pattern : Tune::Melody, console, collect);
    try {
        return RenderAudio(collect.bytes, path, progress);
    } catch (const WavTooLongError& error) {
        throw AudioError(std::string(error.what()) + " ; FLAC et Ogg n'ont pas cette limite");
    }
}

} // namespace sonorak
