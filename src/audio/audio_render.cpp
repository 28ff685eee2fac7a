#include "audio_render.h"

#include "decoder.h"
#include "files/text_file.h"
#include "model/errors.h"
#include "os/shared_library.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <exception>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace sonorak {
namespace {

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

// libsndfile, with the codec libraries behind it, is loaded at the first FLAC or Ogg export: the
// editor and a WAV export never need it.
struct Sndfile : os::SharedLibrary {
    decltype(sf_open_virtual)* open = nullptr;
    decltype(sf_writef_short)* writef = nullptr;
    decltype(sf_close)* close = nullptr;

    Sndfile() : SharedLibrary("libsndfile.so.1")
    {
        bind(open, "sf_open_virtual");
        bind(writef, "sf_writef_short");
        bind(close, "sf_close");
    }
};

// The loaded library; throws AudioError when it cannot be loaded.
const Sndfile& sndfile()
{
    static const Sndfile library;
    if (!library.error().empty())
        throw AudioError("Impossible de charger libsndfile : " + library.error());
    return library;
}

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sndfile().close(file); }
};

} // namespace

WavTooLongError::WavTooLongError(unsigned long long frames)
    : AudioError("Le fichier WAV dépasserait les 4 Gio du format RIFF (" + std::to_string(frames) +
                 " échantillons) : rien n'est écrit")
{
}

namespace {

std::optional<AudioFormat> formatNamed(const std::string& path)
{
    const std::string extension = lowerExtension(path);
    if (extension == ".wav")
        return AudioFormat::Wav;
    if (extension == ".flac")
        return AudioFormat::Flac;
    if (extension == ".ogg")
        return AudioFormat::Ogg;
    return std::nullopt;
}

} // namespace

AudioFormat AudioFormatOf(const std::string& path)
{
    if (const std::optional<AudioFormat> format = formatNamed(path))
        return *format;
    throw AudioError("Format audio inconnu pour " + path + " : le nom doit finir par .wav, .flac ou .ogg");
}

AudioFormat AudioFormatOf(const std::string& path, AudioFormat otherwise)
{
    return formatNamed(path).value_or(otherwise);
}

const char* AudioFormatName(AudioFormat format)
{
    switch (format) {
    case AudioFormat::Wav:
        break;
    case AudioFormat::Flac:
        return "FLAC";
    case AudioFormat::Ogg:
        return "Ogg Vorbis";
    }
    return "WAV";
}

std::uint64_t AudioFrameCount(const std::vector<std::uint8_t>& vgm)
{
    return checked(vgm).samples;
}

namespace {

// Scales the `frames` frames of `block`, from frame `at` of `total` on, so that the last `fade`
// frames fall in a straight line from the full level to nothing.
void fadeOut(std::int16_t* block, std::size_t frames, std::uint64_t at, std::uint64_t total, std::uint64_t fade)
{
    const std::uint64_t from = total - std::min(fade, total);
    for (std::size_t i = 0; i < frames; ++i) {
        if (at + i < from)
            continue;
        const double gain = static_cast<double>(total - (at + i)) / static_cast<double>(fade);
        for (int c = 0; c < 2; ++c)
            block[2 * i + c] = static_cast<std::int16_t>(std::lround(block[2 * i + c] * gain));
    }
}

// Decodes the opened stream block by block, each block into `room()`, faded out over its last
// `fade` frames, then handed to `take` with its frames; false when `progress` cancelled.
template <typename Room, typename Take>
bool decodeBlocks(Decoder& decoder, Room room, Take take, const AudioProgress& progress, std::uint64_t fade = 0)
{
    const std::uint64_t total = decoder.totalFrames();
    std::uint64_t done = 0;
    for (;;) {
        std::int16_t* block = room();
        const std::size_t frames = decoder.decode(block, kDecodeBlockFrames);
        if (frames == 0)
            return true;
        if (fade > 0 && done + frames + fade > total)
            fadeOut(block, frames, done, total, fade);
        take(block, frames);
        done += frames;
        if (progress && !progress(static_cast<double>(done) / static_cast<double>(total)))
            return false;
    }
}

bool decodeAll(Decoder& decoder, const AudioSink& sink, const AudioProgress& progress, std::uint64_t fade = 0)
{
    std::vector<std::int16_t> samples(kDecodeBlockFrames * 2);
    return decodeBlocks(decoder, [&] { return samples.data(); }, sink, progress, fade);
}

void openDecoder(Decoder& decoder, const std::vector<std::uint8_t>& vgm)
{
    const std::string refusal = decoder.open(checked(vgm));
    if (!refusal.empty())
        throw AudioError(refusal);
}

void putLittleEndian(std::uint8_t* at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The canonical 44-byte header of a 16-bit stereo PCM WAV file of `frames` frames, as libsndfile
// writes it: the length is known before the first sample, so nothing is sought back.
void writeWavHeader(FileWriter& out, std::uint64_t frames)
{
    const auto data = static_cast<std::uint32_t>(frames * 4);
    std::uint8_t header[kWavHeaderSize] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                           16,  0,   0,   0,   1, 0, 2, 0, 0,   0,   0,   0,   0,   0,   0,   0,
                                           4,   0,   16,  0,   'd', 'a', 't', 'a', 0, 0, 0, 0};
    putLittleEndian(header + 4, data + kWavHeaderSize - 8, 4);
    putLittleEndian(header + 24, kVgmSampleRate, 4);
    putLittleEndian(header + 28, kVgmSampleRate * 4, 4);
    putLittleEndian(header + 40, data, 4);
    out.write(header, sizeof header);
}

// The samples as WAV stores them, little-endian whatever the machine: turned in place.
void toLittleEndian(std::int16_t* samples, std::size_t count)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    (void)samples;
    (void)count;
#else
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t bytes[2];
        putLittleEndian(bytes, static_cast<std::uint16_t>(samples[i]), 2);
        std::memcpy(&samples[i], bytes, 2);
    }
