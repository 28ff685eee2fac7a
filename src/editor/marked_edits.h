#pragma once
// Edits of many notes at once: the marked notes of the active voice list moved by semitones or
// given one volume, and a pattern slot copied into another slot, of any voice.
#include "document.h"

namespace sonorak {

// What an edit of the marked notes did.
struct MarkedEditCount {
    int changed = 0;  // note lines rewritten
    int kept = 0;     // marked notes left as they were: they would leave octaves 0 to 7
};

// Moves every marked note line of the active voice list by `semitones` (±1 a semitone, ±12 an
// octave), keeping its duration code and volume. Rests, separators, "-" and "*" stay; a note
// that would leave octaves 0 to 7 stays and is counted in `kept`. Rewritten lines keep their
// mark, so the same notes can be moved again.
MarkedEditCount TransposeMarkedNotes(Document& doc, int semitones);

// Gives every marked note line of the active voice list the volume `volume` (0..15), keeping
// its octave, duration code and note name; rests and separators stay, rewritten lines keep
// their mark.
MarkedEditCount SetMarkedVolume(Document& doc, int volume);

// The lines of slot `from` replace those of slot `to` (0..14); nothing when they are the same.
void CopySlotToSlot(Document& doc, int from, int to);

} // namespace sonorak
