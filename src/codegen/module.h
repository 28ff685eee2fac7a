#pragma once
// The code views: the sound data of the three voices, and the assembler module of the tune.
#include "editor/document.h"
#include "model/errors.h"
#include "sound_data.h"

namespace sonorak {

// The longest melody row, in frames: the module gives its length in a 16-bit word (.dw).
inline constexpr long kLongestMelodyRowFrames = 0xFFFF;

// A melody row longer than the 16-bit word that gives its length in the module.
class MelodyRowTooLongError : public Error {
public:
    MelodyRowTooLongError(long row, long frames);
};

// The melody rows as the module's _Melodie table gives them. A tone voice counts in a row when
// its line is not "-"; with an exact tempo only the voices the row names a sound for count, so
// that the console routine, which trusts the count, never reads the next row as a sound ("V3P5"
// and lines naming no slot of their voice have none). The noise counts when it names one of its
// slots. MelodyRowSound gives the slot a voice plays in the row, -1 for none; MelodyRowFrames the
// frames the row lasts (its .dw) at `stepFrames` frames a line (0 with an exact tempo), 0 for a
// row the table leaves out since no voice counts.
bool MelodyRowCounts(const Document& doc, int row, int voice);
int MelodyRowSound(const Document& doc, int row, int voice);
long MelodyRowFrames(const Document& doc, int row, long stepFrames);

// "Generer Code": replaces `memo` with the blocks voix1:, voix2:, voix3:.
// On an error `memo` keeps the lines written before it.
void GeneratePatternCode(const Document& doc, TextLines& memo);

// "Generer le code": replaces `memo` with the module exporting _snd_table and _Melodie.
// Pads the melody lists to equal length (the one change to the document).
// On an error `memo` keeps the lines written before it.
void GenerateModule(Document& doc, TextLines& memo);

} // namespace sonorak
