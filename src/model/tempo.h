#pragma once
// Tempo arithmetic shared by the sound data and the VGM writer.
//
// Four time steps make one beat. The beat count b is the tempo in beats per second, rounded;
// a note lasts 1 / (k * b) s for the divisor k of its duration code (duration.h), counted in
// frames of 1/60 s (1/50 s with PAL). The roundings follow 80-bit extended arithmetic exactly, so
// that the same tune gives the same bytes on every build.
#include <string_view>

namespace sonorak {

struct Tempo {
    long bpm = 120;
    bool pal = false;
};

// Tempo / 60 rounded to nearest (ties to even) in extended precision: 30 gives 0, 90 gives 2.
long BeatCount(long bpm);

// Frames of a note of this duration code (a code of kDurations); -1 for any other code.
// Throws DivisionByZeroError when the beat count is 0 and TempoError when it is negative.
long FrameCount(std::string_view duration, const Tempo& tempo);

// Frames of one time step: the frame count of kStepDuration.
long StepFrames(const Tempo& tempo);

} // namespace sonorak
