#pragma once
// A Standard MIDI File read from bytes into the few events an import needs, in time order.
#include "files/text_file.h"
#include "model/errors.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace sonorak {

// A MIDI file that cannot be imported: not a MIDI file, truncated, of a kind not read, no notes.
class MidiFileError : public Error {
public:
    using Error::Error;
};

// LoopMark: a text or marker meta event "loopStart" or "loopEnd" (any case), as game tools mark
// a tune's loop: `a` is 0 for the start, 1 for the end.
enum class MidiEventKind : std::uint8_t { NoteOn, NoteOff, Controller, PitchBend, Tempo, LoopMark };

// Twelve bytes, so the events of a file take at most four times its size: the shortest event
// in a file, a note with running status, is three bytes.
struct MidiEvent {
    std::int32_t tick = 0; // the deltas added up: at most what 32 bits hold
    MidiEventKind kind = MidiEventKind::NoteOn;
    std::uint8_t channel = 0; // 0..15 (MIDI channel 1..16); 0 for a tempo
    std::uint8_t b = 0;       // velocity or controller value
    std::int32_t a = 0;       // note or controller number; microseconds per quarter note for a tempo
};

struct MidiFile {
    int ticksPerQuarter = 0;
    std::vector<MidiEvent> events; // by tick; events of one tick in file order, track by track
    std::int64_t endTick = 0;      // the tick of the last event of any track
    std::size_t noteOns = 0;       // note-on events with a velocity, so notes can be sized once
};

// The largest file read: far beyond any tune, small enough to read whole; as for a song.
inline constexpr std::size_t kMaxMidiFileBytes = kLargestTextFile;

// The bytes of the regular file at `path`. Anything else (a FIFO, a device, a folder) is
// refused before a read can block on it, and a file over kMaxMidiFileBytes before it is read.
// Throws FileOpenError or MidiFileError.
std::string ReadMidiBytes(const std::string& path);
// The same from an open stream (standard input), read no further than just past
// kMaxMidiFileBytes; `name` is the one FileOpenError gives.
std::string ReadMidiStream(std::FILE* in, const std::string& name);
// The same, appended to `bytes`, whose room the caller may have made.
void ReadMidiStream(std::FILE* in, const std::string& name, std::string& bytes);

// Reads format 0 and 1 files timed in ticks per quarter note, checking every byte of every
// track. Throws MidiFileError with the French reason for anything else: not a MIDI file,
// truncated, damaged, format 2, SMPTE frames, too big.
MidiFile ReadMidiFile(std::string_view bytes);

} // namespace sonorak
