/*
 * Finds the note of a key event by looking up its native scan code in a fixed table, after turning
 * away menu chords.
 */
#include "piano_keys.h"

#include <QKeyEvent>

namespace {

struct PlacedKey {
    quint32 scanCode;
    PianoKey key;
};
// Each scan code appears once, so the order of entries doesn't matter; code 39 gives entry 2 with
// no octave shift.
constexpr PlacedKey kPianoKeys[] = {
    {52, {1, 0}},  {39, {2, 0}},  {53, {3, 0}},  {40, {4, 0}},  {54, {5, 0}},  {55, {6, 0}},
    {42, {7, 0}},  {56, {8, 0}},  {43, {9, 0}},  {57, {10, 0}}, {44, {11, 0}}, {58, {12, 0}},
    {24, {1, 1}},  {11, {2, 1}},  {25, {3, 1}},  {12, {4, 1}},  {26, {5, 1}},  {27, {6, 1}},
    {14, {7, 1}},  {28, {8, 1}},  {15, {9, 1}},  {29, {10, 1}}, {16, {11, 1}}, {30, {12, 1}},
};

} // namespace

std::optional<PianoKey> PianoKeyOf(const QKeyEvent& event)
{
    // Shift isn't listed, so a shifted key still plays.
    const Qt::KeyboardModifiers chords = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (event.modifiers() & chords)
        return std::nullopt;
    for (const PlacedKey& placed : kPianoKeys)
        if (placed.scanCode == event.nativeScanCode())
            return placed.key;
    return std::nullopt;
}
