#include "audio_export.h"

#include "model/errors.h"
#include "vgm/flatten.h"
#include "vgm/vgm_writer.h"

namespace sonorak {

bool ExportAudio(Document& doc, AudioSource source, const std::string& path, const AudioProgress& progress)
{
    AudioFormatOf(path);
    if (source == AudioSource::Melody)
        FlattenMelody(doc);
    const auto& voices = source == AudioSource::Melody ? doc.flattened : doc.voices;
    const std::uint64_t samples = RenderedSampleCount(voices[0].count(), doc.tempo);
    if (samples > 0xFFFFFFFFu)
        throw AudioError("Rendu trop long : " + std::to_string(samples) +
                         " échantillons, un fichier VGM en compte au plus 4294967295 (27 heures)");
    const Bytes vgm = RenderVGM(voices[0], voices[1], voices[2], doc.tempo);
    return RenderAudio(vgm, path, progress);
}

} // namespace sonorak
