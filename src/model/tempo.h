#pragma once
// Tempo arithmetic shared by the sound data and the VGM writer.
//
// Four time steps make one beat. The beat count b is the tempo in beats per second, rounded;
// a note lasts 1 / (k * b) s for the divisor k of its duration code (duration.h), counted in
// frames of 1/60 s (1/50 s with PAL). The roundings follow 80-bit extended arithmetic exactly, so
// that the same tune gives the same bytes on every build.
#include <cstdint>
#include <string_view>

namespace sonorak {

// The tempo box, "PAL" and "Tempo précis". Without `exact`, every line lasts StepFrames frames
// and every note the frames of its duration code, each rounded on its own, as the BIOS data has
// always been written. With `exact`, line i of a list starts at frame round(i * F * 15 / bpm):
// lines last 7 or 8 frames at 120 BPM and every beat lasts 60/bpm s to the frame.
struct Tempo {
    long bpm = 120;
    bool pal = false;
    bool exact = false;
    bool operator==(const Tempo& other) const { return bpm == other.bpm && pal == other.pal && exact == other.exact; }
    bool operator!=(const Tempo& other) const { return !(*this == other); }
};

// The exact tempos: from 1 BPM to the tempo at which a line lasts one frame (900, PAL 750).
inline constexpr long kExactTempoMin = 1;
long ExactTempoMax(bool pal);

// Frames a second: 60, or 50 with PAL.
int FrameRate(const Tempo& tempo);

// Tempo / 60 rounded to nearest (ties to even) in extended precision: 30 gives 0, 90 gives 2.
long BeatCount(long bpm);

// Frames of a note of this duration code (a code of kDurations); -1 for any other code.
// Throws DivisionByZeroError when the beat count is 0 and TempoError when it is negative.
long FrameCount(std::string_view duration, const Tempo& tempo);

// Frames of one time step: the frame count of kStepDuration.
long StepFrames(const Tempo& tempo);

// With an exact tempo: the frame at which line `line` of a list starts, counted from the list's
// first line, round(line * F * 15 / bpm) with halves rounded up. Throws ExactTempoError outside
// kExactTempoMin .. ExactTempoMax.
std::uint64_t LineStartFrame(std::uint64_t line, const Tempo& tempo);

// Frames that `lines` lines last from line `first` on, with an exact tempo.
inline std::uint64_t LineFrames(std::uint64_t first, std::uint64_t lines, const Tempo& tempo)
{
    return LineStartFrame(first + lines, tempo) - LineStartFrame(first, tempo);
}

// The tempo heard, in beats per minute: F * 15 / StepFrames with the tempo in bands (128.57 at
// 120), the tempo itself when exact; 0 when no line can be played at this tempo.
double HeardBpm(const Tempo& tempo);

} // namespace sonorak
