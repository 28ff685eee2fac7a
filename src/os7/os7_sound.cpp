#include "os7_sound.h"

#include "chip/sn76489.h"

namespace sonorak::os7 {
namespace {

constexpr std::uint8_t kInactive = 0xFF;
constexpr std::uint8_t kEndOfAreas = 0x00;
constexpr int kAreaSize = 10;

// Decrements the low nibble of `byte`: true when it reaches 0 ("timed out"). From 0 it wraps to
// 15 without timing out, so a count of 0 lasts 16.
bool decrementLowNibble(std::uint8_t& byte)
{
    const std::uint8_t low = static_cast<std::uint8_t>((byte - 1) & 0x0F);
    byte = static_cast<std::uint8_t>((byte & 0xF0) | low);
    return low == 0;
}

} // namespace

std::uint16_t Os7Sound::word(std::uint32_t address) const
{
    return static_cast<std::uint16_t>(m_memory[address & 0xFFFF] | (m_memory[(address + 1) & 0xFFFF] << 8));
}

void Os7Sound::soundInit(std::uint16_t table, int areas, std::vector<std::uint8_t>& sent)
{
    m_table = table;
    std::uint32_t area = firstArea();
    for (int i = 0; i < areas; ++i, area += kAreaSize)
        at(area) = kInactive;
    at(area) = kEndOfAreas;
    m_channel.fill(0);
    m_savedNoise = 0xFF; // so the first noise control is always sent
    sent.insert(sent.end(), chip::kAllOff.begin(), chip::kAllOff.end());
}

void Os7Sound::playIt(int song)
{
    const std::uint32_t entry = m_table + 4u * static_cast<std::uint32_t>(song - 1);
    const std::uint16_t area = word(entry + 2);
    if ((at(area) & 0x3F) == song)
        return; // still playing: not restarted
    at(area) = static_cast<std::uint8_t>(song);
    const std::uint16_t notes = word(entry);
    at(area + 1u) = static_cast<std::uint8_t>(notes & 0xFF);
    at(area + 2u) = static_cast<std::uint8_t>(notes >> 8);
    if (m_listener)
        m_listener->started(area, song);
    loadNextNote(area);
    updateChannelPointers();
}

// Reads the note at the area's note pointer into the area, as LOAD_NEXT_NOTE does.
void Os7Sound::loadNextNote(std::uint16_t area)
{
    std::uint16_t next = word(area + 1u);
    const std::uint8_t header = at(next);
    const std::uint8_t song = at(area) & 0x3F;
    const std::uint8_t channel = header & 0xC0;
    auto copy = [&](std::uint32_t to) { at(area + to) = at(++next); };
    if (header & 0x20) { // rest: bits 4-0 frames
        at(area) = static_cast<std::uint8_t>(channel | song);
        at(area + 4u) = 0xF0;
        at(area + 5u) = header & 0x1F;
        at(area + 7u) = 0;
        at(area + 8u) = 0;
        ++next;
    } else if (header & 0x10) { // end, or end and repeat
        at(area) = kInactive;
        // The list restarts in the same pass: no silent frame. (A list that is nothing but its
        // repeat byte would hang the console; here it stops.)
        if ((header & 0x08) && next != word(m_table + 4u * static_cast<std::uint32_t>(song - 1))) {
            playIt(song);
            return;
        }
        ++next;
    } else if ((header & 0x3C) == 0x04) { // a special effect: the game's own code, not modelled
        at(area) = kInactive;
        next = static_cast<std::uint16_t>(next + 3);
    } else {
        at(area) = static_cast<std::uint8_t>(channel | song);
        const int type = header & 0x03;
        if (channel == 0 && type == 2) {
            // The short noise layout: no filler byte, byte 3 takes the header.
            at(area + 3u) = header;
            copy(4), copy(5), copy(8), copy(9);
            at(area + 7u) = 0;
        } else {
            copy(3), copy(4), copy(5);
            if (type & 1)
                copy(6), copy(7);
            else
                at(area + 7u) = 0;
            if (type & 2)
                copy(8), copy(9);
            else
                at(area + 8u) = 0;
        }
        ++next;
    }
    at(area + 1u) = static_cast<std::uint8_t>(next & 0xFF);
    at(area + 2u) = static_cast<std::uint8_t>(next >> 8);
    if (m_listener)
        m_listener->loaded(area);
}

void Os7Sound::processArea(std::uint16_t area)
{
    const std::uint8_t before = at(area);
    // Attenuation sweep first: ALEN steps including the last, silent one; adds wrap.
    if (at(area + 8u) != 0 && decrementLowNibble(at(area + 9u))) {
        std::uint8_t& count = at(area + 9u);
        count = static_cast<std::uint8_t>((count & 0xF0) | (count >> 4));
        std::uint8_t& sweep = at(area + 8u);
        if (decrementLowNibble(sweep)) {
            sweep = 0;
        } else {
            std::uint8_t& level = at(area + 4u);
            const int step = sweep >> 4;
            level = static_cast<std::uint8_t>((((level >> 4) + step) & 0x0F) << 4 | (level & 0x0F));
        }
    }
    bool over = false;
    if (at(area + 7u) != 0) { // frequency sweep: NLEN counts steps, not frames
        std::uint8_t& count = at(area + 6u);
        if (decrementLowNibble(count)) {
            count = static_cast<std::uint8_t>((count & 0xF0) | (count >> 4));
            std::uint8_t& steps = at(area + 5u);
            --steps;
            if (steps == 0) {
                over = true;
            } else {
                const auto step = static_cast<std::int8_t>(at(area + 7u));
                const std::uint16_t pair = static_cast<std::uint16_t>(word(area + 3u) + step);
                at(area + 3u) = static_cast<std::uint8_t>(pair & 0xFF);
                at(area + 4u) = static_cast<std::uint8_t>((pair >> 8) & ~0x04);
            }
        }
    } else {
        std::uint8_t& frames = at(area + 5u);
        --frames;
        over = frames == 0;
    }
    if (over)
        loadNextNote(area);
    if (at(area) != before)
        updateChannelPointers();
}

void Os7Sound::soundMan()
{
    for (std::uint32_t area = firstArea(); at(area) != kEndOfAreas; area += kAreaSize)
        if (at(area) != kInactive)
            processArea(static_cast<std::uint16_t>(area));
}

// The last active area in memory order wins its channel.
void Os7Sound::updateChannelPointers()
{
    m_channel.fill(0);
    for (std::uint32_t area = firstArea(); at(area) != kEndOfAreas; area += kAreaSize)
        if (at(area) != kInactive)
            m_channel[at(area) >> 6] = static_cast<std::uint16_t>(area);
}

bool Os7Sound::playing() const
{
    for (std::uint32_t area = firstArea(); m_memory[area & 0xFFFF] != kEndOfAreas; area += kAreaSize)
        if (m_memory[area & 0xFFFF] != kInactive)
            return true;
    return false;
}

// Each tone channel's area holds the period's low byte at offset 3 and, at offset 4, the
// attenuation over the period's two high bits; the noise area holds the attenuation over the
// noise control at offset 4.
void Os7Sound::playSongs(std::vector<std::uint8_t>& sent)
{
    for (int channel = 0; channel < chip::kToneChannels; ++channel) {
        const std::uint16_t area = m_channel[static_cast<std::size_t>(channel + 1)];
        if (area == 0) {
            sent.push_back(chip::AttenuationLatch(channel, chip::kSilent));
            continue;
        }
        const std::uint8_t low = at(area + 3u), high = at(area + 4u);
        sent.push_back(chip::AttenuationLatch(channel, high >> 4));
        sent.push_back(chip::PeriodLatch(channel, low));
        // Sent as the BIOS builds it: a period past ten bits sets bit 7, and the chip reads a latch.
        sent.push_back(static_cast<std::uint8_t>((high & 0x0F) << 4 | low >> 4));
    }
    const std::uint16_t noise = m_channel[0];
    if (noise == 0) {
        sent.push_back(chip::AttenuationLatch(chip::kNoiseChannel, chip::kSilent));
        return;
    }
    const std::uint8_t control = at(noise + 4u);
    sent.push_back(chip::AttenuationLatch(chip::kNoiseChannel, control >> 4));
    if ((control & 0x0F) != m_savedNoise) {
        m_savedNoise = control & 0x0F;
        sent.push_back(chip::NoiseLatch(m_savedNoise));
    }
}

} // namespace sonorak::os7
