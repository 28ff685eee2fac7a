#pragma once
// Voice lines as sound data for the ColecoVision BIOS (OS7) sound routines:
// four bytes a note (channel, period low byte, volume and period high nibble, frames),
// closed by the voice's end byte, written as sdcc/ASxxxx ".db" lines.
#include "model/line_list.h"
#include "model/tempo.h"
#include "model/text_lines.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace sonorak {

// Appends the sound data of one voice line for voice 1..3, or 4 for the noise: a note line gives
// its four bytes (six for an instrument's sweep, five for a swept noise note), "-" the end byte,
// "*" nothing. Throws on a tempo without beats and on a line that is
// not a note (ConversionError for its octave or volume, InvalidLineError otherwise).
void LineToSoundData(std::string_view line, int voice, const Tempo& tempo, TextLines& target);

// The end byte line of voice 1..3 or 4 (the noise): ".db 0x50", ".db 0x90", ".db 0xD0", ".db 0x10".
const char* EndByteLine(int voice);


// What takes the lines of a long translation as it goes, so they can be shown before it ends:
// given the target each time it holds kHandOverLines lines or more, it moves them out of it, or
// leaves them to grow. It may throw to stop the translation there. The first piece is a few
// screens of a code view, so a view waits only for those.
using HandOver = std::function<void(TextLines&)>;
inline constexpr std::size_t kHandOverLines = 128;
// Gives `target` to `handOver`, when there is one, once it holds kHandOverLines lines or more.
void OfferLines(TextLines& target, const HandOver& handOver);

// "voix1:" .. "voix3:" (number 1..3), or "bruit:" (number 4, the noise), and the sound data of
// every line of the voice list; `handOver`, when given, takes the lines as they come.
void AppendVoiceSoundData(const LineList& voice, int number, const Tempo& tempo, TextLines& target,
                          const HandOver& handOver = {});

// "V1P1:" etc. and the sound data of every line of a slot, for the slot's voice; `handOver`,
// when given, takes the lines as they come.
void AppendSlotSoundData(const std::string& name, const LineList& slot, int voice,
                         const Tempo& tempo, TextLines& target, const HandOver& handOver = {});

} // namespace sonorak
