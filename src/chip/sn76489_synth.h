#pragma once
// The SN76489's sound, as the TI chip makes it, band-limited for an output rate.
//
// The chip divides its clock by 16: at each of those steps every tone counter counts down, and
// when one runs out its output flips and it reloads its period, so a tone of period N sounds at
// clock / (32 N); a period of 0 runs out at once, as 1 does, and a new period is taken at the
// next reload. The noise shifts a 15-bit register every 32, 64 or 128 steps, or at each rise of
// tone 3's output: its output is bit 0; white noise feeds back bit 0 xor bit 1 into bit 14,
// periodic noise bit 0; a write of its control starts the register again from bit 14. Each
// attenuation step is 2 dB; 15 is off.
//
// Every change of a channel's output is placed at its exact time, kept in integers from the
// start so nothing drifts, as a band-limited step (a windowed sinc, integrated): no harmonic
// above half the output rate folds back into the sound. A tone that high (periods 5 and below
// at 44.1 kHz) is heard as what it averages to: nothing.
//
// A sample is whole once the chip has run past it by half the step's width: a player runs the
// chip kLookahead samples ahead of what it reads, and a write is heard from the sample read
// kLookahead later.
#include "sn76489.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sonorak::chip {

class Synth {
public:
    // The samples the chip runs ahead of the last sample read.
    static constexpr std::size_t kLookahead = 16;
    // The swing of one channel's output at attenuation 0: from minus to plus this level.
    static constexpr int kFullLevel = 7500;

    // A chip at `clock` Hz heard at `rate` samples a second, fresh from power-up: every channel
    // silent, every period 0, register 0 latched.
    Synth(std::uint32_t clock, std::uint32_t rate);

    // One byte at the port, now.
    void write(std::uint8_t byte);
    // Runs the chip `samples` samples on.
    void run(std::uint64_t samples);
    // The samples that can be read: those the chip has run kLookahead samples past.
    std::uint64_t readable() const;
    // Reads `frames` readable samples into `out` as 16-bit stereo frames (the chip is mono:
    // both sides alike).
    void read(std::int16_t* out, std::size_t frames);
    // Silences the channels whose bit is set (bit 0 tone 1 .. bit 3 noise) from now on.
    void setMuted(unsigned mask);
    // Back to power-up and to time 0, in the memory it has (nothing is allocated); the muted
    // channels stay muted.
    void reset();

    const Registers& registers() const { return m_registers; }
    // The band-limited step's taps, made once.
    struct Kernel;
    // The level of attenuation 0 to 15: kFullLevel less 2 dB a step, 0 for 15.
    static int Level(int attenuation);

private:
    struct Channel {
        std::uint64_t next = 0; // the step of its next flip (a tone) or shift (the noise)
        bool high = false;      // its output
        int level = 0;          // heard as +level while high, -level while low
    };

    void runTo(std::uint64_t step);
    void flip(int channel, std::uint64_t step);
    void shiftNoise(std::uint64_t step);
    void shift(); // the noise register, one shift
    // Sets the channel's level from its registers at time `at` (in time units).
    void updateLevel(int channel, std::uint64_t at);
    // Adds a change of `delta` of the output at time `at` as a band-limited step.
    void addStep(std::uint64_t at, int delta);
    // Grows the ring to hold the samples up to `end`.
    void makeRoom(std::uint64_t end);
    std::uint64_t stepTime(std::uint64_t step) const { return step * 16 * m_rate; }
    int tonePeriod(int channel) const;
    int noiseRate() const { return m_registers.noise() & 3; }

    const Kernel* m_kernel;
    // Time is counted in units of 1 / (clock x rate) s: a step is 16 x rate of them, a sample
    // clock of them, both whole.
    std::uint32_t m_clock, m_rate;
    int m_silentPeriod;
    Registers m_registers;
    std::array<Channel, kChannels> m_channel{};
    std::uint16_t m_shifter = 0x4000;
    unsigned m_muted = 0;
    std::uint64_t m_now = 0;    // the chip's time, in samples
    std::uint64_t m_step = 0;   // the first step not run yet
    std::uint64_t m_read = 0;   // the samples read
    std::int32_t m_sum = 0;     // the output just before sample m_read, in kernel units
    // Its changes from sample m_read on, one a sample, in a ring: sample s at s & m_mask.
    std::vector<std::int32_t> m_deltas = std::vector<std::int32_t>(8192, 0);
    std::uint64_t m_mask = 8191;
};

} // namespace sonorak::chip
