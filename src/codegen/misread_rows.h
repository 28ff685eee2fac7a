#pragma once
// Melody rows the console routine reads wrongly without the exact tempo. The table's first byte
// counts every voice whose line is not "-", but a voice playing "V3P5" (sound 16 does not fit a
// row's four bits) or a line that names no slot of its voice gets no sound byte: the routine,
// which trusts the count, then takes the next row's length as a sound number and the rows after
// it out of step, or, when the first counted voice has no sound, takes the count's digit for
// the first sound. With the exact tempo the table counts only the voices with a sound.
#include "editor/document.h"

#include <string>
#include <vector>

namespace sonorak {

struct MisreadRow {
    int row = -1;      // the melody row, from 0
    int voice = -1;    // the first voice of the row the table counts without a sound byte
    std::string name;  // its line ("V3P5", or a name that is no slot of that voice)
    bool unnumbered = false; // "V3P5": a slot, without a sound number in a row
};

// The rows the console misreads, in order: rows that count two voices or more, one of them
// without a sound byte. None with the exact tempo.
std::vector<MisreadRow> MisreadMelodyRows(const Document& doc);

// The warning for the status bar and standard error, empty when no row is misread: "Sur la
// console, la ligne 3 de la mélodie est mal lue (« V3P5 » de la voix 3 n'y a pas de numéro de
// son) ; « Tempo précis » l'écrit juste", or with the count of such rows, the first named.
std::string MisreadRowsWarning(const Document& doc);

} // namespace sonorak
