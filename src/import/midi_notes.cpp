/*
 * Turns a file's event list into notes with a start and an end in one pass. CollectNotes hands
 * note and controller events, in order, to a Collector, which appends a note when its key goes
 * down and fills in its end later, through an index kept per channel and key. Loop marks and
 * tempos are gathered in the same pass, and closing the notes still sounding must come last, once
 * the final tick is known. SummariseChannels and ChipVolume keep no state: one condenses the
 * finished notes by channel, the other turns a note's three levels into a chip step.
 */
#include "midi_notes.h"

#include <algorithm>
#include <cmath>
#include <array>

namespace sonorak {
namespace {

constexpr int kSustainPedal = 64;
constexpr int kChannelVolume = 7;
constexpr int kExpression = 11;
constexpr int kQuietest = 14; // volume 15 is silence

// The keys start at -1 because 0 is a valid index, that of the first note collected. Until a
// controller says otherwise, volume and expression count as full.
struct ChannelState {
    int volume = 127;
    int expression = 127;
    bool pedal = false;
    std::array<int, 128> sounding; // index of the note of each key still sounding, or -1
    std::vector<int> heldByPedal;  // released keys the pedal holds
    ChannelState() { sounding.fill(-1); }
};

// Writes into the MidiNotes it was given, which must outlive it. Notes still open hold an end of
// -1 until finish is called.
class Collector {
public:
    explicit Collector(MidiNotes& out) : m_out(out) {}

    void noteOn(const MidiEvent& e)
    {
        ChannelState& channel = m_channels[static_cast<std::size_t>(e.channel)];
        // A key has room for one index, so the earlier note must be closed before the new one
        // takes its place; otherwise its end would stay at -1.
        end(channel, e.a, e.tick);
        MidiNote note;
        note.channel = e.channel;
        note.pitch = static_cast<std::uint8_t>(e.a);
        note.start = e.tick;
        note.end = -1;
        note.velocity = e.b;
        note.volume = static_cast<std::uint8_t>(channel.volume);
        note.expression = static_cast<std::uint8_t>(channel.expression);
        // The size before the push is the index the new note will have. An index stays valid when
        // the vector grows, where a pointer might not.
        channel.sounding[static_cast<std::size_t>(e.a)] = static_cast<int>(m_out.notes.size());
        m_out.notes.push_back(note);
    }

    void noteOff(const MidiEvent& e)
    {
        ChannelState& channel = m_channels[static_cast<std::size_t>(e.channel)];
        const int index = channel.sounding[static_cast<std::size_t>(e.a)];
        if (index < 0)
            return;
        // A key held by the pedal keeps its entry in sounding, so striking it again or reaching
        // the end of the file still closes its note.
        if (channel.pedal)
            channel.heldByPedal.push_back(index);
        else
            end(channel, e.a, e.tick);
    }

    void controller(const MidiEvent& e)
    {
        ChannelState& channel = m_channels[static_cast<std::size_t>(e.channel)];
        if (e.a == kChannelVolume) {
            channel.volume = e.b;
        } else if (e.a == kExpression) {
            channel.expression = e.b;
        } else if (e.a == kSustainPedal) {
            const bool down = e.b >= 64;
            if (channel.pedal && !down) {
                for (const int index : channel.heldByPedal) {
                    const int key = m_out.notes[static_cast<std::size_t>(index)].pitch;
                    // The key may have been struck again under the pedal. If note 5 was released
                    // and note 9 now sounds on the same key, index 5 no longer matches and note 9
                    // goes on. The test also passes over an index listed twice.
                    if (channel.sounding[static_cast<std::size_t>(key)] == index)
                        end(channel, key, e.tick);
                }
                channel.heldByPedal.clear();
            }
            channel.pedal = down;
        }
    }

    void finish(std::int64_t endTick)
    {
        for (ChannelState& channel : m_channels)
            for (int key = 0; key < 128; ++key)
                end(channel, key, endTick);
    }

private:
    void end(ChannelState& channel, int key, std::int64_t tick)
    {
        int& index = channel.sounding[static_cast<std::size_t>(key)];
        if (index < 0)
            return;
        MidiNote& note = m_out.notes[static_cast<std::size_t>(index)];
        // The end is never put before the start, so a note closed on its own start tick has length
        // zero.
        note.end = static_cast<std::int32_t>(std::max<std::int64_t>(tick, note.start));
        index = -1;
    }

