#pragma once
// A Standard MIDI File read from bytes into the few events an import needs, in time order.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace sonorak {

enum class MidiEventKind { NoteOn, NoteOff, Controller, PitchBend, Tempo };

struct MidiEvent {
    std::int64_t tick = 0;
    MidiEventKind kind = MidiEventKind::NoteOn;
    int channel = 0; // 0..15 (MIDI channel 1..16); 0 for a tempo
    int a = 0;       // note or controller number; microseconds per quarter note for a tempo
    int b = 0;       // velocity or controller value
};

struct MidiFile {
    int ticksPerQuarter = 0;
    std::vector<MidiEvent> events; // by tick; events of one tick in file order, track by track
    std::int64_t endTick = 0;      // the tick of the last event of any track
};

// The largest file read: far beyond any tune, small enough to read whole.
inline constexpr std::size_t kMaxMidiFileBytes = 16u << 20;

// The bytes of the file at `path`, read no further than just past kMaxMidiFileBytes, so that a
// larger file is refused by ReadMidiFile without being read whole. Throws FileOpenError.
std::string ReadMidiBytes(const std::string& path);
// The same from an open stream (standard input); `name` is the one FileOpenError gives.
std::string ReadMidiStream(std::FILE* in, const std::string& name);

// Reads format 0 and 1 files timed in ticks per quarter note. Throws MidiFileError with the
// French reason for anything else: not a MIDI file, truncated, format 2, SMPTE frames, too big.
MidiFile ReadMidiFile(std::string_view bytes);

} // namespace sonorak
