/*
 * Replays the chip writes of a VGM stream into a copy of the registers and takes a snapshot at
 * each frame wait, so that two renderings can be compared by what is heard. The latched register
 * carries over from one frame to the next.
 */
#include "chip_state.h"

#include "vgm/vgm_format.h"

namespace sonorak::os7 {

void ChipState::write(std::uint8_t byte)
{
    if (byte & 0x80)
        latched = (byte >> 4) & 0x07;
    const int channel = latched >> 1;
    const bool volume = latched & 1;
    if (volume) {
        attenuation[static_cast<std::size_t>(channel)] = byte & 0x0F;
    } else if (channel == 3) {
        noise = byte & 0x07;
    } else {
        std::uint16_t& p = period[static_cast<std::size_t>(channel)];
        // Period 0x0FE arrives as a latch byte with low bits 0xE, then the data byte 0x0F: 0x00E |
        // 0x0F << 4 is 0x0FE.
        p = (byte & 0x80) ? static_cast<std::uint16_t>((p & 0x3F0) | (byte & 0x0F))
                          : static_cast<std::uint16_t>((p & 0x00F) | (byte & 0x3F) << 4);
    }
}

bool ChipState::soundsLike(const ChipState& other) const
{
    if (attenuation != other.attenuation)
        return false;
    for (std::size_t c = 0; c < 3; ++c)
        if (attenuation[c] != 15 && period[c] != other.period[c])
            return false;
    // Heard noise: the same control, and at the rate of tone voice 3 the same period there.
    return attenuation[3] == 15 || (noise == other.noise && ((noise & 3) != 3 || period[2] == other.period[2]));
}

std::vector<ChipState> FrameStates(const std::vector<std::uint8_t>& vgm)
{
    std::vector<ChipState> frames;
    ChipState chip;
    // Writes after the last wait make no entry.
    for (std::size_t i = kVgmHeaderSize; i < vgm.size(); ++i) {
        if (vgm[i] == kVgmPsgWrite && i + 1 < vgm.size())
            chip.write(vgm[++i]);
        else if (vgm[i] == kVgmWaitNtsc || vgm[i] == kVgmWaitPal)
            frames.push_back(chip);
    }
    return frames;
}

} // namespace sonorak::os7
