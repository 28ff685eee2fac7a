#pragma once
// Instruments: the attenuation sweeps of the BIOS sound routines, named, kept in a note line after
// its volume as "/" and a four-letter code ("O4:NO:DO  -2/PIAN"). A line without one is played
// flat, as every line always was.
#include <cstdint>
#include <string_view>

namespace sonorak {

struct Instrument {
    const char* name;  // as the window shows it
    const char* code;  // in the line, after "/"; empty for "Plat"
    int step;          // attenuation added at each change: + quieter, - louder
    int period;        // frames between two changes
    int periodStep = 0;   // tone period added at each change of a glissando: - higher, + lower
    int periodFrames = 0; // frames between two of its changes
};

// "Plat", then the decays and the swell.
inline constexpr Instrument kInstruments[] = {
    {"Plat", "", 0, 0},
    {"Piano", "PIAN", 1, 3},     // dies away in under a second
    {"Pizz", "PIZZ", 2, 1},      // plucked: gone in a few frames
    {"Cloche", "CLOC", 1, 8},    // a long ring
    {"Crescendo", "CRES", -1, 3}, // swells from 8 steps quieter to the note's volume
    // The BIOS's frequency sweeps, on tone notes only: the pitch slides while the note lasts.
    {"Glissando montant", "GLMO", 0, 0, -2, 1},
    {"Glissando descendant", "GLDE", 0, 0, 2, 1},
};
inline constexpr int kInstrumentCount = sizeof kInstruments / sizeof kInstruments[0];

// The line without its instrument: everything before the first "/".
std::string_view WithoutInstrument(std::string_view line);
// The instrument a line names; "Plat" without one; nullptr for a code that is no instrument.
const Instrument* InstrumentOf(std::string_view line);
// The line with `instrument` in place of the one it had ("Plat" removes it).
std::string WithInstrument(std::string_view line, const Instrument& instrument);

// An attenuation sweep as the BIOS plays it: the note starts at `start`, then `changes` times,
// every `period` frames, `step` is added. Clamped so the attenuation never wraps: it stays
// within 0 to 15, which the BIOS does not check. A decay whose steps cannot land on 15 (Pizz's
// 2 from an even volume, Piano's 1 from 0, past the 14 changes a nibble counts) goes silent where
// its next change would come: the note ends there and a silent one holds its period.
struct AttenuationSweep {
    int start = 0;
    int step = 0;
    int changes = 0; // 0: no sweep
    int period = 0;
    int silentAt = 0; // frames from the note's start to its silence; 0: it lands on 15 or swells
};
AttenuationSweep SweepOf(const Instrument& instrument, int volume);
// The attenuation a sweep gives `frames` frames into its note (0 at its start).
int SweepAttenuationAt(const AttenuationSweep& sweep, std::int64_t frames);

// A frequency sweep as the BIOS plays it, on a tone note of `frames` frames that starts at
// `period`: `changes` times, every `every` frames, `step` is added to the period. Clamped so the
// period stays within 1 to 1023 (the BIOS wraps it), and to what one note's step count and
// duration byte hold; none for a period the chip cannot play.
struct FrequencySweep {
    int step = 0;
    int every = 0;
    int changes = 0; // 0: no sweep
};
FrequencySweep GlideOf(const Instrument& instrument, int period, std::uint64_t frames);

} // namespace sonorak
