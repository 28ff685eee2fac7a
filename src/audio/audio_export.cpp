#include "audio_export.h"

#include "model/errors.h"
#include "render/tune_render.h"

#include <algorithm>

namespace sonorak {

bool ExportAudio(const Document& doc, AudioSource source, const std::string& path, const AudioProgress& progress,
                 const AudioLoops& loops)
{
    AudioFormatOf(path);
    // The rendering checks its length before it writes a byte.
    MemorySink collect;
    const bool pattern = source == AudioSource::Pattern || source == AudioSource::ConsolePattern;
    const bool console = source == AudioSource::ConsolePattern || source == AudioSource::ConsoleMelody;
    RenderTune(doc, pattern ? Tune::Pattern : Tune::Melody, console, collect);
    // A loop is recorded as it is heard: the intro, the loop so many times, the last faded out.
    const std::uint64_t loopFrames = VgmRead32(collect.bytes.data() + kVgmLoopSamplesField);
    const std::uint64_t fadeFrames = static_cast<std::uint64_t>(std::max(loops.fadeSeconds, 0)) * kVgmSampleRate;
    const std::uint64_t fade = std::min(loopFrames, fadeFrames);
    if (loopFrames > 0)
        collect.bytes = UnrollLoop(collect.bytes, loops.loops);
    try {
        return RenderAudio(collect.bytes, path, progress, fade);
    } catch (const WavTooLongError& error) {
        throw AudioError(std::string(error.what()) + " ; FLAC et Ogg n'ont pas cette limite");
    }
}

} // namespace sonorak
