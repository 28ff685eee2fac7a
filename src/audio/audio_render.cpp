#include "audio_render.h"

#include "model/errors.h"

#include <gme/gme.h>
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace sonorak {
namespace {

constexpr std::size_t kHeaderSize = 0x40;
constexpr int kBlockFrames = 2048;
constexpr int kWavHeaderSize = 44;

std::uint32_t read32(const std::vector<std::uint8_t>& data, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | data[offset + static_cast<std::size_t>(i)];
    return value;
}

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

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

struct EmuDeleter {
    void operator()(Music_Emu* emu) const { gme_delete(emu); }
};

// The file being written: a temporary file that becomes `path` only when committed, and is
// removed otherwise. A FIFO or a device at `path` is written into, as a shell redirect does,
// never replaced; the temporary file then lives in the system's temporary folder.
class PendingFile {
public:
    explicit PendingFile(const std::string& path) : m_path(path)
    {
        m_target = path;
        if (char* resolved = ::realpath(path.c_str(), nullptr)) { // write through a link
            m_target = resolved;
            std::free(resolved);
        }
        struct stat existing {};
        m_exists = ::stat(m_target.c_str(), &existing) == 0;
        if (m_exists && S_ISDIR(existing.st_mode))
            throw FileCreateError(path);
        if (m_exists && ::access(m_target.c_str(), W_OK) != 0)
            throw IoError(EACCES);
        m_intoTarget = m_exists && !S_ISREG(existing.st_mode);

        std::string folder = folderOf(m_target);
        if (m_intoTarget) {
            std::error_code ignored;
            folder = std::filesystem::temp_directory_path(ignored).string();
        }
        if (folder.empty())
            folder = "/tmp";
        // A short name of its own, so a target name of 255 bytes still leaves room for it.
        m_temporary = folder + (folder.back() == '/' ? "" : "/") + ".sonorak-XXXXXX";
        m_fd = ::mkstemp(m_temporary.data());
        if (m_fd < 0)
            throw FileCreateError(path);
        mode_t mode = existing.st_mode & 07777;
        if (!m_exists || m_intoTarget) {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        } else {
            // Root keeps another user's file theirs; anyone else keeps the file as their own.
            const int kept = ::fchown(m_fd, existing.st_uid, existing.st_gid);
            static_cast<void>(kept);
        }
        ::fchmod(m_fd, mode);
    }

    ~PendingFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_committed)
            ::unlink(m_temporary.c_str());
    }

    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    int fd() const { return m_fd; }

    // Flushes the data and puts it at the target; throws IoError.
    void commit()
    {
        if (::fsync(m_fd) != 0 && errno != EINVAL)
            throw IoError(errno);
        if (m_intoTarget) {
            copyIntoTarget();
            return;
        }
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            throw IoError(errno);
        if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
            throw IoError(errno);
        m_committed = true;
        const int dir = ::open(folderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }

private:
    void copyIntoTarget()
    {
        const int out = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC);
        if (out < 0)
            throw FileCreateError(m_path);
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{out};
        if (::lseek(m_fd, 0, SEEK_SET) != 0)
            throw IoError(errno);
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw IoError(errno);
            }
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
                if (w < 0) {
                    if (errno == EINTR)
                        continue;
                    throw IoError(errno);
                }
                done += w;
            }
        }
    }

    std::string m_path;
    std::string m_target;
    std::string m_temporary;
    int m_fd = -1;
    bool m_exists = false;
    bool m_intoTarget = false;
    bool m_committed = false;
};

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

std::uint32_t AudioFrameCount(const std::vector<std::uint8_t>& vgm)
{
    if (vgm.size() < kHeaderSize || std::memcmp(vgm.data(), "Vgm ", 4) != 0)
        throw AudioError("Ce n'est pas un fichier VGM");
    return read32(vgm, 0x18);
}

bool DecodeVGM(const std::vector<std::uint8_t>& vgm, const AudioSink& sink, const AudioProgress& progress)
{
    const std::uint32_t total = AudioFrameCount(vgm);
    const std::uint32_t version = read32(vgm, 0x08);
    const std::uint32_t relative = read32(vgm, 0x34);
    const std::uint64_t start = version >= 0x150 && relative != 0 ? 0x34 + std::uint64_t{relative} : kHeaderSize;

    std::unique_ptr<Music_Emu, EmuDeleter> emu;
    if (total > 0 && start < vgm.size()) {
        Music_Emu* opened = nullptr;
        if (gme_open_data(vgm.data(), static_cast<long>(vgm.size()), &opened, kAudioRate) != nullptr) {
            gme_delete(opened);
            throw AudioError("Ce fichier VGM ne peut être décodé");
        }
        emu.reset(opened);
        gme_ignore_silence(emu.get(), 1); // the rests and the lead-in are part of the tune
        if (gme_start_track(emu.get(), 0) != nullptr)
            throw AudioError("Ce fichier VGM ne peut être décodé");
    }
    std::vector<std::int16_t> samples(static_cast<std::size_t>(kBlockFrames) * 2);
    std::uint32_t done = 0;
    while (done < total) {
        const int frames = static_cast<int>(std::min<std::uint32_t>(kBlockFrames, total - done));
        if (!emu)
            std::fill(samples.begin(), samples.end(), 0); // a header with no stream is silence
        else if (gme_play(emu.get(), frames * 2, samples.data()) != nullptr)
            throw AudioError("Ce fichier VGM ne peut être décodé");
        sink(samples.data(), static_cast<std::size_t>(frames));
        done += static_cast<std::uint32_t>(frames);
        if (progress && !progress(static_cast<double>(done) / total))
            return false;
    }
    return true;
}

bool RenderAudio(const std::vector<std::uint8_t>& vgm, const std::string& path, const AudioProgress& progress)
{
    const AudioFormat format = AudioFormatOf(path);
    const std::uint32_t frames = AudioFrameCount(vgm);
    // The RIFF header counts the file's bytes in 32 bits.
    if (format == AudioFormat::Wav && std::uint64_t{frames} * 4 + kWavHeaderSize > 0xFFFFFFFFu)
        throw AudioError("Trop long pour un fichier WAV (4 Go au plus) : choisissez .flac ou .ogg");

    PendingFile file(path);
    SF_INFO info{};
    info.samplerate = kAudioRate;
    info.channels = 2;
    info.format = sndfileFormat(format);
    std::unique_ptr<SNDFILE, SndfileCloser> out(sf_open_fd(file.fd(), SFM_WRITE, &info, SF_FALSE));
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
    file.commit();
    return true;
}

} // namespace sonorak
