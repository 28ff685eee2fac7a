#include "engine.h"

#include "audio/decoder.h"
#include "audio/audio_render.h"
#include "model/errors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sonorak {

Playable::Playable(CheckedVgm vgm, Timeline timeline_) : stream(std::move(vgm)), timeline(std::move(timeline_)) {}

// One stretch of the rendering with its decoder: its first sample is `base` in the rendering.
struct Engine::Run {
    Decoder decoder;
    std::uint64_t base = 0;
    std::uint64_t done = 0;
};

struct Engine::Playing {
    std::shared_ptr<const Playable> what;
    std::unique_ptr<Run> lead;        // from the start to the end, or to the loop's end
    std::unique_ptr<Run> loop;        // the loop, rewound each time round
    Run* current = nullptr;
    unsigned muted = 0;
};

namespace {

std::int64_t nowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

Engine::Engine() = default;

Engine::~Engine()
{
    stop();
}

void Engine::play(std::shared_ptr<const Playable> what, std::uint64_t start, std::optional<SampleRange> loop)
{
    auto playing = std::make_unique<Playing>();
    const ChipStream& stream = what->stream;
    const std::uint64_t length = stream.samples();
    // A loop always starts from its own registers, so that each round is the same.
    // The channels muted now are muted before a sample is decoded: the chip runs a little ahead
    // of its output, so a later change is heard from its next frame on.
    const unsigned muted = m_muted.load();
    playing->muted = muted;
    const auto open = [&stream, muted](std::uint64_t begin, std::uint64_t end, bool exact = true) {
        auto run = std::make_unique<Run>();
        const std::uint64_t from = exact && begin <= kExactStartSamples ? 0 : begin;
        run->base = from;
        const std::string problem = run->decoder.open(stream.cut(from, end));
        if (!problem.empty())
            throw AudioError(problem);
        run->decoder.setMuted(muted);
        std::int16_t unheard[2 * 1024];
        while (run->done < begin - from) {
            const std::size_t n = run->decoder.decode(unheard, static_cast<std::size_t>(std::min<std::uint64_t>(1024, begin - from - run->done)));
            if (n == 0)
                break;
            run->done += n;
        }
        return run;
    };
    const auto early = [length](std::uint64_t sample) {
        return sample >= length ? length : sample > kOnsetSamples ? sample - kOnsetSamples : 0;
    };
    start = early(start);
    if (loop) {
        loop->begin = early(loop->begin);
        loop->end = early(loop->end);
        loop->begin = std::min(loop->begin, loop->end);
        if (loop->begin == loop->end)
            loop.reset();
    }
    if (loop) {
        // Every round comes from the loop's own decoder, the first one too.
        if (start >= loop->end)
            start = loop->begin;
        playing->loop = open(loop->begin, loop->end, false);
        if (start < loop->begin)
            playing->lead = open(start, loop->begin);
        else if (start > loop->begin)
            playing->lead = open(start, loop->end);
    } else {
        playing->lead = open(start, length);
    }
    playing->current = playing->lead ? playing->lead.get() : playing->loop.get();
    playing->what = what;

    std::unique_ptr<Playing> old;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        old = std::move(m_now);
        m_now = std::move(playing);
        m_last = std::move(what);
        m_position.store(start);
        m_blockFrames.store(0);
        m_pulledAt.store(nowNanoseconds());
        m_firstBlockAt.store(0);
        m_playing.store(true);
    }
}

void Engine::stop()
{
    std::unique_ptr<Playing> old;
    std::lock_guard<std::mutex> hold(m_lock);
    old = std::move(m_now);
    m_playing.store(false);
}

std::shared_ptr<const Playable> Engine::playable() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_last;
}

std::uint64_t Engine::position() const
{
    const std::uint64_t block = m_position.load();
    const std::int64_t since = nowNanoseconds() - m_pulledAt.load();
    const auto frames = static_cast<std::uint64_t>(std::max<std::int64_t>(since, 0) * kVgmSampleRate / 1000000000);
    return block + std::min<std::uint64_t>(frames, m_blockFrames.load());
}

std::array<float, chip::kChannels> Engine::levels() const
{
    std::array<float, chip::kChannels> levels{};
    if (!playing())
        return levels;
    const std::shared_ptr<const Playable> what = playable();
    if (!what)
        return levels;
    const std::uint64_t at = position();
    const unsigned muted = m_muted.load();
    for (int c = 0; c < chip::kChannels; ++c) {
        if (muted & (1u << c))
            continue;
        const int attenuation = what->stream.attenuationAt(c, at);
        levels[static_cast<std::size_t>(c)] = attenuation >= 15 ? 0.0f : std::pow(10.0f, -0.1f * attenuation);
    }
    return levels;
}

void Engine::pull(std::int16_t* out, std::size_t frames)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_pulledAt.store(nowNanoseconds());
    m_blockFrames.store(static_cast<std::uint32_t>(frames));
    Playing* now = m_now.get();
    if (!now) {
        std::memset(out, 0, frames * 2 * sizeof *out);
        return;
    }
    m_position.store(now->current->base + now->current->done);
    if (m_firstBlockAt.load() == 0)
        m_firstBlockAt.store(m_pulledAt.load());
    const unsigned muted = m_muted.load();
    if (muted != now->muted) {
        now->muted = muted;
        for (Run* run : {now->lead.get(), now->loop.get()})
            if (run)
                run->decoder.setMuted(muted);
    }
    while (frames > 0) {
        Run& run = *now->current;
        const std::size_t n = run.decoder.decode(out, frames);
        run.done += n;
        out += 2 * n;
        frames -= n;
        if (n > 0)
            continue;
        if (now->loop) {
            now->current = now->loop.get();
            now->loop->decoder.rewind();
            now->loop->done = 0;
            if (now->loop->decoder.totalFrames() > 0)
                continue;
        }
        // The end: silence, and what played goes when the window next stops or plays.
        std::memset(out, 0, frames * 2 * sizeof *out);
        m_playing.store(false);
        return;
    }
    // The last frame is out: the end is known now, not at the next block.
    if (!now->loop && now->current->done >= now->current->decoder.totalFrames())
        m_playing.store(false);
}

} // namespace sonorak
