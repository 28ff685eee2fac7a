#pragma once
// The computer keyboard as a piano, by the place of the keys (X keycodes, which follow the
// physical key whatever the layout): the lower letter row plays DO to SI with the sharps on the
// row above it, the upper letter row the next octave with its sharps on the digit row.
#include <optional>

class QKeyEvent;

struct PianoKey {
    int entryCode;   // 1 DO .. 12 SI
    int octaveShift; // 0 or 1
};

// The note the pressed key plays; none for a key off the piano or one held with Ctrl, Alt or
// Meta, which belongs to the menus.
std::optional<PianoKey> PianoKeyOf(const QKeyEvent& event);
