#include "noise_line.h"

#include "duration.h"
#include "note_line.h"

namespace sonorak {

bool IsNoiseLine(std::string_view line)
{
    return line.size() >= 2 && line[0] == kNoisePrefix && line[1] >= '0' && line[1] <= '3';
}

std::string BuildNoiseLine(bool white, int rate, int duration, int volume)
{
    std::string line{kNoisePrefix, static_cast<char>('0' + rate), ':'};
    line += kDurations[duration].code;
    line += ':';
    line += white ? kWhiteNoise : kPeriodicNoise;
    line += '-';
    line += "0123456789ABCDEF"[volume & 0xF];
    return line;
}

int NoiseControl(std::string_view line)
{
    if (!IsNoiseLine(line))
        return -1;
    const std::string name = ParseNoteName(line);
    const int rate = line[1] - '0';
    if (name == kWhiteNoise)
        return 4 | rate;
    if (name == kPeriodicNoise)
        return rate;
    return -1;
}

} // namespace sonorak
