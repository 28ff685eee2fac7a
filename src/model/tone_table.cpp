#include "tone_table.h"

#include "note_line.h"

#include <algorithm>
#include <cmath>

namespace sonorak {
namespace {

struct ToneRow {
    const char* name;
    int period[8];
};

// 3579545 / (32 * f), f the equal-tempered pitch with LA of octave 3 at 440 Hz.
// Octave 0 and DO..SOL# of octave 1 exceed the 10-bit period register; they are kept as they are.
constexpr ToneRow kTones[] = {
    {"DO", {3420, 1710, 855, 427, 214, 107, 53, 27}},
    {"DO #", {3228, 1614, 807, 404, 202, 101, 50, 25}},
    {"RE", {3047, 1523, 762, 381, 190, 95, 48, 24}},
    {"RE #", {2876, 1438, 719, 359, 180, 90, 45, 22}},
    {"MI", {2715, 1357, 679, 339, 170, 85, 42, 21}},
    {"FA", {2562, 1281, 641, 320, 160, 80, 40, 20}},
    {"FA #", {2418, 1209, 605, 302, 151, 76, 38, 19}},
    {"SOL", {2283, 1141, 571, 285, 143, 71, 36, 18}},
    {"SOL#", {2155, 1077, 539, 269, 135, 67, 34, 17}},
    {"LA", {2034, 1017, 508, 254, 127, 64, 32, 16}},
    {"LA #", {1919, 960, 480, 240, 120, 60, 30, 15}},
    {"SI", {1812, 906, 453, 226, 113, 57, 28, 14}},
};

// Silent lines still load a period: SI of octave 0.
constexpr int kSilentPeriod = 1812;

} // namespace

bool IsSilentNoteName(std::string_view name)
{
    return name == "##" || name == "#=";
}

int TonePeriod(std::string_view name, int octave)
{
    if (IsSilentNoteName(name))
        return kSilentPeriod;
    if (octave < 0 || octave > 7)
        return -1;
    for (const ToneRow& row : kTones)
        if (name == row.name)
            return row.period[octave];
    return -1;
}

std::string TonePeriodHex(std::string_view name, int octave)
{
    const int period = TonePeriod(name, octave);
    return period < 0 ? std::string() : UpperHex(static_cast<unsigned long>(period), 2);
}

NearestNote NearestTone(int period)
{
    NearestNote best;
    double distance = 1e9;
    period = std::max(period, 1);
    for (int octave = 1; octave <= 7; ++octave)
        for (int row = 0; row < 12; ++row) {
            const int p = kTones[row].period[octave];
            if (p > 1023)
                continue;
            // The frequency goes as 1 / period: a ratio of periods is the interval.
            const double cents = 1200.0 * std::log2(static_cast<double>(p) / period);
            if (std::fabs(cents) < distance) {
                distance = std::fabs(cents);
                best = {row + 1, octave, p, cents};
            }
        }
    return best;
}

} // namespace sonorak
