#include "audio_render.h"

#include "decoder.h"
#include "files/text_file.h"
#include "model/errors.h"

#include <sndfile.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace sonorak {
namespace {

constexpr int kBlockFrames = 2048;
constexpr int kWavHeaderSize = 44;

std::string lowerExtension(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const auto name = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || dot <= name)
        return std::string();
    std::string extension = path.substr(dot);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

int sndfileFormat(AudioFormat format)
{
    switch (format) {
    case AudioFormat::Flac:
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case AudioFormat::Ogg:
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case AudioFormat::Wav:
        break;
    }
    return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
}

// The file checked and ready for the decoder; throws AudioError with the reason it is refused.
CheckedVgm checked(const std::vector<std::uint8_t>& vgm)
{
    CheckedVgm out;
    const std::string refusal = CheckVgm(vgm.data(), vgm.size(), out);
    if (!refusal.empty())
        throw AudioError("Fichier VGM refusé : " + refusal);
    return out;
}

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

} // namespace

AudioFormat AudioFormatOf(const std::string& path)
{
    const std::string extension = lowerExtension(path);
    if (extension == ".wav")
        return AudioFormat::Wav;
    if (extension == ".flac")
        return AudioFormat::Flac;
    if (extension == ".ogg")
        return AudioFormat::Ogg;
    throw AudioError("Format audio inconnu pour " + path + " : le nom doit finir par .wav, .flac ou .ogg");
}

std::uint64_t AudioFrameCount(const std::vector<std::uint8_t>& vgm)
{
    return checked(vgm).samples;
}

bool DecodeVGM(const std::vector<std::uint8_t>& vgm, const AudioSink& sink, const AudioProgress& progress)
{
    Decoder decoder;
    const std::string refusal = decoder.open(checked(vgm));
    if (!refusal.empty())
        throw AudioError(refusal);
    const std::uint64_t total = decoder.totalFrames();
    std::vector<std::int16_t> samples(static_cast<std::size_t>(kBlockFrames) * 2);
    std::uint64_t done = 0;
    while (const std::size_t frames = decoder.decode(samples.data(), kBlockFrames)) {
        sink(samples.data(), frames);
        done += frames;
        if (progress && !progress(static_cast<double>(done) / static_cast<double>(total)))
            return false;
    }
    return true;
}

bool RenderAudio(const std::vector<std::uint8_t>& vgm, const std::string& path, const AudioProgress& progress)
{
    return RenderAudio(vgm, path, AudioFormatOf(path), progress);
}

bool RenderAudio(const std::vector<std::uint8_t>& vgm, const std::string& path, AudioFormat format,
                 const AudioProgress& progress)
{
    const std::uint64_t frames = AudioFrameCount(vgm);
    // The RIFF header counts the file's bytes in 32 bits.
    if (format == AudioFormat::Wav && frames * 4 + kWavHeaderSize > 0xFFFFFFFFu)
        throw AudioError("Le fichier WAV dépasserait les 4 Gio du format RIFF (" + std::to_string(frames) +
                         " échantillons) : rien n'est écrit ; FLAC et Ogg n'ont pas cette limite");

    // The careful write first, so that a path that cannot be written costs no decoding.
    FileWriter output(path, WriteFailure::Create);
    // libsndfile seeks back to finish its header: it writes a scratch file of its own, copied
    // into the output at the end.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> scratch(std::tmpfile(), &std::fclose);
    if (!scratch)
        throw IoError(errno != 0 ? errno : EIO);
    SF_INFO info{};
    info.samplerate = kAudioRate;
    info.channels = 2;
    info.format = sndfileFormat(format);
    std::unique_ptr<SNDFILE, SndfileCloser> out(sf_open_fd(fileno(scratch.get()), SFM_WRITE, &info, SF_FALSE));
    if (!out)
        throw IoError(errno != 0 ? errno : EIO);
    const auto write = [&](const std::int16_t* samples, std::size_t count) {
        errno = 0;
        if (sf_writef_short(out.get(), samples, static_cast<sf_count_t>(count)) != static_cast<sf_count_t>(count))
            throw IoError(errno != 0 ? errno : EIO);
    };
    if (!DecodeVGM(vgm, write, progress))
        return false;
    errno = 0;
    if (sf_close(out.release()) != 0)
        throw IoError(errno != 0 ? errno : EIO);
    std::rewind(scratch.get());
    char buffer[1 << 16];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, scratch.get()))
        output.write(buffer, n);
    if (std::ferror(scratch.get()))
        throw IoError(EIO);
    output.commit();
    return true;
}

} // namespace sonorak
