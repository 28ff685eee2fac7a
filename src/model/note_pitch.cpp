/*
 * Turns note lines into row numbers and writes them back on another row. For tone notes the number
 * is twelve times the octave plus the entry code less one, and NotePitch reads back what
 * WithNotePitch writes. Noise lines are matched against the drum pad table instead. Both writers
 * go through one helper that replaces the head and the name and carries the rest over.
 */
#include "note_pitch.h"

#include "instrument.h"
#include "noise_line.h"
#include "note_line.h"

#include <exception>
#include <iterator>

namespace sonorak {
namespace {

// The note buttons' name field (four characters) of entry code 1..12.
std::string nameField(int entryCode)
{
    const std::string line = BuildNoteLine(entryCode, 0, 0, 0); // "O0:BL:DO  -0"
    // The octave and duration only fill the six characters "O0:BL:", so the name field starts at
    // index 6.
    return line.substr(6, 4);
}

// "O4:" or "B2:", the duration code, ":", the name field, "-", the volume text and the instrument
// of `line`: a line rebuilt around a new head and name, everything else as it stood.
std::string rebuilt(std::string_view line, std::string_view head, std::string_view name)
{
    const std::string_view bare = WithoutInstrument(line);
    std::string text(head);
    text += ParseDuration(bare);
    text += ':';
    text += name;
    text += '-';
    text += ParseVolume(bare);
    text += line.substr(bare.size());
    return text;
}

} // namespace

std::string PitchName(int pitch)
{
    // Pitch 49 leaves 1 after division by 12, which is entry code 2, "DO #".
    return std::string(TrimControl(nameField(pitch % kSemitones + 1)));
}

int NotePitch(std::string_view line)
{
    if (line.size() < 2 || line[0] != 'O' || line[1] < '0' || line[1] > '7')
        return -1;
    const int code = EntryCodeOfName(ParseNoteName(WithoutInstrument(line)));
    // "O4:NO:DO #-0" gives 4 * 12 + 2 - 1 = 49. Rests and separators have code 0 and end at -1.
    return code > 0 ? (line[1] - '0') * kSemitones + code - 1 : -1;
}

std::string WithNotePitch(std::string_view line, int pitch)
{
    // The pitch must lie in 0..95, as 96 would write the octave digit 8, which NotePitch rejects.
    const char head[] = {'O', static_cast<char>('0' + pitch / kSemitones), ':', '\0'};
    return rebuilt(line, head, nameField(pitch % kSemitones + 1));
}

int DrumPadOf(std::string_view line)
{
    const int control = NoiseControl(line);
    if (control < 0)
        return -1;
    const bool white = control & 4;
    const int rate = control & 3;
    const Instrument* instrument = InstrumentOf(line);
    const std::string_view code = instrument ? instrument->code : "";
    // Both fallbacks keep the lowest matching pad while the scan goes on for an exact match. White
    // noise at rate 2 has no pad of its own and falls back to pad 2. Pads 3 and 4 have equal
    // settings, so such a line reads as pad 3.
    int sameNoise = -1, sameKind = -1;
    for (int pad = 0; pad < static_cast<int>(std::size(kDrumPads)); ++pad) {
        const DrumPad& drum = kDrumPads[pad];
        if (drum.white != white)
            continue;
        if (sameKind < 0)
            sameKind = pad;
        if (drum.rate != rate)
            continue;
        if (code == drum.instrument)
            return pad;
        if (sameNoise < 0)
            sameNoise = pad;
    }
    return sameNoise >= 0 ? sameNoise : sameKind;
}

std::string WithDrumPad(std::string_view line, int pad)
{
    const DrumPad& drum = kDrumPads[pad];
    const char head[] = {kNoisePrefix, static_cast<char>('0' + drum.rate), ':', '\0'};
    // The old instrument is cut off first, because the helper would carry it over into the new
    // line.
    const std::string noise = rebuilt(WithoutInstrument(line), head, drum.white ? kWhiteNoise : kPeriodicNoise);
    // A pad code that matches no table entry leaves the first instrument selected.
    const Instrument* instrument = &kInstruments[0];
    for (const Instrument& i : kInstruments)
        if (std::string_view(i.code) == drum.instrument)
            instrument = &i;
    return WithInstrument(noise, *instrument);
}

int VolumeDigit(std::string_view line, int fallback)
{
    try {
        // Without the cut, the instrument's characters would follow the digit and NoteVolume would
        // throw.
        return NoteVolume(ParseVolume(WithoutInstrument(line)), line);
    } catch (const std::exception&) {
        return fallback; // drawn, not played: a line the outputs refuse is still shown
    }
}

} // namespace sonorak
