#pragma once
// Noise lines, the lines of the noise channel's voice: "B2:CR:BLAN-3" is "B", the rate (0: N/512,
// 1: N/1024, 2: N/2048, 3: the rate of tone voice 3), ":", the duration code, ":", the kind
// ("BLAN" white noise, "PERI" periodic noise), "-", the volume; an instrument may follow
// (instrument.h). Rests, separators, continuation lines and "-" are those of the tone voices.
#include <string>
#include <string_view>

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

// The chip's noise control of a noise line: bit 2 set for white noise, bits 1-0 the rate; -1
// when the line is no noise line (its kind or rate unknown).
int NoiseControl(std::string_view line);

} // namespace sonorak
