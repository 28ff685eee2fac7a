#pragma once
// Reading a VGM file made elsewhere (a tracker's export, a recording of a game) for its one
// SN76489: the header's fields checked, every other chip refused, the stream walked into the
// bytes written to the chip, each at the sample it is written. A .vgz file (gzip) is unpacked
// first, never beyond kMaxVgmBytes.
#include "model/errors.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sonorak {

// A VGM file that cannot be imported; the French reason is the text.
class VgmFileError : public Error {
public:
    using Error::Error;
};

// The largest VGM file read, and stream unpacked: hours of music at a few writes a frame.
inline constexpr std::size_t kMaxVgmBytes = std::size_t{16} << 20;

// One byte written to the SN76489, `sample` samples (1/44100 s) into the stream.
struct ChipWrite {
    std::uint32_t sample = 0;
    std::uint8_t byte = 0;
};

// A VGM file read and checked: what its header says, and its stream, whose writes VgmWrites
// reads as often as asked. The log holds no write: a file of 16 MiB of writes would take four
// times its size as a list of them.
struct VgmLog {
    std::uint32_t clock = 0;           // the SN76489's clock in Hz
    int frameRate = 60;                // 50 for a PAL recording (the header's rate, or its waits), else 60
    std::uint64_t samples = 0;         // the sum of the stream's waits
    std::int64_t loopSample = -1;      // where the loop starts, in samples; -1 when none
    bool sixteenBitNoise = false;      // made for the Sega chips' 16-bit noise shift register

    // The file's bytes: those read, or those a VGZ file unpacked to, which the log keeps.
    std::string_view bytes() const { return unpacked.empty() ? file : std::string_view(unpacked); }
    std::string_view file;
    std::string unpacked;
    std::size_t streamStart = 0, streamEnd = 0; // the stream's commands in bytes()
};

// The log of `bytes`, a VGM or VGZ file, which must outlive it. Throws VgmFileError when it is
// not a VGM file, is cut short or damaged, is for another chip or for two SN76489, holds a
// command of another chip, or is too big.
VgmLog ReadVgmLog(std::string_view bytes);

// The writes of a log, one after the other, from its stream; the log must outlive the walk.
class VgmWrites {
public:
    explicit VgmWrites(const VgmLog& log);
    // The next write into `write`; false after the last.
    bool next(ChipWrite& write);

private:
    const std::uint8_t* m_data;
    std::size_t m_end;
    std::size_t m_at;
    std::uint64_t m_samples = 0;
};

// Whether `bytes` start as a VGM file or as a gzip file (the VGZ form).
bool LooksLikeVgm(std::string_view bytes);

} // namespace sonorak
