#pragma once
// The pitch of a note line as one number, and the line moved to another pitch: the piano roll's
// rows. Tone notes count semitones from DO of octave 0 (0) to SI of octave 7 (95); noise lines
// stand on the row of their drum pad.
#include <string>
#include <string_view>

namespace sonorak {

inline constexpr int kSemitones = 12;            // DO .. SI, entry codes 1 .. 12
inline constexpr int kPitches = 8 * kSemitones;  // octaves 0 .. 7

// The pitch (0..95) of a tone note line with one of the note buttons' names and an octave digit
// 0 to 7; -1 for rests, separators, noise lines, "-", "*" and any other text. Never throws.
int NotePitch(std::string_view line);

// The note name of pitch `pitch` (0..95) as ParseNoteName gives it: "DO", "DO #" .. "SI".
std::string PitchName(int pitch);

// Tone note line `line` at pitch `pitch` (0..95): its octave digit and name field as the note
// buttons write them, its duration code, volume text and instrument kept as they stand.
std::string WithNotePitch(std::string_view line, int pitch);

// The drum pad (0..11, kDrumPads) a noise line sounds like: the pad of its kind, rate and
// instrument, else the first of its kind and rate, else the first of its kind; -1 for a line that
// is no noise note (rests and separators included).
int DrumPadOf(std::string_view line);

// Noise line `line` as drum pad `pad` (0..11): the pad's kind, rate and instrument, the line's
// duration code and volume text kept.
std::string WithDrumPad(std::string_view line, int pad);

// The volume of a line as the outputs read it (NoteVolume), 0..15; `fallback` for a volume they
// refuse. Never throws.
int VolumeDigit(std::string_view line, int fallback = 0);

} // namespace sonorak
