#pragma once
// The notes a VGM log plays on the SN76489, channel by channel, in frames: where a sound
// starts (a rise from silence, a new period, a re-attack), how long it lasts, and the
// attenuation sweep or glissando of the editor's instruments that it follows.
#include "chip/sn76489.h"
#include "model/instrument.h"
#include "vgm_events.h"
#include "model/tone_table.h"
#include "vgm/vgm_reader.h"

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace sonorak {

// The attenuation from a frame on: a curve is a list of these, by frame. Eight bytes: a long
// envelope is held whole while it is fitted, a step for each frame it changes.
struct AttenuationStep {
    AttenuationStep(std::int64_t at, int value) : frame(static_cast<std::int32_t>(at)), attenuation(value) {}
    std::int32_t frame; // a stream of 2^32 - 1 samples has fewer than 2^23 frames
    int attenuation;
};

// The attenuation a curve holds at `frame`: silence before its first step.
int AttenuationAt(const std::vector<AttenuationStep>& curve, std::int64_t frame);

// The same read along a curve at frames that never go back, each step passed once: a long
// envelope is read in a time linear in its steps.
class AttenuationCursor {
public:
    explicit AttenuationCursor(const std::vector<AttenuationStep>& curve) : m_curve(curve) {}
    int at(std::int64_t frame)
    {
        while (m_next < m_curve.size() && m_curve[m_next].frame <= frame)
            ++m_next;
        return m_next > 0 ? m_curve[m_next - 1].attenuation : chip::kSilent;
    }

private:
    const std::vector<AttenuationStep>& m_curve;
    std::size_t m_next = 0;
};

// The nearest notes of the tone table to the periods of one import, each worked out once: a
// file plays the same few periods again and again.
class NearestTones {
public:
    const NearestNote& of(int period);

private:
    static constexpr int kKept = 8192; // past the longest period at the console's clock: 1024 at 500 kHz
    std::vector<NearestNote> m_notes;
    std::vector<bool> m_known;
    NearestNote m_other;
};

struct VgmNote {
    std::int64_t start = 0; // frames from the stream's start
    std::int64_t end = 0;   // the frame after its last
    int period = 0;         // the tone period at its start, at the console's clock
    int control = 0;        // noise: bit 2 white, bits 1-0 the rate
    int voice3Period = 0;   // noise at the rate of tone 3: that period at its start, console clock
    bool voice3Sounds = false; // ... and whether tone 3 is heard then
    int volume = 0;         // the attenuation the note line holds
    // The instrument whose sweep it follows; nullptr when none does and `curve` is to be
    // written line by line.
    const Instrument* instrument = nullptr;
    bool approximate = false; // the nearest sweep, not an exact one
    bool split = false;       // starts where the sound before it jumps off its sweep
    std::vector<AttenuationStep> curve; // only for a note no instrument fits
};

struct VgmChannels {
    std::int64_t frames = 0;         // the stream's length in frames
    std::int64_t firstHeard = 0;     // the first frame a channel is heard; `frames` when none is before the end
    std::array<bool, 4> refreshed{}; // a driver that writes its registers every frame
};

// What the log's channels are before their notes are looked for: its length, when it is first
// heard (it plays a note if that is before its end), and which channels a driver writes every
// frame. Throws VgmFileError when a data byte comes before any latch byte
// (it names no register).
VgmChannels ReadVgmChannels(const VgmLog& log);

// Finds every channel's notes from the log's writes, as they come, and gives each to `take`
// with its channel (tone 1..3, noise) as soon as it ends: each channel's by start. Nothing is
// kept of a note once taken, so two passes cost the time of two but the memory of none.
void CollectVgmNotes(const VgmLog& log, const VgmChannels& channels,
                     const std::function<void(std::size_t channel, VgmNote&& note)>& take);

// The tone period at the console's clock of `period` on a chip clocked at `clock`: the same
// pitch. Period 0 plays as 1024.
int ConsolePeriod(int period, std::uint32_t clock);

} // namespace sonorak
