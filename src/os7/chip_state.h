#pragma once
// The SN76489's registers as the bytes written to it set them, to compare what two renderings
// make the chip play, frame by frame.
#include <array>
#include <cstdint>
#include <vector>

namespace sonorak::os7 {

struct ChipState {
    std::array<std::uint16_t, 3> period{};                 // tone periods, 10 bits
    std::array<std::uint8_t, 4> attenuation{15, 15, 15, 15}; // tone 1..3, noise; 15 is off
    std::uint8_t noise = 0;                                // the noise control, 3 bits
    int latched = 0;                                       // the register a data byte goes to

    // One byte at the chip's port: a latch byte (bit 7 set) chooses a register and sets its low
    // bits; a data byte sets the high six bits of a tone period, or the latched attenuation or
    // noise control.
    void write(std::uint8_t byte);
    // Whether the two make the same sound: the same attenuations, and the same period or noise
    // control where a channel is heard.
    bool soundsLike(const ChipState& other) const;
};

// The chip's state at each frame of a VGM stream of SN76489 writes and 1/60 s or 1/50 s waits
// (0x62, 0x63): the state once a frame's writes are done, one entry a frame.
std::vector<ChipState> FrameStates(const std::vector<std::uint8_t>& vgm);

} // namespace sonorak::os7
