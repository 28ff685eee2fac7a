#pragma once
// What a VGM log does to the SN76489's channels, frame by frame: the registers each frame's
// writes leave in a channel, walked from the log's writes and kept nowhere.
#include "chip/sn76489.h"
#include "vgm/vgm_reader.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace sonorak {

// The frame of a sample: the nearest frame of 1/rate s, so a write a few samples early or late
// still falls on its frame and remainders never add up.
std::int64_t FrameOfSample(std::uint64_t sample, int frameRate);

// What one frame's writes did to one channel: the registers once they are done.
struct VgmEvent {
    std::int32_t frame = 0;     // a stream of 2^32 - 1 samples has fewer than 2^23 frames
    std::uint16_t period = 0;   // as written, at the file's clock
    std::uint8_t attenuation = chip::kSilent;
    std::uint8_t attenuationBefore = chip::kSilent;
    std::uint8_t control = 0;   // noise
    bool attenuationWritten = false;
    bool toneLatched = false;    // a latch byte of the tone register: a note's first write
    bool controlWritten = false; // restarts the noise
};

// Walks the log's writes and gives `each(channel, event)` every channel's events (tone 1..3,
// noise) in frame order, the channels of one frame in order (tone 3 before the noise, which may
// follow it), each once its frame is over. Throws VgmFileError when a data byte comes before any
// latch byte (it names no register).
void ForEachVgmEvent(const VgmLog& log, const std::function<void(std::size_t channel, const VgmEvent& event)>& each);

} // namespace sonorak
