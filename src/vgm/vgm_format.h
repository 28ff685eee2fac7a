#pragma once
// The VGM file format (the published Video Game Music log, version 1.50) as far as this program
// writes and reads it: one SN76489, the 64-byte header, the commands of its stream, and the
// limits of its 32-bit fields. The writer, the checker, the player and the audio code read it
// from here.
#include "chip/sn76489.h"
#include "model/errors.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace sonorak {

// The header: 64 bytes of little-endian fields; the stream starts right after it.
inline constexpr std::size_t kVgmHeaderSize = 0x40;
using VgmHeaderBytes = std::array<std::uint8_t, kVgmHeaderSize>;
// Where each field the program uses lies in the header.
inline constexpr std::size_t kVgmEndOffsetField = 0x04;  // file length minus 4
inline constexpr std::size_t kVgmVersionField = 0x08;
inline constexpr std::size_t kVgmClockField = 0x0C;      // SN76489 clock in Hz
inline constexpr std::size_t kVgmSamplesField = 0x18;    // the length, in samples
inline constexpr std::size_t kVgmLoopOffsetField = 0x1C; // the loop point, from this field; 0: none
inline constexpr std::size_t kVgmLoopSamplesField = 0x20; // the samples from the loop point to the end
inline constexpr std::size_t kVgmRateField = 0x24;       // frames a second of the recording
inline constexpr std::size_t kVgmFeedbackField = 0x28;   // 16 bits: the noise feedback pattern
inline constexpr std::size_t kVgmShiftWidthField = 0x2A; // the noise shift register's width
inline constexpr std::size_t kVgmDataOffsetField = 0x34; // the stream's start, from this field

// The values written: version 1.50 for an SN76489 at 3,579,545 Hz with the SN76489's own noise
// (feedback 0x0003, a 15-bit shift register), a stream right after the header.
inline constexpr std::uint32_t kVgmVersion = 0x150;
inline constexpr std::uint32_t kVgmFrameRate = 60;
inline constexpr std::uint16_t kVgmFeedback = 0x0003;
inline constexpr std::uint8_t kVgmShiftWidth = 15;
inline constexpr std::uint32_t kVgmDataOffset = kVgmHeaderSize - kVgmDataOffsetField;

// The versions read, 1.00 to 1.71.
inline constexpr std::uint32_t kOldestVgmVersion = 0x100;
inline constexpr std::uint32_t kNewestVgmVersion = 0x171;

// The lowest and highest SN76489 clocks accepted: the chip runs near 3.58 MHz in every machine.
inline constexpr std::uint32_t kLowestClock = 500000;
inline constexpr std::uint32_t kHighestClock = 8000000;

// The format counts its time in samples at this rate: one sample is one stereo frame of sound.
inline constexpr int kVgmSampleRate = 44100;

// The commands of the stream.
inline constexpr std::uint8_t kVgmPsgWrite = 0x50; // dd: write byte dd to the SN76489
inline constexpr std::uint8_t kVgmWait = 0x61;     // nn nn: wait 0 to 65535 samples
inline constexpr std::uint8_t kVgmWaitNtsc = 0x62; // wait 735 samples, 1/60 s
inline constexpr std::uint8_t kVgmWaitPal = 0x63;  // wait 882 samples, 1/50 s
inline constexpr std::uint8_t kVgmEnd = 0x66;      // end of the stream
// 0x70 to 0x7F: wait 1 to 16 samples.
inline constexpr std::uint32_t kVgmNtscFrameSamples = 735;
inline constexpr std::uint32_t kVgmPalFrameSamples = 882;

// The largest sample count and file size the format's 32-bit fields hold.
inline constexpr std::uint64_t kVgmLargest = 0xFFFFFFFFu;

// A rendering longer than a VGM file can hold: 2^32 - 1 samples, 4 GiB - 1 bytes.
class RenderingTooLongError : public Error {
public:
    RenderingTooLongError(unsigned long long samples, unsigned long long bytes);
    // Told from the samples alone, before the bytes are counted.
    explicit RenderingTooLongError(unsigned long long samples);
};

// The command that waits one frame of the console: 1/50 s with `pal`, else 1/60 s.
constexpr std::uint8_t VgmFrameWait(bool pal) { return pal ? kVgmWaitPal : kVgmWaitNtsc; }
// The samples of that frame.
constexpr std::uint32_t VgmFrameSamples(bool pal) { return pal ? kVgmPalFrameSamples : kVgmNtscFrameSamples; }

// The 32-bit little-endian field at `p`.
std::uint32_t VgmRead32(const std::uint8_t* p);
// A version, an offset or a command as the messages about a file give it: "0x171".
std::string VgmHex(std::uint64_t value);
// Where the stream of a file of version `version` starts, its data offset field holding
// `relative`: the field counts from version 1.50 on; before, or when it is 0, the stream follows
// the 64-byte header.
std::uint64_t VgmDataStart(std::uint32_t version, std::uint32_t relative);
// Writes `value` as a 32-bit little-endian field at `p`.
void VgmPut32(std::uint8_t* p, std::uint32_t value);

// The header of a file of `bytes` bytes that plays `samples` samples on one SN76489 at `clock`
// Hz, recorded at `rate` frames a second (0: not known). The renderings are the console's: its
// clock and 60 frames a second.
VgmHeaderBytes VgmHeader(std::uint64_t bytes, std::uint64_t samples, std::uint32_t clock = chip::kClock,
                         std::uint32_t rate = kVgmFrameRate);

// Marks the byte `at` of the file as its loop point, `samples` samples before the end: a player
// goes on there once the stream ends.
void VgmSetLoop(VgmHeaderBytes& header, std::uint64_t at, std::uint64_t samples);

// Samples the command at `command` waits (0x61 nn nn, 0x62, 0x63, 0x70-0x7F); 0 for any other.
std::uint32_t VgmWait(const std::uint8_t* command);
// Length in bytes of a command the program reads (SN76489 writes, waits, the end); 0 for any other.
std::size_t VgmCommandLength(std::uint8_t command);

// A walk over the commands of a stream in memory, from `at` (the header's end by default) to its
// end command, to the end of the bytes, or to a command the program does not read or that the
// bytes cut short.
class VgmWalk {
public:
    VgmWalk(const std::uint8_t* data, std::size_t size, std::size_t at = kVgmHeaderSize)
        : m_data(data), m_size(size), m_at(at) {}
    bool done() const;
    void next() { m_at += VgmCommandLength(m_data[m_at]); }

    // Where the command stands in the bytes, and its bytes.
    std::size_t at() const { return m_at; }
    const std::uint8_t* command() const { return m_data + m_at; }
    // An SN76489 write, and the byte it writes.
    bool isWrite() const { return m_data[m_at] == kVgmPsgWrite; }
    std::uint8_t written() const { return m_data[m_at + 1]; }
    // The samples the command waits, 0 for a write.
    std::uint32_t wait() const { return VgmWait(command()); }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at;
};

} // namespace sonorak
