/*
 * Reads and rewrites the instrument code at the end of a note line, and turns an instrument into
 * the numbers of its volume and pitch sweeps. InstrumentOf yields the table entry that SweepOf and
 * GlideOf take by reference, so its nullptr has to be ruled out first. SweepAttenuationAt then
 * evaluates the result of SweepOf at a given frame.
 */
#include "instrument.h"

#include <algorithm>
#include <string>

namespace sonorak {

std::string_view WithoutInstrument(std::string_view line)
{
    return line.substr(0, line.find('/'));
}

const Instrument* InstrumentOf(std::string_view line)
{
    const std::size_t slash = line.find('/');
    if (slash == std::string_view::npos)
        return &kInstruments[0];
    const std::string_view code = line.substr(slash + 1);
    // The empty code of "Plat" is skipped, so a line ending in a bare "/" gives nullptr.
    for (const Instrument& instrument : kInstruments)
        if (*instrument.code && code == instrument.code)
            return &instrument;
    return nullptr;
}

std::string WithInstrument(std::string_view line, const Instrument& instrument)
{
    std::string result(WithoutInstrument(line));
    if (*instrument.code)
        result.append("/").append(instrument.code);
    return result;
}

AttenuationSweep SweepOf(const Instrument& instrument, int volume)
{
    AttenuationSweep sweep;
    volume = std::clamp(volume, 0, 15);
    sweep.start = volume;
    if (instrument.step == 0)
        return sweep;
    sweep.step = instrument.step;
    sweep.period = instrument.period;
    if (instrument.step > 0) {
        // Down to silence at most; ALEN, the changes plus one, is a nibble.
        sweep.changes = std::min(14, (15 - volume) / instrument.step);
        // Pizz from 4 makes 5 changes and stops at 14, so it falls silent at frame 6.
        if (volume + sweep.step * sweep.changes < 15)
            sweep.silentAt = (sweep.changes + 1) * instrument.period;
    } else {
        // The volume is where the swell ends: 10 starts at 15 and makes 5 changes.
        sweep.start = std::min(15, volume + 8);
        sweep.changes = (sweep.start - volume) / -instrument.step;
    }
    if (sweep.changes == 0)
        sweep.step = sweep.period = 0;
    return sweep;
}

int SweepAttenuationAt(const AttenuationSweep& sweep, std::int64_t frames)
{
    // Tested before `changes`, which can be 0 with silentAt set: Pizz from 14 goes silent at frame
    // 1.
    if (sweep.silentAt > 0 && frames >= sweep.silentAt)
        return 15;
    // The period is 0 here too, so this return keeps the division below from dividing by zero.
    if (sweep.changes == 0)
        return sweep.start;
    return sweep.start + sweep.step * static_cast<int>(std::min<std::int64_t>(sweep.changes, frames / sweep.period));
}

FrequencySweep GlideOf(const Instrument& instrument, int period, std::uint64_t frames)
{
    FrequencySweep glide;
    if (instrument.periodStep == 0 || period < 1 || period > 1023)
        return glide;
    const int step = instrument.periodStep, every = instrument.periodFrames;
    const int room = step < 0 ? (period - 1) / -step : (1023 - period) / step;
    // Its step count, the changes and one, is a byte; the glide lasts steps x every frames and
    // one note holds 255 frames at most.
    const auto steps = static_cast<int>(std::min<std::uint64_t>({frames / static_cast<std::uint64_t>(every),
                                                                  static_cast<std::uint64_t>(255 / every),
                                                                  static_cast<std::uint64_t>(room) + 1}));
    // One step is the starting period alone, hence no glide. Period 4 with step -2 has room for 1
    // change, so 2 steps at most: 4, then 2.
    if (steps >= 2)
        glide = {step, every, steps - 1};
    return glide;
}

} // namespace sonorak
