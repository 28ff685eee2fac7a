// The SN76489's sound against the chip's own arithmetic: a tone of period N at clock / (32 N),
// every frame's write at its exact sample however long the tune, 2 dB an attenuation step, the
// TI noise register's periods, and what periods 0 to 5 become below half the output rate; then
// the same figures measured on MAME's SN76489 playing the same VGM files, and on ours.
#include "audio/decoder.h"
#include "chip/sn76489_synth.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace sonorak::chip;

namespace {

constexpr std::uint32_t kRate = 44100;

// A chip fresh from power-up with `bytes` written at once.
Synth Chip(std::initializer_list<std::uint8_t> bytes, std::uint32_t clock = kClock, std::uint32_t rate = kRate)
{
    Synth chip(clock, rate);
    for (const std::uint8_t byte : bytes)
        chip.write(byte);
    chip.run(Synth::kLookahead);
    return chip;
}

// The next `samples` samples of a chip that Chip() made: it runs kLookahead samples ahead of
// them, so a write made after this call lands kLookahead samples past the last one given.
std::vector<int> Render(Synth& chip, std::size_t samples)
{
    chip.run(samples);
    EXPECT_EQ(chip.readable(), samples);
    std::vector<std::int16_t> stereo(2 * samples);
    chip.read(stereo.data(), samples);
    std::vector<int> mono(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        EXPECT_EQ(stereo[2 * i], stereo[2 * i + 1]);
        mono[i] = stereo[2 * i];
    }
    return mono;
}

// The frequency of a periodic sound from its rising zero crossings, placed between samples by
// linear interpolation, over the whole of `sound` after its first tenth.
double Frequency(const std::vector<int>& sound, std::uint32_t rate = kRate)
{
    double first = -1, last = -1;
    long crossings = 0;
    for (std::size_t i = sound.size() / 10; i + 1 < sound.size(); ++i)
        if (sound[i] < 0 && sound[i + 1] >= 0) {
            const double at = static_cast<double>(i) + static_cast<double>(-sound[i]) / (sound[i + 1] - sound[i]);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    return crossings < 2 ? 0 : (crossings - 1) * rate / (last - first);
}

double Rms(const std::vector<int>& sound, std::size_t from)
{
    double sum = 0;
    for (std::size_t i = from; i < sound.size(); ++i)
        sum += static_cast<double>(sound[i]) * sound[i];
    return std::sqrt(sum / static_cast<double>(sound.size() - from));
}

double Cents(double f, double reference)
{
    return 1200 * std::log2(f / reference);
}

} // namespace

TEST(Synth, ATonePlaysAtTheClockOver32TimesItsPeriod)
{
    // From the lowest note to 18.6 kHz (period 6), on the ColecoVision's clock and on the PAL
    // Master System's: within 0.05 cent of clock / (32 N), over ten seconds.
    for (const std::uint32_t clock : {kClock, 3546893u}) {
        for (const int period : {1023, 1017, 427, 254, 127, 57, 16, 7, 6}) {
            SCOPED_TRACE(std::to_string(clock) + " Hz, period " + std::to_string(period));
            Synth chip = Chip({PeriodLatch(0, period), PeriodData(period), AttenuationLatch(0, 0)}, clock);
            const double expected = clock / (32.0 * period);
            EXPECT_NEAR(Cents(Frequency(Render(chip, 10 * kRate)), expected), 0.0, 0.05);
        }
    }
}

TEST(Synth, EdgesAndWritesKeepTheirSampleHoweverLongTheTune)
{
    // Tone 1 at period 254 from the first sample: its counter runs out at step 1, then every 254
    // steps, each step 16 clock periods, so its k-th edge is at (1 + 254 k) x 16 x 44100 / clock
    // samples. After three minutes every zero crossing of the sound is still on its edge (a
    // chip 0.05 % fast would be 4,000 samples early).
    const int period = 254;
    const auto edge = [&](double k) { return (1 + period * k) * 16.0 * kRate / kClock; };
    Synth chip = Chip({PeriodLatch(0, period), PeriodData(period), AttenuationLatch(0, 0)});
    Synth uninterrupted = Chip({PeriodLatch(0, period), PeriodData(period), AttenuationLatch(0, 0)});
    const std::size_t minutes = 3 * 60 * kRate;
    for (std::size_t done = 0; done < minutes - kRate; done += kRate) {
        Render(chip, kRate);
        Render(uninterrupted, kRate);
    }
    const std::size_t from = minutes - kRate;
    const std::vector<int> last = Render(chip, kRate - Synth::kLookahead);
    double worst = 0;
    int crossings = 0;
    for (std::size_t i = 0; i + 1 < last.size(); ++i) {
        if ((last[i] < 0) == (last[i + 1] < 0))
            continue;
        const double at = static_cast<double>(from + i) + static_cast<double>(last[i]) / (last[i] - last[i + 1]);
        const double k = std::round((at * kClock / (16.0 * kRate) - 1) / period);
        worst = std::max(worst, std::abs(at - edge(k)));
        ++crossings;
    }
    EXPECT_GT(crossings, 860); // 440.4 Hz: two edges a cycle
    EXPECT_LT(worst, 0.05);

    // The chip runs kLookahead samples ahead of what is read: a write made now is at the sample
    // read kLookahead later. Silencing the tone there leaves every sample before the step's
    // leading half as the uninterrupted chip plays it, and none after its trailing half.
    const std::vector<int> before = Render(uninterrupted, kRate - Synth::kLookahead);
    ASSERT_EQ(before, last);
    // The chip is at sample `minutes` now, the reading kLookahead before it: after[k] is sample
    // minutes - kLookahead + k.
    chip.write(AttenuationLatch(0, 15));
    const std::vector<int> after = Render(chip, 2 * Synth::kLookahead + 100);
    const std::vector<int> on = Render(uninterrupted, 2 * Synth::kLookahead + 100);
    EXPECT_EQ(after[0], on[0]);
    EXPECT_NE(after[Synth::kLookahead], on[Synth::kLookahead]);
    for (std::size_t i = 2 * Synth::kLookahead; i < after.size(); ++i)
        ASSERT_EQ(after[i], 0) << i;
}

TEST(Synth, EachAttenuationStepIsTwoDecibels)
{
    const int period = 254;
    double previous = 0;
    for (int attenuation = 0; attenuation <= 15; ++attenuation) {
        SCOPED_TRACE(attenuation);
        Synth chip = Chip({PeriodLatch(1, period), PeriodData(period), AttenuationLatch(1, attenuation)});
        const double rms = Rms(Render(chip, kRate), kRate / 10);
        if (attenuation == 15) {
            EXPECT_EQ(rms, 0.0);
        } else if (attenuation > 0) {
            EXPECT_NEAR(20 * std::log10(previous / rms), 2.0, 0.1);
        }
        previous = rms;
    }
}

TEST(Synth, PeriodsTooHighForTheRateAreSilentAndZeroIsOne)
{
    // Periods 1 to 5 sound at 22.4 kHz and above, past half of 44.1 kHz: nothing is heard of
    // them, not an alias (period 2's 55.9 kHz would fold back to 11.8 kHz). Period 6 sounds.
    for (const int period : {0, 1, 2, 3, 5, 6}) {
        SCOPED_TRACE(period);
        Synth chip = Chip({PeriodLatch(2, period), PeriodData(period), AttenuationLatch(2, 0)});
        const std::vector<int> sound = Render(chip, kRate / 4);
        const int loudest = std::abs(*std::max_element(sound.begin(), sound.end(),
                                                       [](int a, int b) { return std::abs(a) < std::abs(b); }));
        if (period <= 5)
            EXPECT_EQ(loudest, 0);
        else
            EXPECT_GT(loudest, Synth::Level(0) / 2);
    }
    // On the TI chip a period of 0 runs out at every step, as 1 does: the noise that follows
    // tone 3 shifts as fast with either.
    const auto noiseOnTone3 = [](int period) {
        Synth chip = Chip({PeriodLatch(2, period), PeriodData(period), AttenuationLatch(2, 15), NoiseLatch(7),
                           AttenuationLatch(kNoiseChannel, 0)});
        return Render(chip, kRate / 2);
    };
    const std::vector<int> zero = noiseOnTone3(0);
    EXPECT_EQ(zero, noiseOnTone3(1));
    EXPECT_NE(zero, noiseOnTone3(2));
}

TEST(Synth, TheNoiseIsTheTiShiftRegister)
{
    // At a clock of 16 x 44,100 Hz a step lasts one sample and the noise at N/512 shifts every
    // 32: the middle of each cell reads one bit of the register's output. Periodic noise is one
    // high bit in 15, the first at the 14th shift after its control is written (the register
    // starts again from bit 14, the output is bit 0); white noise repeats after 32,767 shifts and no sooner.
    const std::uint32_t clock = 16 * kRate;
    const auto bits = [&](int control, std::size_t count) {
        Synth chip = Chip({NoiseLatch(control), AttenuationLatch(kNoiseChannel, 0)}, clock);
        const std::vector<int> sound = Render(chip, 32 * (count + 1));
        std::vector<int> out;
        // The control was written at step 0: the shifts come at steps 32, 64 ... (the counter
        // was already running from power-up at the same pace), the cells between them.
        for (std::size_t cell = 0; cell < count; ++cell)
            out.push_back(sound[32 * (cell + 1) + 16] > 0 ? 1 : 0);
        return out;
    };
    const std::vector<int> periodic = bits(0, 150);
    for (std::size_t i = 0; i < periodic.size(); ++i)
        EXPECT_EQ(periodic[i], i % 15 == 13 ? 1 : 0) << i;

    // Written again mid-sequence (after 20 shifts, between two), the register starts over: the
    // shifts keep their pace, and the high bit is again the 14th after the write.
    {
        Synth chip = Chip({NoiseLatch(0), AttenuationLatch(kNoiseChannel, 0)}, clock);
        Render(chip, 32 * 20 + 8 - Synth::kLookahead); // the chip is at step 648 now
        chip.write(NoiseLatch(0));
        const std::vector<int> sound = Render(chip, 32 * 40);
        const std::size_t read = 32 * 20 + 8 - Synth::kLookahead;
        for (int shift = 1; shift <= 35; ++shift) {
            const std::size_t middle = 640 + 32 * static_cast<std::size_t>(shift) + 16 - read;
            EXPECT_EQ(sound[middle] > 0 ? 1 : 0, shift % 15 == 14 ? 1 : 0) << shift;
        }
    }

    const std::size_t period = 32767;
    const std::vector<int> white = bits(4, 2 * period + 100);
    for (std::size_t i = 0; i + period < white.size(); ++i)
        ASSERT_EQ(white[i], white[i + period]) << i;
    for (const std::size_t divisor : {7u, 31u, 151u})
        EXPECT_FALSE(std::equal(white.begin(), white.begin() + 2000, white.begin() + period / divisor)) << divisor;
    // Half high, half low, as a maximal sequence of 15 bits is (16,384 ones in 32,767).
    EXPECT_EQ(std::count(white.begin(), white.begin() + period, 1), 16384);
}

TEST(Synth, TheNoiseFollowsToneThreeAtRateThree)
{
    // Periodic noise shifting at each rise of tone 3 sounds at clock / (32 N x 15).
    const int period = 20;
    Synth chip = Chip({PeriodLatch(2, period), PeriodData(period), AttenuationLatch(2, 15), NoiseLatch(3),
                       AttenuationLatch(kNoiseChannel, 0)});
    const std::vector<int> sound = Render(chip, 10 * kRate);
    // The pulse is narrow: its fundamental is found from its rises above the mean.
    double mean = 0;
    for (const int s : sound)
        mean += s;
    mean /= static_cast<double>(sound.size());
    std::vector<int> centred;
    for (const int s : sound)
        centred.push_back(s - static_cast<int>(std::lround(mean)) > Synth::Level(0) / 2 ? 1 : -1);
    EXPECT_NEAR(Cents(Frequency(centred), kClock / (32.0 * period * 15)), 0.0, 0.05);
}

TEST(Synth, MutedChannelsAreSilentAndKeepTheirPhase)
{
    // Muting tone 1 silences it; unmuted again, it is where the unmuted chip is. Each change is
    // made at the chip's time, kLookahead samples past the reading, and is whole kLookahead
    // samples after that.
    Synth heard = Chip({PeriodLatch(0, 100), PeriodData(100), AttenuationLatch(0, 0)});
    Synth muted = Chip({PeriodLatch(0, 100), PeriodData(100), AttenuationLatch(0, 0)});
    const std::size_t settled = 2 * Synth::kLookahead;
    muted.setMuted(1);
    const std::vector<int> silence = Render(muted, kRate / 2);
    EXPECT_TRUE(std::all_of(silence.begin() + settled, silence.end(), [](int s) { return s == 0; }));
    Render(heard, kRate / 2);
    muted.setMuted(0);
    const std::vector<int> a = Render(heard, kRate / 2), b = Render(muted, kRate / 2);
    EXPECT_NE(a, std::vector<int>(a.size(), 0));
    EXPECT_EQ(std::vector<int>(a.begin() + settled, a.end()), std::vector<int>(b.begin() + settled, b.end()));
}

TEST(Synth, AResetChipPlaysAsAFreshOne)
{
    // What a loop relies on: after a reset, the same writes give the same samples as on a chip
    // fresh from power-up, whatever was playing: the noise register back at bit 14 (the noise
    // heard here keeps the control of power-up), no step of the old tone left in the ring.
    const auto play = [](Synth& chip) {
        for (const std::uint8_t byte : {PeriodLatch(1, 300), PeriodData(300), AttenuationLatch(1, 2),
                                        AttenuationLatch(kNoiseChannel, 4)})
            chip.write(byte);
        chip.run(Synth::kLookahead);
        return Render(chip, kRate / 4);
    };
    Synth fresh(kClock, kRate);
    const std::vector<int> expected = play(fresh);
    Synth used = Chip({PeriodLatch(0, 77), PeriodData(77), AttenuationLatch(0, 0), NoiseLatch(6)});
    Render(used, 8172); // the tone's last steps are still in the ring, where it wraps
    used.reset();
    EXPECT_EQ(play(used), expected);
}

// Against MAME's SN76489: the VGM files of tests/data/mame played by the decoder the audio export
// and the editor use, and MAME's recordings of the same files (scripts/mame-references.sh). MAME
// resamples its chip by its own means and gives the chip's output inverted; what is compared is
// what does not depend on that: the pitch of each tone, the time of its edges over the whole
// recording, the size of each attenuation step, and the noise register's bits.
namespace {

using Sound = std::vector<int>;

Sound Ours(const std::string& vgm)
{
    const std::string bytes = test::ReadFile(test::DataPath("mame/" + vgm));
    CheckedVgm checked;
    const std::string refused = CheckVgm(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), checked);
    EXPECT_EQ(refused, "");
    Decoder decoder;
    EXPECT_EQ(decoder.open(std::move(checked)), "");
    std::vector<std::int16_t> stereo(2 * decoder.totalFrames());
    std::size_t done = 0;
    while (const std::size_t n = decoder.decode(stereo.data() + 2 * done, kDecodeBlockFrames))
        done += n;
    EXPECT_EQ(done, decoder.totalFrames());
    Sound mono(done);
    for (std::size_t i = 0; i < done; ++i)
        mono[i] = stereo[2 * i];
    return mono;
}

// A recording: 16-bit mono at 44.1 kHz, its samples negated back to the chip's sense.
Sound Mame(const std::string& wav)
{
    const std::string bytes = test::ReadFile(test::DataPath("mame/" + wav));
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at]) |
                                          static_cast<std::uint8_t>(bytes[at + 1]) << 8 |
                                          static_cast<std::uint8_t>(bytes[at + 2]) << 16 |
                                          static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24);
    };
    Sound sound;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        ADD_FAILURE() << wav << " is not a WAV file";
        return sound;
    }
    for (std::size_t at = 12; at + 8 <= bytes.size(); at += 8 + u32(at + 4)) {
        const std::uint32_t size = u32(at + 4);
        if (bytes.compare(at, 4, "fmt ") == 0) {
            // PCM, one channel, 44,100 Hz, 16 bits.
            EXPECT_EQ(bytes.substr(at + 8, 4), std::string("\1\0\1\0", 4)) << wav;
            EXPECT_EQ(u32(at + 12), kRate) << wav;
            EXPECT_EQ(bytes[at + 22], 16) << wav;
        } else if (bytes.compare(at, 4, "data") == 0) {
            for (std::size_t i = at + 8; i + 1 < at + 8 + size && i + 1 < bytes.size(); i += 2)
                sound.push_back(-static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                           static_cast<std::uint8_t>(bytes[i + 1]) << 8));
        }
    }
    return sound;
}

