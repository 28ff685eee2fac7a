// The SN76489's sound against the chip's own arithmetic: a tone of period N at clock / (32 N),
// every frame's write at its exact sample however long the tune, 2 dB an attenuation step, the
// TI noise register's periods, and what periods 0 to 5 become below half the output rate.
#include "chip/sn76489_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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
