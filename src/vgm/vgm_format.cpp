/*
 * Builds and decodes the bytes of a VGM file. Multi-byte header fields are written byte by byte,
 * so the result does not depend on the machine's byte order; VgmSetLoop patches a header that
 * VgmHeader made without a loop. For reading, VgmWalk advances through a stream by
 * VgmCommandLength, where a length of 0 ends the walk.
 */
#include "vgm_format.h"

#include <cstdio>
#include <string>

namespace sonorak {

RenderingTooLongError::RenderingTooLongError(unsigned long long samples, unsigned long long bytes)
    : Error("Rendu trop long pour un fichier VGM : " + std::to_string(samples) + " échantillons et " +
            std::to_string(bytes) + " octets, au plus " + std::to_string(kVgmLargest) + " de chaque") {}

RenderingTooLongError::RenderingTooLongError(unsigned long long samples)
    : Error("Rendu trop long pour un fichier VGM : " + std::to_string(samples) + " échantillons, au plus " +
            std::to_string(kVgmLargest)) {}

std::uint32_t VgmRead32(const std::uint8_t* p)
{
    // Each byte is widened to unsigned first: it would otherwise promote to a signed int, which a
    // top byte of 0x80 or more would overflow when shifted by 24.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::string VgmHex(std::uint64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

std::uint64_t VgmDataStart(std::uint32_t version, std::uint32_t relative)
{
    // A relative offset of 0x0C gives 0x34 + 0x0C = 0x40. The sum is made in 64 bits so that a
    // very large offset cannot wrap round to a small one.
    return version >= 0x150 && relative != 0 ? kVgmDataOffsetField + static_cast<std::uint64_t>(relative) : kVgmHeaderSize;
}

void VgmPut32(std::uint8_t* p, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Both counts are cut to 32 bits, so the caller must keep them within kVgmLargest.
VgmHeaderBytes VgmHeader(std::uint64_t bytes, std::uint64_t samples, std::uint32_t clock, std::uint32_t rate)
{
    // The bytes not named here start as zero, which leaves the loop offset at "none".
    VgmHeaderBytes header{'V', 'g', 'm', ' '};
    VgmPut32(header.data() + kVgmEndOffsetField, static_cast<std::uint32_t>(bytes - 4));
    VgmPut32(header.data() + kVgmVersionField, kVgmVersion);
    VgmPut32(header.data() + kVgmClockField, clock);
    VgmPut32(header.data() + kVgmSamplesField, static_cast<std::uint32_t>(samples));
    VgmPut32(header.data() + kVgmRateField, rate);
    header[kVgmFeedbackField] = static_cast<std::uint8_t>(kVgmFeedback & 0xFF);
    header[kVgmFeedbackField + 1] = static_cast<std::uint8_t>(kVgmFeedback >> 8);
    header[kVgmShiftWidthField] = kVgmShiftWidth;
    VgmPut32(header.data() + kVgmDataOffsetField, kVgmDataOffset);
    return header;
}

void VgmSetLoop(VgmHeaderBytes& header, std::uint64_t at, std::uint64_t samples)
{
    // Counted from the field itself: a loop point at byte 0x40 is stored as 0x40 - 0x1C = 0x24.
    VgmPut32(header.data() + kVgmLoopOffsetField, static_cast<std::uint32_t>(at - kVgmLoopOffsetField));
    VgmPut32(header.data() + kVgmLoopSamplesField, static_cast<std::uint32_t>(samples));
}

std::uint32_t VgmWait(const std::uint8_t* p)
{
    // Reads two bytes past the command, so all three must lie within the data.
    if (p[0] == kVgmWait)
        return static_cast<std::uint32_t>(p[1]) | static_cast<std::uint32_t>(p[2]) << 8;
    if (p[0] == kVgmWaitNtsc)
        return kVgmNtscFrameSamples;
    if (p[0] == kVgmWaitPal)
        return kVgmPalFrameSamples;
    // The low four bits hold the wait less one: 0x70 waits 1 sample, 0x7F waits 16.
    if (p[0] >= 0x70 && p[0] <= 0x7F)
        return (p[0] & 0x0F) + 1u;
    return 0;
}

std::size_t VgmCommandLength(std::uint8_t command)
{
    if (command == kVgmPsgWrite)
        return 2;
    if (command == kVgmWait)
        return 3;
    if (command == kVgmWaitNtsc || command == kVgmWaitPal || command == kVgmEnd || (command >= 0x70 && command <= 0x7F))
        return 1;
    return 0;
}

bool VgmWalk::done() const
{
    if (m_at >= m_size || m_data[m_at] == kVgmEnd)
        return true;
    const std::size_t length = VgmCommandLength(m_data[m_at]);
    // The bounds test above keeps this subtraction from wrapping. A 0x61 with only 2 bytes left
    // needs 3, so the walk stops before its operands are read. Callers must see false here before
    // they use the command or call `next`, which would not move on a length of 0.
    return length == 0 || length > m_size - m_at;
}

} // namespace sonorak
