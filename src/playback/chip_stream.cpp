/*
 * Indexes a checked VGM stream by walking its commands once, then answers attenuation lookups by
 * binary search and makes cuts by walking the commands again. Both walks feed the writes to a
 * register model, since a byte's meaning can depend on the register latched before it. A cut
 * absorbs the writes up to its beginning into that model, emits the resulting state, then copies
 * what follows.
 */
#include "chip_stream.h"

#include "audio/audio_render.h"
#include "model/errors.h"

#include <algorithm>
#include <cstring>

namespace sonorak {
namespace {

constexpr std::size_t kStreamStart = kVgmHeaderSize; // CheckVgm rebuilds every stream to start here

// A wait command holds 16 bits, low byte first, so 100000 samples become waits of 65535 and 34465.
// Zero adds nothing.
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
    chip::Registers registers;
    for (VgmWalk walk(file.data(), file.size(), kStreamStart); !walk.done(); walk.next()) {
        sample += walk.wait();
        if (!walk.isWrite())
            continue;
        registers.write(walk.written());
        if (const int reg = registers.latched(); chip::IsAttenuationRegister(reg))
            m_attenuation[static_cast<std::size_t>(chip::ChannelOf(reg))].emplace_back(
                sample, static_cast<std::uint8_t>(registers.attenuation(chip::ChannelOf(reg))));
    }
}

int ChipStream::attenuationAt(int channel, std::uint64_t sample) const
{
    const auto& changes = m_attenuation[static_cast<std::size_t>(channel)];
    // Changes at one sample stay in stream order, so the last one wins: with 2 then 4 written at
    // 735, sample 735 gives 4.
    const auto after = std::upper_bound(changes.begin(), changes.end(), sample,
                                        [](std::uint64_t s, const auto& change) { return s < change.first; });
    return after == changes.begin() ? 15 : std::prev(after)->second;
}

CheckedVgm ChipStream::cut(std::uint64_t begin, std::uint64_t end) const
{
    end = std::min(end, samples());
    if (begin == 0 && end == samples())
        return m_vgm;
    // A beginning past the end gives an empty stretch; unclamped, the unsigned subtractions below
    // would wrap.
    begin = std::min(begin, end);
    const std::vector<std::uint8_t>& file = m_vgm.file;
    std::vector<std::uint8_t> out(file.begin(), file.begin() + kStreamStart);
    chip::Registers registers;
    const auto restore = [&] {
        std::vector<std::uint8_t> bytes;
        registers.restore(bytes);
        for (const std::uint8_t byte : bytes)
            out.insert(out.end(), {kVgmPsgWrite, byte});
    };
    bool started = false;
    std::uint64_t sample = 0;
    VgmWalk walk(file.data(), file.size(), kStreamStart);
    // Writes at `begin` belong to the state even when the stretch is empty.
    for (; !walk.done() && (sample < end || (!started && sample <= begin)); walk.next()) {
        const std::uint32_t wait = walk.wait();
        if (!started) {
            if (walk.isWrite())
                registers.write(walk.written());
            if (wait == 0 || sample + wait <= begin) {
                sample += wait;
                continue;
            }
            // This wait crosses `begin`, so only its remainder is kept: with `begin` at 1000, a
            // wait of 735 from sample 735 leaves 470.
            restore();
            started = true;
            putWait(out, std::min<std::uint64_t>(sample + wait, end) - begin);
            sample += wait;
            continue;
        }
        if (wait == 0) {
            out.insert(out.end(), walk.command(), walk.command() + 2);
        } else {
            putWait(out, std::min<std::uint64_t>(sample + wait, end) - sample);
            sample += wait;
        }
    }
    // No wait crossed `begin`, as at the stream's end: the cut is the register state alone.
    if (!started)
        restore();
    out.push_back(kVgmEnd);
    // The VGM end offset counts from its own field at byte 4.
    VgmPut32(out.data() + kVgmEndOffsetField, static_cast<std::uint32_t>(out.size() - 4));
    CheckedVgm checked;
    const std::string problem = CheckVgm(out.data(), out.size(), checked);
    if (!problem.empty())
        throw AudioError(problem);
    return checked;
}

} // namespace sonorak
