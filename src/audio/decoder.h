#pragma once
// A checked VGM stream played on the project's own SN76489 (chip/sn76489_synth.h), at 44.1 kHz in
// 16-bit stereo frames: the chip's exact clock, its 2 dB steps, its noise and its periods.
#include "vgm_check.h"

#include <cstdint>
#include <memory>
#include <string>

namespace sonorak::chip {
class Synth;
}

// The frames a program asks the decoder for at a time: under a twentieth of a second.
inline constexpr std::size_t kDecodeBlockFrames = 2048;

class Decoder {
public:
    Decoder();
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Opens the checked stream (its copy is handed over); an error text in French when it
    // cannot be played, else empty.
    std::string open(CheckedVgm&& vgm);
    // Frames the stream lasts.
    std::uint64_t totalFrames() const { return m_total; }
    // Decodes up to `frames` more frames into `out` (two samples a frame); returns how many, 0 at
    // the end. After the stream's last command the chip sounds on as it was, so the output always
    // lasts totalFrames().
    std::size_t decode(std::int16_t* out, std::size_t frames);
    // Silences the chip's channels whose bit is set in `mask` (bit 0 tone 1 .. bit 3 noise).
    void setMuted(unsigned mask);
    // Starts the stream again from its first frame, keeping the muted channels.
    void rewind();

private:
    // Runs the chip until `frames` more frames can be read.
    void feed(std::uint64_t frames);

    CheckedVgm m_vgm;
    std::unique_ptr<sonorak::chip::Synth> m_chip;
    std::size_t m_at = 0;          // the next command in the stream
    std::uint64_t m_waiting = 0;   // what is left of the wait under way
    std::uint64_t m_total = 0;
    std::uint64_t m_done = 0;
    unsigned m_muted = 0;
};
