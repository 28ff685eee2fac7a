#include "sn76489_synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace sonorak::chip {
namespace {

// The band-limited step: a Kaiser-windowed sinc cut at 0.45 of the output rate, kTaps samples
// wide, integrated, at kPhases fractions of a sample. Each phase's taps add up to exactly kUnit,
// so a step always moves the output by its whole delta and the integral never drifts.
constexpr int kHalf = 8;
constexpr int kTaps = 2 * kHalf;
constexpr int kPhases = 256;
// 13 bits: a channel's step at its full swing, 15,000 x 8,192 in the largest tap, and the steps
// of four channels overlapping in a sample (each channel's alternate in sign) stay far within
// 32 bits.
constexpr int kUnitBits = 13;
constexpr std::int32_t kUnit = std::int32_t{1} << kUnitBits;
constexpr double kCutoff = 0.45;
constexpr double kBeta = 6.0;

static_assert(kHalf <= static_cast<int>(Synth::kLookahead));

double besselI0(double x)
{
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

} // namespace

struct Synth::Kernel {
    // taps[p][i] is added at sample n - kHalf + 1 + i for a step at n + p / kPhases.
    std::array<std::array<std::int32_t, kTaps>, kPhases> taps{};

    Kernel()
    {
        // The step's integral S(x), from -kHalf to x, on a grid of kPhases points a sample, by
        // Simpson's rule over each interval.
        constexpr int points = 2 * kHalf * kPhases;
        const auto impulse = [](double t) {
            if (std::abs(t) >= kHalf)
                return 0.0;
            const double x = 2 * kCutoff * t;
            const double sinc = x == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
            const double r = t / kHalf;
            return 2 * kCutoff * sinc * besselI0(kBeta * std::sqrt(1 - r * r)) / besselI0(kBeta);
        };
        std::vector<double> integral(points + 1, 0.0);
        const double h = 1.0 / kPhases;
        for (int q = 0; q < points; ++q) {
            const double a = -kHalf + q * h;
            integral[static_cast<std::size_t>(q) + 1] =
                integral[static_cast<std::size_t>(q)] + h / 6 * (impulse(a) + 4 * impulse(a + h / 2) + impulse(a + h));
        }
        const double whole = integral[points];
        // S at x = m - p / kPhases, x from -kHalf to kHalf.
        const auto S = [&](int m, int p) {
            const int q = (m + kHalf) * kPhases - p;
            if (q <= 0)
                return std::int64_t{0};
            if (q >= points)
                return std::int64_t{kUnit};
            return static_cast<std::int64_t>(std::llround(integral[static_cast<std::size_t>(q)] / whole * kUnit));
        };
        for (int p = 0; p < kPhases; ++p) {
            std::int64_t sum = 0;
            for (int i = 0; i < kTaps; ++i) {
                const int m = i - kHalf + 1;
                const std::int64_t tap = i == kTaps - 1 ? kUnit - sum : S(m, p) - S(m - 1, p);
                taps[static_cast<std::size_t>(p)][static_cast<std::size_t>(i)] = static_cast<std::int32_t>(tap);
                sum += tap;
            }
        }
    }
};

namespace {

const Synth::Kernel& kernel()
{
    static const Synth::Kernel k;
    return k;
}

// 2 dB a step: the level of attenuation a is kFullLevel x 10^(-a/10).
const std::array<int, 16>& levels()
{
    static const std::array<int, 16> table = [] {
        std::array<int, 16> t{};
        for (int a = 0; a < 15; ++a)
            t[static_cast<std::size_t>(a)] = static_cast<int>(std::lround(Synth::kFullLevel * std::pow(10.0, -a / 10.0)));
        return t;
    }();
    return table;
}

constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

} // namespace

int Synth::Level(int attenuation)
{
    return levels()[static_cast<std::size_t>(attenuation & 15)];
}

Synth::Synth(std::uint32_t clock, std::uint32_t rate)
    : m_kernel(&kernel()), m_clock(clock), m_rate(rate),
      // A tone of period N sounds at clock / (32 N): at or above half the rate when N is this or less.
      m_silentPeriod(static_cast<int>(clock / (16 * static_cast<std::uint64_t>(rate))))
{
    reset();
}

void Synth::reset()
{
    m_registers = Registers();
    m_channel = {};
    for (int c = 0; c < kToneChannels; ++c)
        m_channel[static_cast<std::size_t>(c)].next = 1; // period 0 runs out at the first step
    m_channel[kNoiseChannel].next = 32;
    m_shifter = 0x4000;
    m_now = m_step = m_read = 0;
    m_sum = 0;
    std::fill(m_deltas.begin(), m_deltas.end(), 0);
    setMuted(m_muted);
}

int Synth::tonePeriod(int channel) const
{
    return std::max(m_registers.period(channel), 1);
}

void Synth::write(std::uint8_t byte)
{
    const std::uint64_t at = m_now * m_clock;
    runTo((at + 16 * m_rate - 1) / (16 * m_rate));
    m_registers.write(byte);
    const int reg = m_registers.latched();
    const int channel = ChannelOf(reg);
    if (channel == kNoiseChannel && !IsAttenuationRegister(reg)) {
        // A write of the noise control starts its register again.
        m_shifter = 0x4000;
        Channel& noise = m_channel[kNoiseChannel];
        if (noise.high) {
            noise.high = false;
            addStep(at, -2 * noise.level);
        }
        if (noiseRate() == 3)
            noise.next = kNever;
        else if (noise.next == kNever)
            noise.next = m_step + (std::uint64_t{32} << noiseRate());
    }
    updateLevel(channel, at);
}

void Synth::run(std::uint64_t samples)
{
    m_now += samples;
    const std::uint64_t at = m_now * m_clock;
    runTo((at + 16 * m_rate - 1) / (16 * m_rate));
}

std::uint64_t Synth::readable() const
{
    return m_now > m_read + kLookahead ? m_now - kLookahead - m_read : 0;
}

void Synth::read(std::int16_t* out, std::size_t frames)
{
    std::int32_t sum = m_sum;
    while (frames > 0) {
        // In runs that do not wrap round the ring: the sums first, a chain of additions, then
        // their samples, which the compiler does several at a time.
        const std::size_t at = static_cast<std::size_t>(m_read & m_mask);
        const std::size_t n = std::min(frames, m_deltas.size() - at);
        std::int32_t* delta = m_deltas.data() + at;
        for (std::size_t i = 0; i < n; ++i) {
            sum += delta[i];
            delta[i] = sum;
        }
        for (std::size_t i = 0; i < n; ++i) {
            // Rounded to the nearest, halves up, whatever the sign; the same on both sides.
            const auto value = static_cast<std::int16_t>(std::clamp((delta[i] + kUnit / 2) >> kUnitBits, -32768, 32767));
            out[2 * i] = value;
            out[2 * i + 1] = value;
        }
        std::fill_n(delta, n, 0); // free for the samples a ring later
        out += 2 * n;
        frames -= n;
        m_read += n;
    }
    m_sum = sum;
}

void Synth::makeRoom(std::uint64_t end)
{
    if (end - m_read <= m_deltas.size())
        return;
    std::size_t size = m_deltas.size();
    while (size < end - m_read)
        size *= 2;
    std::vector<std::int32_t> ring(size, 0);
    for (std::uint64_t slot = m_read; slot < m_read + m_deltas.size(); ++slot)
        ring[slot & (size - 1)] = m_deltas[slot & m_mask];
    m_deltas = std::move(ring);
    m_mask = size - 1;
}

void Synth::setMuted(unsigned mask)
{
    m_muted = mask;
    for (int c = 0; c < kChannels; ++c)
        updateLevel(c, m_now * m_clock);
}

void Synth::runTo(std::uint64_t step)
{
    if (step <= m_step)
        return;
    const bool toneDrivesNoise = noiseRate() == 3;
    // A tone that is not heard only keeps its phase: worked out at once, flip by flip's count.
    for (int c = 0; c < kToneChannels; ++c) {
        Channel& tone = m_channel[static_cast<std::size_t>(c)];
        if (tone.level != 0 || (c == 2 && toneDrivesNoise) || tone.next >= step)
            continue;
        const auto period = static_cast<std::uint64_t>(tonePeriod(c));
        const std::uint64_t flips = (step - tone.next + period - 1) / period;
        tone.high ^= (flips & 1) != 0;
        tone.next += flips * period;
    }
    // So does a noise that is not heard: its register shifts on, with no step to draw.
    Channel& noise = m_channel[kNoiseChannel];
    if (noise.level == 0 && !toneDrivesNoise && noise.next < step) {
        const std::uint64_t period = std::uint64_t{32} << noiseRate();
        const std::uint64_t shifts = (step - noise.next + period - 1) / period;
        for (std::uint64_t k = 0; k < shifts; ++k)
            shift();
        noise.high = (m_shifter & 1) != 0;
        noise.next += shifts * period;
    }
    // The channels are independent (their steps add up, in any order), but for the noise that
    // follows tone 3, which shifts within tone 3's flips.
    for (int c = 0; c < kToneChannels; ++c)
        while (m_channel[static_cast<std::size_t>(c)].next < step)
            flip(c, m_channel[static_cast<std::size_t>(c)].next);
    while (noise.next < step)
        shiftNoise(noise.next);
    m_step = step;
}

void Synth::flip(int channel, std::uint64_t step)
{
    Channel& tone = m_channel[static_cast<std::size_t>(channel)];
    tone.high = !tone.high;
    if (tone.level != 0)
        addStep(stepTime(step), tone.high ? 2 * tone.level : -2 * tone.level);
    tone.next = step + static_cast<std::uint64_t>(tonePeriod(channel));
    if (channel == 2 && tone.high && noiseRate() == 3)
        shiftNoise(step);
}

void Synth::shift()
{
    const bool white = (m_registers.noise() & 4) != 0;
    const unsigned feedback = white ? (m_shifter ^ (m_shifter >> 1)) & 1 : m_shifter & 1;
    m_shifter = static_cast<std::uint16_t>(m_shifter >> 1 | feedback << 14);
}

void Synth::shiftNoise(std::uint64_t step)
{
    shift();
    Channel& noise = m_channel[kNoiseChannel];
    const bool high = (m_shifter & 1) != 0;
    if (high != noise.high) {
        noise.high = high;
        if (noise.level != 0)
            addStep(stepTime(step), high ? 2 * noise.level : -2 * noise.level);
    }
    if (noiseRate() != 3)
        noise.next = step + (std::uint64_t{32} << noiseRate());
}

void Synth::updateLevel(int channel, std::uint64_t at)
{
    Channel& c = m_channel[static_cast<std::size_t>(channel)];
    const bool heard = (m_muted >> channel & 1) == 0 &&
                       (channel == kNoiseChannel || m_registers.period(channel) > m_silentPeriod);
    const int level = heard ? Level(m_registers.attenuation(channel)) : 0;
    if (level == c.level)
        return;
    addStep(at, c.high ? level - c.level : c.level - level);
    c.level = level;
}

void Synth::addStep(std::uint64_t at, int delta)
{
    std::uint64_t sample = at / m_clock;
    std::uint64_t phase = ((at % m_clock) * kPhases + m_clock / 2) / m_clock;
    if (phase == kPhases) {
        ++sample;
        phase = 0;
    }
    // Its first tap, counted from the first sample not read yet. The reading keeps kLookahead
    // samples behind the chip, so only a step in the first samples of the sound has taps before
    // it: what they add is already in the output when the first sample is read.
    const auto first = static_cast<std::int64_t>(sample) + 1 - kHalf;
    const std::int32_t* taps = m_kernel->taps[static_cast<std::size_t>(phase)].data();
    if (first < static_cast<std::int64_t>(m_read)) {
        for (int i = 0; i < kTaps; ++i) {
            if (first + i < static_cast<std::int64_t>(m_read))
                m_sum += delta * taps[i];
            else
                m_deltas[static_cast<std::uint64_t>(first + i) & m_mask] += delta * taps[i];
        }
        return;
    }
    if (static_cast<std::uint64_t>(first + kTaps) - m_read > m_deltas.size())
        makeRoom(static_cast<std::uint64_t>(first + kTaps));
    const std::uint64_t slot = static_cast<std::uint64_t>(first) & m_mask;
    std::int32_t* into = m_deltas.data() + slot;
    if (slot + kTaps <= m_deltas.size()) { // the usual case, in one run the compiler vectorises
        for (int i = 0; i < kTaps; ++i)
            into[i] += delta * taps[i];
        return;
    }
    for (int i = 0; i < kTaps; ++i)
        m_deltas[(slot + static_cast<std::uint64_t>(i)) & m_mask] += delta * taps[i];
}

} // namespace sonorak::chip
