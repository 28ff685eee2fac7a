/*
 * Replays the log's timed writes on a model of the chip's registers and condenses them into at
 * most one event per channel and frame. Each write updates its channel's running event, and the
 * first write of a later frame sends the pending ones to the callback. The running events outlive
 * the flush, so each new one starts from the attenuation its predecessor left.
 */
#include "vgm_events.h"

#include "chip/sn76489.h"
#include "vgm/vgm_format.h"

#include <array>
#include <string>

namespace sonorak {

std::int64_t FrameOfSample(std::uint64_t sample, int frameRate)
{
    // At 60 Hz a frame is 735 samples: sample 367 gives frame 0, sample 368 frame 1.
    const std::uint64_t perFrame = kVgmSampleRate / static_cast<std::uint64_t>(frameRate);
    return static_cast<std::int64_t>((sample + perFrame / 2) / perFrame);
}

void ForEachVgmEvent(const VgmLog& log, const std::function<void(std::size_t channel, const VgmEvent& event)>& each)
{
    std::array<VgmEvent, 4> state{};
    std::array<bool, 4> pending{};
    std::int64_t current = -1;
    const auto flush = [&] {
        for (std::size_t c = 0; c < state.size(); ++c)
            if (pending[c]) {
                pending[c] = false;
                each(c, state[c]);
            }
    };
    chip::Registers chip;
    bool latched = false;
    ChipWrite write;
    for (VgmWrites writes(log); writes.next(write);) {
        if (!chip::IsLatch(write.byte) && !latched)
            throw VgmFileError("Le fichier VGM écrit un octet de données (" + std::to_string(write.byte) +
                               ") avant d'avoir choisi un registre du SN76489");
        latched = true;
        const std::int64_t frame = FrameOfSample(write.sample, log.frameRate);
        if (frame != current) {
            // Must come before the write is applied, or the finished frame would show the new
            // frame's registers.
            flush();
            current = frame;
        }
        chip.write(write.byte);
        const auto channel = static_cast<std::size_t>(chip::ChannelOf(chip.latched()));
        const bool volume = chip::IsAttenuationRegister(chip.latched());
        VgmEvent& e = state[channel];
        if (!pending[channel]) { // the channel's first write of the frame: its registers as they were
            pending[channel] = true;
            e.frame = static_cast<std::int32_t>(frame);
            e.attenuationBefore = e.attenuation;
            e.attenuationWritten = e.toneLatched = e.controlWritten = false;
        }
        e.attenuation = static_cast<std::uint8_t>(chip.attenuation(static_cast<int>(channel)));
        if (channel < 3)
            e.period = static_cast<std::uint16_t>(chip.period(static_cast<int>(channel)));
        e.control = static_cast<std::uint8_t>(chip.noise());
        e.attenuationWritten |= volume;
        // A data byte alone changes the period without setting this, so a slide can be told from a
        // new note.
        e.toneLatched |= !volume && channel < 3 && chip::IsLatch(write.byte);
        e.controlWritten |= !volume && channel == chip::kNoiseChannel;
    }
    // No later write closes the last frame.
    flush();
}

} // namespace sonorak
