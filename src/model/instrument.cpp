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
    } else {
        sweep.start = std::min(15, volume + 8);
        sweep.changes = (sweep.start - volume) / -instrument.step;
    }
    if (sweep.changes == 0)
        sweep.step = sweep.period = 0;
    return sweep;
}

} // namespace sonorak