// The two levels of a square wave or a noise in sound[from, to): the median of the samples above
// its mean and of those below, its flat tops and bottoms whatever the edges between.
std::pair<double, double> Levels(const Sound& sound, std::size_t from, std::size_t to)
{
    double mean = 0;
    for (std::size_t i = from; i < to; ++i)
        mean += sound[i];
    mean /= static_cast<double>(to - from);
    std::vector<int> low, high;
    for (std::size_t i = from; i < to; ++i)
        (sound[i] > mean ? high : low).push_back(sound[i]);
    const auto median = [](std::vector<int>& v) {
        if (v.empty())
            return 0.0;
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return static_cast<double>(v[v.size() / 2]);
    };
    const double l = median(low), h = median(high);
    return {l, high.empty() ? l : h};
}

// The times at which sound[from, to) rises through half-way between its two levels, placed
// between samples by linear interpolation.
std::vector<double> Rises(const Sound& sound, std::size_t from, std::size_t to)
{
    const auto [low, high] = Levels(sound, from, to);
    const double middle = (low + high) / 2;
    std::vector<double> rises;
    if (high - low < 1)
        return rises;
    for (std::size_t i = from; i + 1 < to; ++i)
        if (sound[i] < middle && sound[i + 1] >= middle)
            rises.push_back(static_cast<double>(i) + (middle - sound[i]) / (sound[i + 1] - sound[i]));
    return rises;
}

