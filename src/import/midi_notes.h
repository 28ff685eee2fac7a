#pragma once
// The notes of a MIDI file: each with its start and end tick, the sustain pedal applied, and the
// velocity, channel volume and expression in force when it starts.
#include "midi_file.h"

#include <cstdint>
#include <vector>

namespace sonorak {

// Sixteen bytes: a note takes at most six bytes of the file (its start and end with running
// status), so the notes take under three times the file.
struct MidiNote {
    std::int32_t start = 0; // ticks, at most what 32 bits hold
    std::int32_t end = 0;
    std::uint8_t channel = 0; // 0..15
    std::uint8_t pitch = 0;   // MIDI note number, 69 = LA of octave 3 at 440 Hz
    std::uint8_t velocity = 0;
    std::uint8_t volume = 127;     // controller 7
    std::uint8_t expression = 127; // controller 11
};

// A tempo that holds from `tick` on.
struct TempoChange {
    std::int64_t tick = 0;
    int microseconds = 500000; // per quarter note; 500,000 is 120 BPM, a file's tempo when unset
};

struct MidiNotes {
    int ticksPerQuarter = 0;
    std::vector<MidiNote> notes; // by start tick, in file order within one tick
    int firstTempo = 0;          // microseconds per quarter note; 0 when the file sets none
    int tempoChanges = 0;        // tempo events after the first that change it
    std::vector<TempoChange> tempos; // every tempo in force, from tick 0 (500,000 there if unset)
    std::int64_t endTick = 0;    // the end of the file
    int pitchBends = 0;          // pitch bend events, which no note line can hold
    // Where the file's loop starts, -1 when it marks none: its first "loopStart" text or marker,
    // else its first controller 111 (as RPG Maker and other game tools write it).
    std::int64_t loopTick = -1;
    bool loopByController = false;
};

// The notes of every channel. A note ends at its note-off, or with the sustain pedal
// (controller 64) down at the pedal's release; a second start of the same key on the same
// channel ends the first; a note still sounding at the end of the file ends there.
MidiNotes CollectNotes(const MidiFile& file);

// What one channel plays, for choosing the channels.
struct ChannelSummary {
    int channel = 0; // 1..16
    int notes = 0;
    int lowest = 0;  // MIDI note numbers
    int highest = 0;
};

// The channels that hold notes, in channel order.
std::vector<ChannelSummary> SummariseChannels(const MidiNotes& notes);

// The chip's volume step for a note: (velocity x volume x expression / 127^3)^2 in 2 dB steps.
int ChipVolume(int velocity, int volume, int expression);

} // namespace sonorak
