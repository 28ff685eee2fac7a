#pragma once
// Noise lines, the lines of the noise channel's voice: "B2:CR:BLAN-3" is "B", the rate (0: N/512,
// 1: N/1024, 2: N/2048, 3: the rate of tone voice 3), ":", the duration code, ":", the kind
// ("BLAN" white noise, "PERI" periodic noise), "-", the volume; an instrument may follow
// (instrument.h). Rests, separators, continuation lines and "-" are those of the tone voices.
#include <string>
#include <string_view>
#include <vector>

namespace sonorak {

inline constexpr char kNoisePrefix = 'B';
inline constexpr std::string_view kWhiteNoise = "BLAN";
inline constexpr std::string_view kPeriodicNoise = "PERI";
// The rate that follows tone voice 3.
inline constexpr int kVoice3Rate = 3;

// Whether a line is a noise note line: "B", a rate digit, then a note line's fields.
bool IsNoiseLine(std::string_view line);

// The noise line of a duration index (0 BL .. 3 DC) and a volume (0..15).
std::string BuildNoiseLine(bool white, int rate, int duration, int volume);

// The drum pads: the note keys of the noise's voice list, entry codes 1 (DO) to 12 (SI). Each
// sets the kind, the rate and the instrument; the "Type de note" and "Volume" groups give the
// rest, as for notes.
struct DrumPad {
    const char* name; // as the window says it
    bool white;
    int rate;
    const char* instrument; // an instrument code (instrument.h), "" for none
};
inline constexpr DrumPad kDrumPads[12] = {
    {"Grosse caisse", false, 2, "PIZZ"},      {"Grosse caisse sourde", false, 1, "PIZZ"},
    {"Caisse claire", true, 1, "PIAN"},       {"Coup de baguette", true, 0, "PIZZ"},
    {"Charleston fermée", true, 0, "PIZZ"},   {"Charleston ouverte", true, 0, "CLOC"},
    {"Tom basse", false, 2, "PIAN"},          {"Tom médium", false, 1, "PIAN"},
    {"Tom aigu", false, 0, "PIAN"},           {"Cymbale crash", true, 1, "CLOC"},
    {"Cymbale ride", true, 0, "CLOC"},        {"Bruit de la voix 3", true, kVoice3Rate, ""},
};

// The lines a drum pad enters (entry codes 1 to 12), or a rest or a separator (13, 14), for a
// duration index (0 BL .. 3 DC) and a volume: the note line and its continuation lines.
std::vector<std::string> DrumLines(int entryCode, int octave, int duration, int volume);

// The chip's noise control of a noise line: bit 2 set for white noise, bits 1-0 the rate; -1
// when the line is no noise line (its kind or rate unknown).
int NoiseControl(std::string_view line);

} // namespace sonorak