// A tone's frequency from its rises, each counted as a whole number of periods (about `period`
// samples) from the first and fitted by least squares: the jitter of a resampled edge averages
// out.
double Fitted(const std::vector<double>& rises, double period)
{
    if (rises.size() < 3)
        return 0;
    double sk = 0, st = 0, skk = 0, skt = 0;
    for (const double t : rises) {
        const double k = std::round((t - rises.front()) / period);
        sk += k;
        st += t;
        skk += k * k;
        skt += k * t;
    }
    const auto n = static_cast<double>(rises.size());
    return kRate * (n * skk - sk * sk) / (n * skt - sk * st);
}

// How far each of `ours` lies from the nearest of `theirs`, on average.
double MeanOffset(const std::vector<double>& ours, const std::vector<double>& theirs)
{
    if (ours.empty() || theirs.empty())
        return std::nan("");
    double sum = 0;
    for (const double t : ours) {
        const auto next = std::lower_bound(theirs.begin(), theirs.end(), t);
        double nearest = next == theirs.end() ? theirs.back() : *next;
        if (next != theirs.begin() && (next == theirs.end() || t - *(next - 1) < *next - t))
            nearest = *(next - 1);
        sum += nearest - t;
    }
    return sum / static_cast<double>(ours.size());
}

// MAME's stream settles in its first 20 ms (once in them its output slips by nearly a sample),
// and its vgmplay falls silent some 20 ms before a file's end: its recordings are compared from
// kSettled samples on and up to kSettled samples before their end.
constexpr std::size_t kSettled = 1024;

