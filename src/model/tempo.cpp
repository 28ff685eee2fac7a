#include "tempo.h"

#include "duration.h"
#include "errors.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace sonorak {
namespace {

static_assert(sizeof(long double) >= 10, "the tempo roundings need 80-bit extended precision");

// 1/60 rounded to the 64-bit significand: slightly above 1/60.
const long double kOneSixtieth = 1.0L / 60.0L;

// Frame periods with a 40-bit significand, rounded up from 1/60 s and 1/50 s:
// round(2^45 / 60) / 2^45 and round(2^45 / 50) / 2^45.
constexpr long double kTwoPow45 = 35184372088832.0L;
constexpr long double kFramePeriodNtsc = 586406201481.0L / kTwoPow45;
constexpr long double kFramePeriodPal = 703687441777.0L / kTwoPow45;

long roundToEven(long double value)
{
    // The default rounding mode is to nearest, ties to even.
    return static_cast<long>(std::nearbyintl(value));
}

} // namespace

long BeatCount(long bpm)
{
    return roundToEven(static_cast<long double>(bpm) * kOneSixtieth);
}

long FrameCount(std::string_view duration, const Tempo& tempo)
{
    const Duration* row = FindDuration(duration);
    if (!row)
        return -1;
    // A long tune asks the same few counts again and again: the last one of each duration is
    // kept, as the extended-precision rounding costs more than the rest of a line's work.
    struct Known {
        const Duration* row = nullptr;
        long bpm = 0;
        bool pal = false;
        long frames = 0;
    };
    thread_local std::array<Known, 8> known;
    Known& slot = known[static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(row) / sizeof(Duration)) % known.size()];
    if (slot.row == row && slot.bpm == tempo.bpm && slot.pal == tempo.pal)
        return slot.frames;
    const long beats = BeatCount(tempo.bpm);
    if (beats == 0)
        throw DivisionByZeroError();
    if (beats < 0)
        throw TempoError(tempo.bpm);
    const long double period = tempo.pal ? kFramePeriodPal : kFramePeriodNtsc;
    const long double seconds = 1.0L / (static_cast<long double>(row->divisor) * beats);
    const long frames = row->multiple * roundToEven(seconds / period);
    slot = Known{row, tempo.bpm, tempo.pal, frames};
    return frames;
}

long StepFrames(const Tempo& tempo)
{
    return FrameCount(kStepDuration, tempo);
}

long ExactTempoMax(bool pal)
{
    return pal ? 750 : 900;
}

int FrameRate(const Tempo& tempo)
{
    return tempo.pal ? 50 : 60;
}

std::uint64_t LineStartFrame(std::uint64_t line, const Tempo& tempo)
{
    if (tempo.bpm < kExactTempoMin || tempo.bpm > ExactTempoMax(tempo.pal))
        throw ExactTempoError(tempo.bpm, ExactTempoMax(tempo.pal));
    // A beat is four lines and lasts 60 / bpm s: a line lasts F * 15 / bpm frames.
    const auto bpm = static_cast<std::uint64_t>(tempo.bpm);
    const std::uint64_t twice = 2 * line * static_cast<std::uint64_t>(FrameRate(tempo)) * 15;
    return (twice + bpm) / (2 * bpm);
}

double HeardBpm(const Tempo& tempo)
{
    if (tempo.exact)
        return tempo.bpm >= kExactTempoMin && tempo.bpm <= ExactTempoMax(tempo.pal) ? static_cast<double>(tempo.bpm) : 0.0;
    const long beats = BeatCount(tempo.bpm);
    if (beats <= 0)
        return 0.0;
    const long frames = StepFrames(tempo);
    return frames > 0 ? FrameRate(tempo) * 15.0 / static_cast<double>(frames) : 0.0;
}

} // namespace sonorak