    MidiNotes& m_out;
    std::array<ChannelState, 16> m_channels;
};

} // namespace

MidiNotes CollectNotes(const MidiFile& file)
{
    MidiNotes out;
    out.ticksPerQuarter = file.ticksPerQuarter;
    out.notes.reserve(file.noteOns);
    Collector collector(out);
    std::int64_t endTick = file.endTick;
    int tempo = 0;
    for (const MidiEvent& e : file.events) {
        // Raised to the latest event seen, so that finish does not close notes earlier than an
        // event beyond the file's stated end.
        endTick = std::max<std::int64_t>(endTick, e.tick);
        switch (e.kind) {
        case MidiEventKind::NoteOn:
            collector.noteOn(e);
            break;
        case MidiEventKind::NoteOff:
            collector.noteOff(e);
            break;
        case MidiEventKind::Controller:
            collector.controller(e);
            if (e.a == 111 && out.loopTick < 0) {
                out.loopTick = e.tick;
                out.loopByController = true;
            }
            break;
        case MidiEventKind::PitchBend:
            ++out.pitchBends;
            break;
        case MidiEventKind::LoopMark:
            // A loop mark replaces a place found by controller 111, even an earlier one; once a
            // mark is taken, later marks and controllers change nothing.
            if (e.a == 0 && (out.loopTick < 0 || out.loopByController)) {
                out.loopTick = e.tick;
                out.loopByController = false;
            }
            break;
        case MidiEventKind::Tempo:
            // Tempos of 500,000, 500,000 and 400,000 on different ticks give a firstTempo of
            // 500,000, one change and two entries in tempos, the repeat adding nothing.
            if (out.firstTempo == 0)
                out.firstTempo = e.a;
            else if (e.a != tempo)
                ++out.tempoChanges;
            if (e.a != tempo) {
                // Of tempos set at one tick, the last holds.
                if (!out.tempos.empty() && out.tempos.back().tick == e.tick)
                    out.tempos.back().microseconds = e.a;
                else
                    out.tempos.push_back({e.tick, e.a});
            }
            tempo = e.a;
            break;
        }
    }
    // Keeps the list starting at tick 0: a file whose first tempo comes at tick 480 plays at the
    // default 500,000 until then.
    if (out.tempos.empty() || out.tempos.front().tick > 0)
        out.tempos.insert(out.tempos.begin(), TempoChange{});
    collector.finish(endTick);
    out.endTick = endTick;
    return out;
}

std::vector<ChannelSummary> SummariseChannels(const MidiNotes& notes)
{
    std::array<ChannelSummary, 16> all{};
    for (const MidiNote& note : notes.notes) {
        ChannelSummary& s = all[static_cast<std::size_t>(note.channel)];
        // The count is still 0 at a channel's first note, which therefore sets both bounds; it
        // must be raised only after them.
        s.lowest = s.notes == 0 ? note.pitch : std::min<int>(s.lowest, note.pitch);
        s.highest = s.notes == 0 ? note.pitch : std::max<int>(s.highest, note.pitch);
        ++s.notes;
    }
    std::vector<ChannelSummary> out;
    for (std::size_t c = 0; c < all.size(); ++c) {
        if (all[c].notes == 0)
            continue;
        all[c].channel = static_cast<int>(c) + 1;
        out.push_back(all[c]);
    }
    return out;
}

// The factor is 40, not 20, because the amplitude is the square of the product. Velocity 64 with
// the rest at 127 gives about -11.9 dB, hence step 6; all at 127 gives 0, the loudest. Zero is
// turned away first, having no logarithm, and anything fainter than step 14 stays at 14 so that
// the note is still heard.
int ChipVolume(int velocity, int volume, int expression)
{
    if (velocity <= 0 || volume <= 0 || expression <= 0)
        return kQuietest;
    // 20 log10 of the amplitude in decibels, the chip attenuating 2 dB a step.
    const double decibels = 40.0 * (std::log10(velocity / 127.0) + std::log10(volume / 127.0) +
                                    std::log10(expression / 127.0));
    return std::clamp(static_cast<int>(std::lround(-decibels / 2.0)), 0, kQuietest);
}


} // namespace sonorak
