#pragma once
// Tone periods of the SN76489 for the twelve notes of eight octaves.
#include <string>
#include <string_view>

namespace sonorak {

// The period of a note name and octave as upper-case hex of 2 or 3 digits; "" when unknown.
// Rests ("##") and separators ("#=") take 0x714 in every octave.
std::string TonePeriodHex(std::string_view name, int octave);

// True for the rest ("##") and separator ("#=") names: silent lines that still load a period.
bool IsSilentNoteName(std::string_view name);

// The same period as a number; -1 when unknown.
int TonePeriod(std::string_view name, int octave);

} // namespace sonorak
