/*
 * Walks a VGM command stream from its first command, adding up waits to know the sample at which
 * each chip write lands. The constructor makes one such pass and keeps each channel's volume
 * changes in time order, so a level query is a binary search. Cutting makes a fresh pass each
 * time: writes up to the start are folded into a register image, which is written out ahead of the
 * remaining commands, and the result goes through CheckVgm again.
 */
#include "chip_stream.h"

#include "audio/audio_render.h"
#include "model/errors.h"

#include <algorithm>
#include <cstring>

namespace sonorak {
namespace {

constexpr std::size_t kStreamStart = kVgmHeaderSize; // CheckVgm rebuilds every stream to start here

// The eight registers of the SN76489, by the register number of a latch byte (bits 6-4):
// tone 0, volume 0, tone 1, volume 1, tone 2, volume 2, noise, volume 3. A latch byte sets the
// low four bits of a register; a data byte sets the high six bits of the tone register latched
// last, or the whole of a volume or noise register.
struct Registers {
    std::array<std::uint16_t, 8> value{};
    // A register never written stays out of the restored writes, so the chip's own starting value
    // holds there.
    std::array<bool, 8> written{};
    int latched = -1;

    void write(std::uint8_t byte)
    {
        if (byte & 0x80) {
            latched = (byte >> 4) & 7;
            const bool tone = latched < 6 && latched % 2 == 0;
            std::uint16_t& r = value[static_cast<std::size_t>(latched)];
            r = tone ? static_cast<std::uint16_t>((r & 0x3F0) | (byte & 0x0F)) : static_cast<std::uint16_t>(byte & 0x0F);
            written[static_cast<std::size_t>(latched)] = true;
            return;
        }
        if (latched < 0)
            return;
        std::uint16_t& r = value[static_cast<std::size_t>(latched)];
        const bool tone = latched < 6 && latched % 2 == 0;
        r = tone ? static_cast<std::uint16_t>((r & 0x0F) | ((byte & 0x3F) << 4)) : static_cast<std::uint16_t>(byte & 0x0F);
    }

    // The writes that bring a fresh chip to this state, the latched register last.
    void restore(std::vector<std::uint8_t>& out) const
    {
        const auto put = [&out](std::uint8_t byte) {
            out.push_back(kVgmPsgWrite);
            out.push_back(byte);
        };
        for (int r = 0; r < 8; ++r) {
            if (!written[static_cast<std::size_t>(r)] || r == latched)
                continue;
            restoreOne(r, put);
        }
        if (latched >= 0 && written[static_cast<std::size_t>(latched)])
            restoreOne(latched, put);
    }

    template <typename Put>
    void restoreOne(int r, const Put& put) const
    {
        const std::uint16_t v = value[static_cast<std::size_t>(r)];
        // A tone register needs two bytes: tone 0 at 0x1AC gives 0x8C, then 0x1A.
        put(static_cast<std::uint8_t>(0x80 | r << 4 | (v & 0x0F)));
        if (r < 6 && r % 2 == 0)
            put(static_cast<std::uint8_t>((v >> 4) & 0x3F));
    }
};

// One wait command holds at most 65535 samples, low byte first, so 70000 becomes 65535 and 4465.
// Zero samples write nothing.
void putWait(std::vector<std::uint8_t>& out, std::uint64_t samples)
{
    while (samples > 0) {
        const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(samples, 0xFFFF));
        out.push_back(kVgmWait);
        out.push_back(static_cast<std::uint8_t>(n & 0xFF));
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        samples -= n;
    }
}

} // namespace

ChipStream::ChipStream(CheckedVgm vgm) : m_vgm(std::move(vgm))
{
    const std::vector<std::uint8_t>& file = m_vgm.file;
    std::uint64_t sample = 0;
    int latched = -1;
    for (std::size_t at = kStreamStart; at < file.size() && file[at] != kVgmEnd; at += VgmCommandLength(file[at])) {
        sample += VgmWait(&file[at]);
        if (file[at] != kVgmPsgWrite)
            continue;
        const std::uint8_t byte = file[at + 1];
        if (byte & 0x80)
            latched = (byte >> 4) & 7;
        // Data bytes count too, since they can change a latched volume. Before any latch, -1 % 2
        // is -1, so the byte is ignored.
        if (latched % 2 == 1) // a volume register: channel latched / 2
            m_attenuation[static_cast<std::size_t>(latched / 2)].emplace_back(sample, static_cast<std::uint8_t>(byte & 0x0F));
    }
}

int ChipStream::attenuationAt(int channel, std::uint64_t sample) const
{
    const auto& changes = m_attenuation[static_cast<std::size_t>(channel)];
    // Finds the first change strictly after `sample`; the one before it is in force. With changes
    // (100, 4) and (100, 2), sample 99 gives 15 and sample 100 gives 2.
    const auto after = std::upper_bound(changes.begin(), changes.end(), sample,
                                        [](std::uint64_t s, const auto& change) { return s < change.first; });
    return after == changes.begin() ? 15 : std::prev(after)->second;
}

CheckedVgm ChipStream::cut(std::uint64_t begin, std::uint64_t end) const
{
    end = std::min(end, samples());
    if (begin == 0 && end == samples())
        return m_vgm;
    // Clamped after `end`, so that the unsigned subtractions below cannot wrap.
    begin = std::min(begin, end);
    const std::vector<std::uint8_t>& file = m_vgm.file;
    std::vector<std::uint8_t> out(file.begin(), file.begin() + kStreamStart);
    Registers registers;
    bool started = false;
    std::uint64_t sample = 0;
    std::size_t at = kStreamStart;
    // Writes at `begin` belong to the state even when the stretch is empty.
    for (; at < file.size() && file[at] != kVgmEnd && (sample < end || (!started && sample <= begin));
         at += VgmCommandLength(file[at])) {
        const std::uint32_t wait = VgmWait(&file[at]);
        if (!started) {
            if (file[at] == kVgmPsgWrite)
                registers.write(file[at + 1]);
            // Commands that finish by `begin` only move the clock. The first wait to pass it opens
            // the output.
            if (wait == 0 || sample + wait <= begin) {
                sample += wait;
                continue;
            }
            registers.restore(out);
            started = true;
            // Only the part of this wait inside the stretch is kept: at sample 900, a wait of 300
            // cut to 1000..1100 leaves 100.
            putWait(out, std::min<std::uint64_t>(sample + wait, end) - begin);
            sample += wait;
            continue;
        }
        if (wait == 0) {
            out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                       file.begin() + static_cast<std::ptrdiff_t>(at + 2));
        } else {
            putWait(out, std::min<std::uint64_t>(sample + wait, end) - sample);
            sample += wait;
        }
    }
    // No wait passed `begin`, as when it is the stream's end: the result holds registers and no
    // time.
    if (!started)
        registers.restore(out);
    out.push_back(kVgmEnd);
    // The copied header still gives the old length; this field holds the file size less 4,
    // little-endian.
    const auto size = static_cast<std::uint32_t>(out.size() - 4);
    for (int i = 0; i < 4; ++i)
        out[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
    CheckedVgm checked;
    const std::string problem = CheckVgm(out.data(), out.size(), checked);
    if (!problem.empty())
        throw AudioError(problem);
    return checked;
}

} // namespace sonorak
