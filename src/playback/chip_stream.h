#pragma once
// A checked VGM stream held in memory with what the SN76489 does along it: the attenuation of
// each channel at any sample, and the stream cut to any stretch with the chip's registers set as
// they stand where the stretch begins.
#include "audio/vgm_check.h"
#include "chip/sn76489.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace sonorak {

class ChipStream {
public:
    // Indexes `vgm`, a stream CheckVgm accepted.
    explicit ChipStream(CheckedVgm vgm);

    const CheckedVgm& whole() const { return m_vgm; }
    std::uint64_t samples() const { return m_vgm.samples; }

    // The attenuation (0 loudest .. 15 silent) of `channel` once the writes at `sample` took
    // effect; 15, the chip as the decoder starts it, before the channel's first write.
    int attenuationAt(int channel, std::uint64_t sample) const;

    // A checked stream that sounds as this one from `begin` to `end` (clamped to the stream):
    // it opens with writes that set every register written before `begin` (and at it) to its
    // value there, then goes on with the stream's own writes and waits. From 0 to the end it is
    // the whole stream itself.
    CheckedVgm cut(std::uint64_t begin, std::uint64_t end) const;

private:
    CheckedVgm m_vgm;
    // Each channel's attenuation changes: the sample and the new value.
    std::array<std::vector<std::pair<std::uint64_t, std::uint8_t>>, chip::kChannels> m_attenuation;
};

} // namespace sonorak