double ToneFrequency(int period)
{
    return kClock / (32.0 * period);
}

} // namespace

TEST(SynthAgainstMame, EachToneAtMamesPitchAndOnItsEdges)
{
    // Tone 1 at periods 427 to 6 for 5,200 samples each, then two frames a period from 12 to 2.
    const Sound ours = Ours("tones.vgm"), mame = Mame("tones.wav");
    ASSERT_EQ(ours.size(), mame.size());
    struct Segment {
        int period;
        std::size_t length;
    };
    std::vector<Segment> segments;
    for (const int period : {427, 254, 57, 16, 6})
        segments.push_back({period, 5200});
    for (int period = 12; period >= 2; --period)
        segments.push_back({period, 1470});
    std::size_t from = 0;
    double firstOffset = 0;
    for (const Segment& segment : segments) {
        SCOPED_TRACE("period " + std::to_string(segment.period));
        // A new period is taken at the next reload: from a tenth in.
        const std::size_t a = std::max(from + segment.length / 10, kSettled),
                          b = std::min(from + segment.length, mame.size() - kSettled);
        from += segment.length;
        const double period = kRate / ToneFrequency(segment.period);
        if (period < 2) {
            // Above half the rate: MAME's resampling folds the tone back into the band, ours plays
            // what the chip's ultrasound averages to.
            const auto [low, high] = Levels(ours, a, b);
            EXPECT_EQ(high - low, 0);
            continue;
        }
        const std::vector<double> ourRises = Rises(ours, a, b), mameRises = Rises(mame, a, b);
        const double f = Fitted(ourRises, period), g = Fitted(mameRises, period);
        std::printf("period %4d: ours %+.4f cent, MAME %+.4f cent\n", segment.period,
                    Cents(f, ToneFrequency(segment.period)), Cents(g, ToneFrequency(segment.period)));
        EXPECT_NEAR(Cents(f, g), 0.0, 0.05);
        // No drift: every segment's edges as far from MAME's as the first's (where a period is
        // long enough to tell one rise from the next).
        if (period > 4) {
            const double offset = MeanOffset(ourRises, mameRises);
            if (segment.period == segments.front().period)
                firstOffset = offset;
            std::printf("             rises %+.3f samples from MAME's\n", offset);
            EXPECT_NEAR(offset, firstOffset, 0.1);
        }
    }
}