#endif
}

// A scratch file of the temporary folder with the writer's calls, for FLAC into a FIFO or a
// device: libFLAC seeks back to finish its stream information, which they cannot do.
class ScratchFile {
public:
    ScratchFile() : m_file(std::tmpfile(), &std::fclose)
    {
        if (!m_file)
            throw IoError(errno != 0 ? errno : EIO);
    }
    bool seekable() const { return true; }
    std::uint64_t position() const { return m_position; }
    std::uint64_t size() const { return m_size; }
    void seek(std::uint64_t offset)
    {
        if (std::fseek(m_file.get(), static_cast<long>(offset), SEEK_SET) != 0)
            throw IoError(errno != 0 ? errno : EIO);
        m_position = offset;
    }
    void write(const void* data, std::size_t size)
    {
        if (std::fwrite(data, 1, size, m_file.get()) != size)
            throw IoError(errno != 0 ? errno : EIO);
        m_position += size;
        m_size = std::max(m_size, m_position);
    }
    // Copies the whole file into `out`.
    void copyTo(FileWriter& out)
    {
        if (std::fflush(m_file.get()) != 0)
            throw IoError(errno != 0 ? errno : EIO);
        std::rewind(m_file.get());
        char buffer[1 << 16];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, m_file.get()))
            out.write(buffer, n);
        if (std::ferror(m_file.get()))
            throw IoError(EIO);
    }

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_file;
    std::uint64_t m_position = 0, m_size = 0;
};

// libsndfile writing straight into the careful output: its seeks (FLAC finishes its stream
// information last) move within the output. Failures are kept to be thrown once libsndfile,
// which is C, has returned.
template <typename Out>
struct SndfileOutput {
    Out& out;
    std::exception_ptr failure;

    static SndfileOutput& of(void* user) { return *static_cast<SndfileOutput*>(user); }
    static sf_count_t length(void* user) { return static_cast<sf_count_t>(of(user).out.size()); }
    static sf_count_t tell(void* user) { return static_cast<sf_count_t>(of(user).out.position()); }
    static sf_count_t read(void*, sf_count_t, void*) { return 0; } // it only writes
    static sf_count_t seek(sf_count_t offset, int whence, void* user)
    {
        SndfileOutput& self = of(user);
        const auto base = whence == SEEK_CUR ? self.out.position() : whence == SEEK_END ? self.out.size() : 0;
        const auto target = static_cast<sf_count_t>(base) + offset;
        if (target < 0 || self.failure)
            return -1;
        if (static_cast<std::uint64_t>(target) == self.out.position())
            return target;
        if (!self.out.seekable())
            return -1;
        try {
            self.out.seek(static_cast<std::uint64_t>(target));
        } catch (...) {
            self.failure = std::current_exception();
            return -1;
        }
        return target;
    }
    static sf_count_t write(const void* data, sf_count_t size, void* user)
    {
        SndfileOutput& self = of(user);
        if (self.failure)
            return 0;
        try {
            self.out.write(data, static_cast<std::size_t>(size));
        } catch (...) {
            self.failure = std::current_exception();
            return 0;
        }
        return size;
    }
    void rethrow() const
    {
        if (failure)
            std::rethrow_exception(failure);
    }
};

