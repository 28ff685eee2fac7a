#include "vgm_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kHeaderSize = 0x40;

std::uint32_t read32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void put32(std::uint8_t* p, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::string hex(std::uint64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

std::uint32_t VgmWait(const std::uint8_t* p)
{
    if (p[0] == 0x61)
        return static_cast<std::uint32_t>(p[1]) | static_cast<std::uint32_t>(p[2]) << 8;
    if (p[0] == 0x62)
        return 735;
    if (p[0] == 0x63)
        return 882;
    if (p[0] >= 0x70 && p[0] <= 0x7F)
        return (p[0] & 0x0F) + 1u;
    return 0;
}

std::size_t VgmCommandLength(std::uint8_t command)
{
    if (command == 0x50)
        return 2;
    if (command == 0x61)
        return 3;
    if (command == 0x62 || command == 0x63 || command == 0x66 || (command >= 0x70 && command <= 0x7F))
        return 1;
    return 0;
}

std::string CheckVgm(const std::uint8_t* data, std::size_t size, CheckedVgm& out)
{
    if (size < kHeaderSize || std::memcmp(data, "Vgm ", 4) != 0)
        return "ce n'est pas un fichier VGM";
    const std::uint32_t version = read32(data + 0x08);
    if (version < 0x100 || version > 0x171)
        return "version VGM " + hex(version) + " non prise en charge (de 0x100 à 0x171)";
    // A file cut short plays what it holds: the stream ends with the file.
    const std::uint64_t declaredEnd = static_cast<std::uint64_t>(read32(data + 0x04)) + 4;
    if (declaredEnd < kHeaderSize)
        return "la fin des données (" + hex(declaredEnd) + ") tombe dans l'en-tête";
    const std::uint64_t end = std::min<std::uint64_t>(declaredEnd, size);
    const std::uint32_t clock = read32(data + 0x0C);
    if (clock < kLowestClock || clock > kHighestClock)
        return "horloge du SN76489 hors limites : " + std::to_string(clock) + " Hz (de " +
               std::to_string(kLowestClock) + " à " + std::to_string(kHighestClock) + ")";
    const std::uint32_t relative = read32(data + 0x34);
    const std::uint64_t start = version >= 0x150 && relative != 0 ? 0x34 + static_cast<std::uint64_t>(relative) : kHeaderSize;
    if (start < kHeaderSize || start > end)
        return "le début des données (" + hex(start) + ") est hors du fichier";

    std::uint64_t samples = 0;
    std::size_t at = static_cast<std::size_t>(start);
    while (at < end && data[at] != 0x66) {
        const std::size_t length = VgmCommandLength(data[at]);
        if (length == 0)
            return "commande " + hex(data[at]) + " non prise en charge à l'octet " + hex(at) +
                   " (seules les écritures du SN76489 et les attentes sont lues)";
        if (end - at < length)
            return "commande " + hex(data[at]) + " coupée par la fin des données à l'octet " + hex(at);
        samples += VgmWait(data + at);
        at += length;
    }

    if (at - start > 0xFFFFFFFFu - kHeaderSize - 1)
        return "flux trop long pour un fichier VGM";
    out.clock = clock;
    out.samples = samples;
    out.file.assign(kHeaderSize, 0);
    std::memcpy(out.file.data(), "Vgm ", 4);
    out.file.insert(out.file.end(), data + start, data + at);
    out.file.push_back(0x66);
    put32(out.file.data() + 0x04, static_cast<std::uint32_t>(out.file.size() - 4));
    put32(out.file.data() + 0x08, 0x150);
    put32(out.file.data() + 0x0C, clock);
    put32(out.file.data() + 0x18, static_cast<std::uint32_t>(samples > 0xFFFFFFFFu ? 0xFFFFFFFFu : samples));
    out.file[0x28] = 0x03; // noise feedback and shift width of the SN76489
    out.file[0x2A] = 15;
    put32(out.file.data() + 0x34, 0x0C);
    return {};
}
