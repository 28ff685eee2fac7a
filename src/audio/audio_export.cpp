#include "audio_export.h"

#include "model/errors.h"
#include "os7/console_render.h"
#include "vgm/vgm_writer.h"

namespace sonorak {

bool ExportAudio(Document& doc, AudioSource source, const std::string& path, const AudioProgress& progress)
{
    AudioFormatOf(path);
    // The rendering checks its length before it writes a byte.
    struct Collect : ByteSink {
        Bytes vgm;
        void write(const std::uint8_t* data, std::size_t size) override { vgm.insert(vgm.end(), data, data + size); }
    } collect;
    switch (source) {
    case AudioSource::Pattern: RenderPattern(doc, collect); break;
    case AudioSource::Melody: RenderMelody(doc, collect); break;
    case AudioSource::ConsolePattern: os7::RenderConsolePattern(doc, collect); break;
    case AudioSource::ConsoleMelody: os7::RenderConsoleMelody(doc, collect); break;
    }
    try {
        return RenderAudio(collect.vgm, path, progress);
    } catch (const WavTooLongError& error) {
        throw AudioError(std::string(error.what()) + " ; FLAC et Ogg n'ont pas cette limite");
    }
}

} // namespace sonorak