// FLAC or Ogg Vorbis through libsndfile into `out`; false when cancelled.
template <typename Out>
bool encode(Decoder& decoder, AudioFormat format, Out& out, const AudioProgress& progress, std::uint64_t fade)
{
    using Output = SndfileOutput<Out>;
    const Sndfile& library = sndfile();
    SF_VIRTUAL_IO io{&Output::length, &Output::seek, &Output::read, &Output::write, &Output::tell};
    Output output{out, nullptr};
    SF_INFO info{};
    info.samplerate = kVgmSampleRate;
    info.channels = 2;
    info.format = sndfileFormat(format);
    errno = 0;
    std::unique_ptr<SNDFILE, SndfileCloser> file(library.open(&io, SFM_WRITE, &info, &output));
    output.rethrow();
    if (!file)
        throw IoError(errno != 0 ? errno : EIO);
    const auto write = [&](const std::int16_t* samples, std::size_t count) {
        errno = 0;
        const sf_count_t written = library.writef(file.get(), samples, static_cast<sf_count_t>(count));
        output.rethrow();
        if (written != static_cast<sf_count_t>(count))
            throw IoError(errno != 0 ? errno : EIO);
    };
    if (!decodeAll(decoder, write, progress, fade))
        return false;
    errno = 0;
    const int closed = library.close(file.release());
    output.rethrow();
    if (closed != 0)
        throw IoError(errno != 0 ? errno : EIO);
    return true;
}

} // namespace

bool DecodeVGM(const std::vector<std::uint8_t>& vgm, const AudioSink& sink, const AudioProgress& progress)
{
    Decoder decoder;
    openDecoder(decoder, vgm);
    return decodeAll(decoder, sink, progress);
}

bool RenderAudio(const std::vector<std::uint8_t>& vgm, const std::string& path, const AudioProgress& progress,
                 std::uint64_t fadeFrames)
{
    return RenderAudio(vgm, path, AudioFormatOf(path), progress, fadeFrames);
}

bool RenderAudio(const std::vector<std::uint8_t>& vgm, const std::string& path, AudioFormat format,
                 const AudioProgress& progress, std::uint64_t fadeFrames)
{
    Decoder decoder;
    openDecoder(decoder, vgm);
    const std::uint64_t frames = decoder.totalFrames();
    // The RIFF header counts the file's bytes in 32 bits.
    if (format == AudioFormat::Wav && frames * 4 + kWavHeaderSize > 0xFFFFFFFFu)
        throw WavTooLongError(frames);

    // The output is made only now that the stream has passed its checks, and the sound goes
    // straight into it in one pass: its size is needed once on the disk, and nothing else.
    FileWriter output(path, WriteFailure::Create);
    if (format == AudioFormat::Wav) {
        output.reserve(kWavHeaderSize + frames * 4); // its size is known: a full disk fails now
        output.bypassPageCache();
        writeWavHeader(output, frames);
        // Each block is decoded straight into the file's buffer: no copy on the way.
        const auto room = [&] { return reinterpret_cast<std::int16_t*>(output.room(kDecodeBlockFrames * 4)); };
        const auto keep = [&](std::int16_t* samples, std::size_t count) {
            toLittleEndian(samples, count * 2);
            output.keep(count * 4);
        };
        if (!decodeBlocks(decoder, room, keep, progress, fadeFrames))
            return false;
    } else if (format == AudioFormat::Flac && !output.seekable()) {
        ScratchFile scratch;
        if (!encode(decoder, format, scratch, progress, fadeFrames))
            return false;
        scratch.copyTo(output);
    } else if (!encode(decoder, format, output, progress, fadeFrames)) {
        return false;
    }
    output.commit();
    return true;
}

} // namespace sonorak
