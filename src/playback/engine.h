#pragma once
// The editor's audio engine: a rendering held in memory, decoded on the project's SN76489 block by
// block as the audio output asks for it, with the position being played, the channels muted,
// a stretch that loops and each channel's level. The output (SDL2, or the tests' own loop) calls
// pull() from its own thread; everything else is called from the window's thread.
#include "chip_stream.h"
#include "vgm/timeline.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

class Decoder;

namespace sonorak {

// The chip's synthesis draws each step of its output band-limited, spread over 8 samples on
// both sides of the write, and runs 16 samples ahead of its output: a stretch that begins or
// ends on a write starts this much earlier, so that the sound around each write is whole and a
// loop's rounds are alike.
inline constexpr std::uint64_t kOnsetSamples = 16;

// A start this close to the rendering's beginning decodes from the beginning, unheard, so that
// the samples are those of the whole rendering to the last bit; a later start begins with the
// chip's registers set as they stand there, and differs only in the phase of the tones.
inline constexpr std::uint64_t kExactStartSamples = kVgmSampleRate; // one second

// A rendering ready to play: its stream and where each voice's lines fall on it.
struct Playable {
    Playable(CheckedVgm vgm, Timeline timeline);
    ChipStream stream;
    Timeline timeline;
};

// A stretch of a rendering, in samples: [begin, end).
struct SampleRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Plays `what` from sample `start` to its end, or, with `loop`, on into `loop` and round it
    // until stopped (playing starts inside the loop when `start` is before its end). Every
    // boundary but the rendering's start and end moves kOnsetSamples earlier. Whatever
    // played stops. The decoders are made here, so the audio thread only decodes.
    // Throws AudioError when the stream is refused.
    void play(std::shared_ptr<const Playable> what, std::uint64_t start,
              std::optional<SampleRange> loop = std::nullopt);
    void stop();
    // True from play() until stop() or the end of what plays (never, while looping).
    bool playing() const { return m_playing.load(); }
    // What plays, or played last; nullptr before the first play().
    std::shared_ptr<const Playable> playable() const;

    // The sample of the rendering that the output is playing: the first of the last block
    // handed to it, plus the time since, within that block.
    std::uint64_t position() const;
    // The first sample of the last block handed out, without the time since.
    std::uint64_t blockPosition() const { return m_position.load(); }

    // Silences the channels whose bit is set (bit 0 voice 1 .. bit 3 noise), from the next block.
    void setMuted(unsigned mask) { m_muted.store(mask); }
    unsigned muted() const { return m_muted.load(); }
    // The level of each channel at position(), 0 (silent or muted) to 1 (attenuation 0), from
    // the chip's attenuation there (2 dB a step). All 0 when nothing plays.
    std::array<float, chip::kChannels> levels() const;

    // The steady clock's time (nanoseconds since its epoch) at which the first block of the last
    // play() was handed to the output; 0 until it is.
    std::int64_t firstBlockTime() const { return m_firstBlockAt.load(); }

    // Fills `frames` stereo frames into `out` (two samples a frame): the next block of what plays,
    // silence past its end or when nothing plays. Called by the output on its own thread.
    void pull(std::int16_t* out, std::size_t frames);

private:
    struct Run;
    struct Playing;

    mutable std::mutex m_lock; // guards m_now against the audio thread
    std::unique_ptr<Playing> m_now;
    std::shared_ptr<const Playable> m_last;
    std::atomic<bool> m_playing{false};
    std::atomic<std::uint64_t> m_position{0};
    std::atomic<std::int64_t> m_pulledAt{0}; // steady clock, nanoseconds
    std::atomic<std::uint32_t> m_blockFrames{0};
    std::atomic<std::int64_t> m_firstBlockAt{0};
    std::atomic<unsigned> m_muted{0};
};

} // namespace sonorak