TEST(SynthAgainstMame, EachAttenuationStepAsMamesOnTheLowestNote)
{
    // Tone 2 at period 1023 through attenuations 0 to 15, 2,756 samples each.
    const Sound ours = Ours("staircase.vgm"), mame = Mame("staircase.wav");
    ASSERT_EQ(ours.size(), mame.size());
    constexpr std::size_t step = 2756, margin = 32;
    const int period = 1023;
    double ourLevel = 0, mameLevel = 0;
    std::vector<double> ourRises, mameRises;
    std::vector<std::pair<std::size_t, std::size_t>> counted; // each step's rises, [first, last)
    for (int attenuation = 0; attenuation <= 15; ++attenuation) {
        SCOPED_TRACE("attenuation " + std::to_string(attenuation));
        const std::size_t a = static_cast<std::size_t>(attenuation) * step + margin,
                          b = std::min(static_cast<std::size_t>(attenuation + 1) * step, mame.size() - kSettled) - margin;
        const auto [ourLow, ourHigh] = Levels(ours, a, b);
        const auto [mameLow, mameHigh] = Levels(mame, a, b);
        if (attenuation == 15) {
            EXPECT_EQ(ourHigh - ourLow, 0);
            EXPECT_EQ(mameHigh - mameLow, 0);
            break;
        }
        if (attenuation > 0) {
            const double ourStep = 20 * std::log10(ourLevel / (ourHigh - ourLow)),
                         mameStep = 20 * std::log10(mameLevel / (mameHigh - mameLow));
            std::printf("step %2d: ours %.3f dB, MAME %.3f dB\n", attenuation, ourStep, mameStep);
            EXPECT_NEAR(ourStep, mameStep, 0.1);
        }
        ourLevel = ourHigh - ourLow;
        mameLevel = mameHigh - mameLow;
        const std::vector<double> o = Rises(ours, std::max(a, kSettled), b), m = Rises(mame, std::max(a, kSettled), b);
        ourRises.insert(ourRises.end(), o.begin(), o.end());
        mameRises.insert(mameRises.end(), m.begin(), m.end());
        // The time base over the whole recording: each step's rises as far from MAME's as the
        // first step's.
        if (!o.empty())
            counted.push_back({ourRises.size() - o.size(), ourRises.size()});
    }
    const double f = Fitted(ourRises, kRate / ToneFrequency(period)), g = Fitted(mameRises, kRate / ToneFrequency(period));
    std::printf("period %d over %zu rises: ours %+.4f cent, MAME %+.4f cent\n", period, ourRises.size(),
                Cents(f, ToneFrequency(period)), Cents(g, ToneFrequency(period)));
    EXPECT_NEAR(Cents(f, g), 0.0, 0.05);
    ASSERT_GT(counted.size(), 10u);
    std::vector<double> offsets;
    for (const auto& [first, last] : counted)
        offsets.push_back(MeanOffset(std::vector<double>(ourRises.begin() + static_cast<std::ptrdiff_t>(first),
                                                         ourRises.begin() + static_cast<std::ptrdiff_t>(last)),
                                     mameRises));
    const auto [earliest, latest] = std::minmax_element(offsets.begin(), offsets.end());
    std::printf("rises %+.3f to %+.3f samples from MAME's\n", *earliest, *latest);
    EXPECT_LT(*latest - *earliest, 0.2);
}

