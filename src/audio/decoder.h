#pragma once
// Game_Music_Emu over a checked VGM stream, decoded at 44.1 kHz in 16-bit stereo frames.
#include "vgm_check.h"

#include <cstdint>
#include <string>

struct Music_Emu;

// The frames a program asks the decoder for at a time: under a twentieth of a second.
inline constexpr std::size_t kDecodeBlockFrames = 2048;

class Decoder {
public:
    Decoder() = default;
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Opens the checked stream (its copy is handed over); an error text in French when
    // Game_Music_Emu refuses it, else empty.
    std::string open(CheckedVgm&& vgm);
    // Frames the stream lasts.
    std::uint64_t totalFrames() const { return m_total; }
    // Decodes up to `frames` more frames into `out` (two samples a frame); returns how many, 0 at
    // the end. Past the point where the emulator stops, the frames are silence, so the output
    // always lasts totalFrames().
    std::size_t decode(std::int16_t* out, std::size_t frames);
    // Silences the chip's channels whose bit is set in `mask` (bit 0 tone 1 .. bit 3 noise).
    void setMuted(unsigned mask);
    // Starts the stream again from its first frame, keeping the muted channels.
    void rewind();

private:
    Music_Emu* m_emu = nullptr;
    std::uint64_t m_total = 0;
    std::uint64_t m_done = 0;
    unsigned m_muted = 0;
};
