#include "vgm_check.h"

#include <algorithm>
#include <cstring>

using namespace sonorak;

std::string CheckVgmStream(const VgmReader& read, CheckedVgm& out)
{
    // The stream is read in blocks and checked as it comes: only the clean copy is kept, and a
    // refused command ends the reading at once.
    std::vector<std::uint8_t> block(std::size_t{1} << 16);
    std::size_t have = 0; // bytes of `block` not yet used
    std::size_t used = 0; // where they start
    std::uint64_t offset = 0; // the file offset of block[used]
    bool ended = false;
    // Makes at least `wanted` bytes available at block[used]; false when the file ends first.
    const auto fill = [&](std::size_t wanted) {
        if (have >= wanted)
            return true;
        std::memmove(block.data(), block.data() + used, have);
        used = 0;
        while (have < wanted && !ended) {
            const std::size_t n = read(block.data() + have, block.size() - have);
            ended = n == 0;
            have += n;
        }
        return have >= wanted;
    };
    const auto skip = [&](std::size_t n) {
        used += n;
        have -= n;
        offset += n;
    };

    if (!fill(kVgmHeaderSize) || std::memcmp(block.data(), "Vgm ", 4) != 0)
        return "ce n'est pas un fichier VGM";
    std::uint8_t header[kVgmHeaderSize];
    std::memcpy(header, block.data(), kVgmHeaderSize);
    const std::uint32_t version = VgmRead32(header + kVgmVersionField);
    if (version < kOldestVgmVersion || version > kNewestVgmVersion)
        return "version VGM " + VgmHex(version) + " non prise en charge (de 0x100 à 0x171)";
    // A file cut short plays what it holds: the stream ends with the file.
    const std::uint64_t end = static_cast<std::uint64_t>(VgmRead32(header + kVgmEndOffsetField)) + 4;
    if (end < kVgmHeaderSize)
        return "la fin des données (" + VgmHex(end) + ") tombe dans l'en-tête";
    const std::uint32_t clock = VgmRead32(header + kVgmClockField);
    if (clock < kLowestClock || clock > kHighestClock)
        return "horloge du SN76489 hors limites : " + std::to_string(clock) + " Hz (de " +
               std::to_string(kLowestClock) + " à " + std::to_string(kHighestClock) + ")";
    const std::uint64_t start = VgmDataStart(version, VgmRead32(header + kVgmDataOffsetField));
    const auto outside = [&] { return "le début des données (" + VgmHex(start) + ") est hors du fichier"; };
    if (start < kVgmHeaderSize || start > end)
        return outside();
    while (offset < start) {
        if (!fill(1))
            return outside();
        skip(static_cast<std::size_t>(std::min<std::uint64_t>(have, start - offset)));
    }

    out.file.assign(kVgmHeaderSize, 0);
    std::uint64_t samples = 0;
    while (offset < end && fill(1) && block[used] != kVgmEnd) {
        const std::uint8_t command = block[used];
        const std::size_t length = VgmCommandLength(command);
        if (length == 0)
            return "commande " + VgmHex(command) + " non prise en charge à l'octet " + VgmHex(offset) +
                   " (seules les écritures du SN76489 et les attentes sont lues)";
        if (end - offset < length || !fill(length))
            return "commande " + VgmHex(command) + " coupée par la fin des données à l'octet " + VgmHex(offset);
        if (offset - start + length > kVgmLargest - kVgmHeaderSize - 1)
            return "flux trop long pour un fichier VGM";
        samples += VgmWait(block.data() + used);
        out.file.insert(out.file.end(), block.data() + used, block.data() + used + length);
        skip(length);
    }

    out.clock = clock;
    out.samples = samples;
    out.file.push_back(kVgmEnd);
    out.file.shrink_to_fit();
    // The rate of the recording is not known: 0 says so.
    const VgmHeaderBytes clean = VgmHeader(out.file.size(), std::min<std::uint64_t>(samples, kVgmLargest), clock, 0);
    std::memcpy(out.file.data(), clean.data(), clean.size());
    return {};
}

std::string CheckVgm(const std::uint8_t* data, std::size_t size, CheckedVgm& out)
{
    std::size_t at = 0;
    return CheckVgmStream(
        [&](std::uint8_t* into, std::size_t wanted) {
            const std::size_t n = std::min(wanted, size - at);
            std::memcpy(into, data + at, n);
            // Once at reaches size, the next call copies nothing and returns 0, which signals the
            // end.
            at += n;
            return n;
        },
        out);
}
