#pragma once
// Reading a VGM file made elsewhere (a tracker's export, a recording of a game) for its one
// SN76489: the header's fields checked, every other chip refused, the stream walked into the
// bytes written to the chip, each at the sample it is written. A .vgz file (gzip) is unpacked
// first, never beyond kMaxVgmBytes.
#include "model/errors.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace sonorak {

// A VGM file that cannot be imported; the French reason is the text.
class VgmFileError : public Error {
public:
    using Error::Error;
};

// The largest VGM file read, and stream unpacked: hours of music at a few writes a frame.
inline constexpr std::size_t kMaxVgmBytes = std::size_t{16} << 20;

// One byte written to the SN76489, `sample` samples (1/44100 s) into the stream. Eight bytes:
// a stream counts at most 2^32 - 1 samples, and a file holds a write in two bytes.
struct ChipWrite {
    std::uint32_t sample = 0;
    std::uint8_t byte = 0;
};

struct VgmLog {
    std::uint32_t clock = 0;           // the SN76489's clock in Hz
    int frameRate = 60;                // 50 for a PAL recording (the header's rate, or its waits), else 60
    std::uint64_t samples = 0;         // the sum of the stream's waits
    std::int64_t loopSample = -1;      // where the loop starts, in samples; -1 when none
    bool sixteenBitNoise = false;      // made for the Sega chips' 16-bit noise shift register
    std::vector<ChipWrite> writes;     // in stream order
};

// The log of `bytes`, a VGM or VGZ file. Throws VgmFileError when it is not a VGM file, is cut
// short or damaged, is for another chip or for two SN76489, holds a command of another chip,
// or is too big.
VgmLog ReadVgmLog(std::string_view bytes);

// Whether `bytes` start as a VGM file or as a gzip file (the VGZ form).
bool LooksLikeVgm(std::string_view bytes);

} // namespace sonorak
