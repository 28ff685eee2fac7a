// The SN76489's bytes: what each byte does to the registers, the encoders read back through the
// decoder, and the restoring writes that rebuild a state on a fresh chip.
#include "chip/sn76489.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace sonorak;
using namespace sonorak::chip;

namespace {

// Every register as the accessors give it, and the latched register.
std::vector<int> State(const Registers& chip)
{
    std::vector<int> state;
    for (int c = 0; c < kToneChannels; ++c)
        state.push_back(chip.period(c));
    for (int c = 0; c < kChannels; ++c)
        state.push_back(chip.attenuation(c));
    state.push_back(chip.noise());
    state.push_back(chip.latched());
    return state;
}

Registers Written(const std::vector<std::uint8_t>& bytes)
{
    Registers chip;
    for (const std::uint8_t byte : bytes)
        chip.write(byte);
    return chip;
}

} // namespace

TEST(Chip, EachByteSetsWhatTheLatchSays)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int channel;
        int period;      // of `channel`, a tone channel, or -1
        int attenuation; // of `channel`, or -1
        int noise;       // or -1
    };
    const Case cases[] = {
        {"power-up: silent, periods 0", {}, 0, 0, 15, 0},
        {"a latch sets a period's low bits", {0x85}, 0, 0x005, -1, -1},
        {"a data byte its high six", {0x85, 0x3F}, 0, 0x3F5, -1, -1},
        {"a second latch keeps the high bits", {0x85, 0x12, 0x8A}, 0, 0x12A, -1, -1},
        {"a second data byte keeps the low bits", {0x85, 0x12, 0x21}, 0, 0x215, -1, -1},
        {"a data byte's bit 6 is no period bit", {0xA0, 0x7F}, 1, 0x3F0, -1, -1},
        {"an attenuation latch", {0xD7}, 2, 0, 7, -1},
        {"a data byte sets the whole latched attenuation", {0xB3, 0x0C}, 1, -1, 12, -1},
        {"the noise's attenuation", {0xF2}, 3, -1, 2, -1},
        {"the noise control, three bits", {0xEF}, 3, -1, 15, 7},
        {"a data byte on the noise control", {0xE1, 0x06}, 3, -1, -1, 6},
        {"before any latch, a data byte goes to channel 0's period", {0x2A}, 0, 0x2A0, 15, -1},
        {"a byte for one channel leaves the others", {0x8F, 0x3F, 0x90}, 1, 0, 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Registers chip = Written(c.bytes);
        if (c.period >= 0) {
            EXPECT_EQ(chip.period(c.channel), c.period);
        }
        if (c.attenuation >= 0) {
            EXPECT_EQ(chip.attenuation(c.channel), c.attenuation);
        }
        if (c.noise >= 0) {
            EXPECT_EQ(chip.noise(), c.noise);
        }
    }
}

TEST(Chip, TheEncodersReadBackThroughTheDecoder)
{
    for (int channel = 0; channel < kChannels; ++channel)
        for (int attenuation = 0; attenuation <= kSilent; ++attenuation) {
            const Registers chip = Written({AttenuationLatch(channel, attenuation)});
            EXPECT_EQ(chip.attenuation(channel), attenuation) << channel;
            EXPECT_TRUE(IsLatch(AttenuationLatch(channel, attenuation)));
        }
    for (int channel = 0; channel < kToneChannels; ++channel)
        for (int period = 0; period < 1024; ++period) {
            const Registers chip = Written({PeriodLatch(channel, period), PeriodData(period)});
            ASSERT_EQ(chip.period(channel), period) << channel;
            ASSERT_FALSE(IsLatch(PeriodData(period)));
        }
    // A period past ten bits keeps its data byte a data byte: it latches no other register.
    EXPECT_FALSE(IsLatch(PeriodData(0x7FF)));
    for (int control = 0; control < 8; ++control)
        EXPECT_EQ(Written({NoiseLatch(control)}).noise(), control);
    const Registers off = Written({0x80, 0x10, 0x9A, AttenuationLatch(3, 0), kAllOff[0], kAllOff[1], kAllOff[2], kAllOff[3]});
    for (int channel = 0; channel < kChannels; ++channel)
        EXPECT_EQ(off.attenuation(channel), kSilent) << channel;
}

// Any bytes, restored on a fresh chip, give the same registers and the same latch, so the data
// byte that comes next lands where it would have.
TEST(Chip, RestoringRebuildsTheStateAndTheLatch)
{
    std::mt19937 random(7);
    for (int run = 0; run < 500; ++run) {
        std::vector<std::uint8_t> bytes(random() % 12);
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(random());
        const Registers original = Written(bytes);
        std::vector<std::uint8_t> restoring;
        original.restore(restoring);
        Registers restored = Written(restoring);
        ASSERT_EQ(State(restored), State(original)) << run;
        for (int reg = 0; reg < kRegisters; ++reg)
            EXPECT_EQ(restored.written(reg), original.written(reg)) << run << " register " << reg;
        Registers next = original;
        const auto data = static_cast<std::uint8_t>(random() & 0x7F);
        next.write(data);
        restored.write(data);
        ASSERT_EQ(State(restored), State(next)) << run;
    }
    std::vector<std::uint8_t> none;
    Registers().restore(none);
    EXPECT_TRUE(none.empty()); // a fresh chip needs nothing
}
