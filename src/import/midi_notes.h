#pragma once
// The notes of a MIDI file: each with its start and end tick, the sustain pedal applied, and the
// velocity, channel volume and expression in force when it starts.
#include "midi_file.h"

#include <cstdint>
#include <vector>

namespace sonorak {

struct MidiNote {
    int channel = 0; // 0..15
    int pitch = 0;   // MIDI note number, 69 = LA of octave 3 at 440 Hz
    std::int64_t start = 0;
    std::int64_t end = 0;
    int velocity = 0;
    int volume = 127;     // controller 7
    int expression = 127; // controller 11
};

struct MidiNotes {
    int ticksPerQuarter = 0;
    std::vector<MidiNote> notes; // by start tick, in file order within one tick
    int firstTempo = 0;          // microseconds per quarter note; 0 when the file sets none
    int tempoChanges = 0;        // tempo events after the first that change it
    int pitchBends = 0;          // pitch bend events, which no note line can hold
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

} // namespace sonorak
