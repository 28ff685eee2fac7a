#pragma once
// The SN76489 as the ColecoVision wires it: three tone channels and a noise channel behind one
// write-only port, clocked at 3,579,545 Hz. Its eight registers are numbered as a latch byte
// carries them in bits 6-4: the tone period of channel 0, its attenuation, channel 1's period
// and attenuation, channel 2's, then the noise control and the noise's attenuation.
//
// A byte with bit 7 set is a latch byte: it picks a register and sets its low four bits (the
// whole of an attenuation or of the noise control). A byte with bit 7 clear is a data byte: it
// sets the high six bits of a tone period, or the whole of an attenuation or noise control, in
// the register latched last. Every encoder and decoder of the chip's bytes goes through here.
#include <array>
#include <cstdint>
#include <vector>

namespace sonorak::chip {

inline constexpr std::uint32_t kClock = 3579545;
inline constexpr int kChannels = 4;     // tone channels 0, 1, 2 and the noise
inline constexpr int kToneChannels = 3;
inline constexpr int kNoiseChannel = 3;
inline constexpr int kRegisters = 8;
inline constexpr int kSilent = 15;      // the attenuation that turns a channel off

// A channel's tone period register (for the noise channel, its noise control) and its
// attenuation register.
constexpr int PeriodRegister(int channel) { return 2 * channel; }
constexpr int AttenuationRegister(int channel) { return 2 * channel + 1; }
constexpr int ChannelOf(int reg) { return reg >> 1; }
constexpr bool IsAttenuationRegister(int reg) { return (reg & 1) != 0; }
// A tone period: ten bits, written as a latch byte and a data byte.
constexpr bool IsPeriodRegister(int reg) { return reg < 2 * kToneChannels && !IsAttenuationRegister(reg); }

constexpr bool IsLatch(std::uint8_t byte) { return (byte & 0x80) != 0; }
constexpr int LatchedRegister(std::uint8_t byte) { return (byte >> 4) & 0x07; }

// The latch byte of register `reg` with `low` in its four low bits.
constexpr std::uint8_t Latch(int reg, int low) { return static_cast<std::uint8_t>(0x80 | reg << 4 | (low & 0x0F)); }
constexpr std::uint8_t AttenuationLatch(int channel, int attenuation)
{
    return Latch(AttenuationRegister(channel), attenuation);
}
// The latch byte of a tone period: its low four bits.
constexpr std::uint8_t PeriodLatch(int channel, int period) { return Latch(PeriodRegister(channel), period); }
// The data byte of a tone period: its bits 4 and up, bit 7 kept clear so that the byte latches
// nothing. Bit 6, where a period past ten bits has one, is ignored by the chip.
constexpr std::uint8_t PeriodData(int period) { return static_cast<std::uint8_t>((period >> 4) & 0x7F); }
constexpr std::uint8_t NoiseLatch(int control) { return Latch(PeriodRegister(kNoiseChannel), control); }

// The four latch bytes that silence every channel, as the console's SOUND_INIT sends them.
inline constexpr std::array<std::uint8_t, kChannels> kAllOff = {
    AttenuationLatch(0, kSilent), AttenuationLatch(1, kSilent), AttenuationLatch(2, kSilent),
    AttenuationLatch(kNoiseChannel, kSilent)};

// The registers as the bytes written to the port set them. At power-up every period and the
// noise control are 0, every channel is silent and register 0 is latched, as Game_Music_Emu
// starts its chip.
class Registers {
public:
    // One byte at the port.
    void write(std::uint8_t byte);

    int period(int channel) const { return m_value[static_cast<std::size_t>(PeriodRegister(channel))]; }
    int attenuation(int channel) const { return m_value[static_cast<std::size_t>(AttenuationRegister(channel))]; }
    // The noise control: bit 2 white noise, bits 1-0 its rate (3: tone channel 2's period).
    int noise() const { return m_value[static_cast<std::size_t>(PeriodRegister(kNoiseChannel))] & 0x07; }
    int latched() const { return m_latched; }
    // Whether any byte has set part of register `reg`.
    bool written(int reg) const { return m_written[static_cast<std::size_t>(reg)]; }

    // The bytes that bring a chip fresh from power-up to this state, the latched register last:
    // every register written so far, a period as its latch and data bytes.
    void restore(std::vector<std::uint8_t>& bytes) const;

private:
    void restoreOne(int reg, std::vector<std::uint8_t>& bytes) const;

    std::array<std::uint16_t, kRegisters> m_value{0, kSilent, 0, kSilent, 0, kSilent, 0, kSilent};
    std::array<bool, kRegisters> m_written{};
    int m_latched = 0;
};

} // namespace sonorak::chip
