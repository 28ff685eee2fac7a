#pragma once
// The duration codes of note lines: how many lines a note takes and how long it sounds.
#include <string_view>

namespace sonorak {

// A voice list is read one line a time step, four steps a beat: a note is its note line and the
// continuation lines "*" after it, 1 + continuations steps in all (BL 8, NO 4, CR 2, DC 1).
// The OS7 sound routines time a note in frames of 1/60 s (1/50 s PAL): with b beats a second
// it lasts 1 / (divisor * b) s, rounded to whole frames, then counted `multiple` times.
// "BL" is the "NO" count doubled after rounding, not a rounding of its own; the separator "__"
// fills one line but sounds half a step.
struct Duration {
    const char* code;
    int continuations;
    int divisor;
    int multiple;
};

// The codes in the order of the Note radio group (0 Blanche .. 3 Double Croche), then the
// separator's code, which no group item gives.
inline constexpr Duration kDurations[] = {
    {"BL", 7, 1, 2},
    {"NO", 3, 1, 1},
    {"CR", 1, 2, 1},
    {"DC", 0, 4, 1},
    {"__", 0, 8, 1},
};
// The codes the Note radio group gives: the first rows of kDurations.
inline constexpr int kNoteDurations = 4;

// The code of a note one time step long: its frame count is the length of every step.
inline constexpr std::string_view kStepDuration = "DC";

// The row of a duration code, compared exactly; nullptr for any other text.
const Duration* FindDuration(std::string_view code);

// Continuation lines that follow a note of this duration code; 0 for a code not in the table.
int ContinuationCount(std::string_view code);

} // namespace sonorak