TEST(SynthAgainstMame, TheNoiseRegistersBitsAsMames)
{
    // The noise's controls 0 to 7, 5,512 samples each, tone 3 silent at period 20: periodic then
    // white noise at N/512, N/1024, N/2048 and at each rise of tone 3. Each control written starts
    // the register again: from its first rise on, each cell of the sound is one bit of the
    // register's output, and ours are MAME's one by one.
    const Sound ours = Ours("noise.vgm"), mame = Mame("noise.wav");
    ASSERT_EQ(ours.size(), mame.size());
    constexpr std::size_t length = 5512;
    for (int control = 0; control < 8; ++control) {
        SCOPED_TRACE("control " + std::to_string(control));
        const int rate = control & 3;
        const double cell = (rate == 3 ? 2 * 20 * 16.0 : 512 << rate) * kRate / kClock;
        const std::size_t a = static_cast<std::size_t>(control) * length,
                          b = std::min(a + length, mame.size() - kSettled);
        const auto bits = [&](const Sound& sound) {
            // After the write: past what is left of the noise before it.
            const std::vector<double> rises = Rises(sound, a + 4, b);
            const auto [low, high] = Levels(sound, a + 4, b);
            std::vector<int> out;
            if (rises.empty())
                return out;
            for (double centre = rises.front() + cell / 2; centre < static_cast<double>(b) - cell; centre += cell)
                out.push_back(sound[static_cast<std::size_t>(std::lround(centre))] > (low + high) / 2 ? 1 : 0);
            return out;
        };
        const std::vector<int> ourBits = bits(ours), mameBits = bits(mame);
        ASSERT_GT(std::min(ourBits.size(), mameBits.size()), 100u);
        // The shifts need not keep the same phase against the write in both (where the chip's
        // divider stood at power-up): the bits are counted from the first rise, as many as both hold.
        const std::size_t common = std::min(ourBits.size(), mameBits.size());
        const auto differ = std::mismatch(ourBits.begin(), ourBits.begin() + static_cast<std::ptrdiff_t>(common),
                                          mameBits.begin()).first;
        EXPECT_EQ(differ - ourBits.begin(), static_cast<std::ptrdiff_t>(common)) << "the first bit that differs";
        std::printf("noise control %d: %zu bits compared\n", control, common);
        // Periodic noise: one high bit in 15.
        if ((control & 4) == 0) {
            for (std::size_t i = 0; i < ourBits.size(); ++i)
                ASSERT_EQ(ourBits[i], i % 15 == 0 ? 1 : 0) << i;
        }
    }
}
