/*
 * Builds noise lines as text and reads them back into a control value. DrumLines looks up a pad,
 * has BuildNoiseLine write its line and adds the continuation lines its duration needs;
 * NoiseControl goes the other way.
 */
#include "noise_line.h"

#include "duration.h"
#include "note_line.h"

namespace sonorak {

bool IsNoiseLine(std::string_view line)
{
    // Only the prefix and rate are checked, so the kind may still be unknown.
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

std::vector<std::string> DrumLines(int entryCode, int octave, int duration, int volume)
{
    if (entryCode < 1 || entryCode > 12)
        return NoteLines(entryCode, octave, duration, volume);
    const DrumPad& pad = kDrumPads[entryCode - 1];
    std::string line = BuildNoiseLine(pad.white, pad.rate, duration, volume);
    if (*pad.instrument)
        line.append("/").append(pad.instrument);
    // The length is read back from the finished line's duration code; the first element is a
    // placeholder.
    std::vector<std::string> lines(static_cast<std::size_t>(ContinuationCount(ParseDuration(line))) + 1,
                                   std::string(kContinuationLine));
    lines.front() = std::move(line);
    return lines;
}

int NoiseControl(std::string_view line)
{
    if (!IsNoiseLine(line))
        return -1;
    const std::string name = ParseNoteName(line);
    const int rate = line[1] - '0';
    // White noise at rate 2 gives 4 | 2 = 6, periodic noise at the same rate gives 2.
    if (name == kWhiteNoise)
        return 4 | rate;
    if (name == kPeriodicNoise)
        return rate;
    return -1;
}

} // namespace sonorak
