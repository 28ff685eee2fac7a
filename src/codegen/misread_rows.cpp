/*
 * Compares, row by row, the voices the melody table counts with those that have a sound, and words
 * a French warning from the rows that disagree.
 */
#include "misread_rows.h"

#include "editor/melody_rows.h"
#include "model/errors.h"

namespace sonorak {

std::vector<MisreadRow> MisreadMelodyRows(const Document& doc)
{
    std::vector<MisreadRow> misread;
    if (doc.tempo.exact)
        return misread;
    const MelodyRows rows(doc);
    for (int row = 0; row < rows.count(); ++row) {
        // For V1P1, V2P1 and V3P5 in one row, counted reaches 3 and without becomes 2: the row is
        // kept with unnumbered true, since V3P5 has a slot but no sound.
        int counted = 0, without = -1;
        for (int v = 0; v < kVoiceLists; ++v) {
            if (!rows.counts(row, v))
                continue;
            ++counted;
            // Keeps the lowest such voice; later ones only add to the count.
            if (without < 0 && rows.sound(row, v) < 0)
                without = v;
        }
        // One voice alone without a sound reads as sound 0, which the routine passes over.
        if (counted >= 2 && without >= 0)
            misread.push_back({row, without, std::string(doc.melodyList(without).at(row)), rows.slot(row, without) >= 0});
    }
    return misread;
}

std::string MisreadRowsWarning(const Document& doc)
{
    const std::vector<MisreadRow> rows = MisreadMelodyRows(doc);
    if (rows.empty())
        return std::string();
    // Rows are gathered in melody order, so this is the earliest; its reason alone is told,
    // whatever the count.
    const MisreadRow& first = rows.front();
    const std::string why = "« " + QuoteText(first.name) + " » de la voix " + std::to_string(first.voice + 1) +
                            (first.unnumbered ? " n'y a pas de numéro de son" : " n'est pas une de ses patterns");
    const std::string line = "la ligne " + std::to_string(first.row + 1);
    if (rows.size() == 1)
        return "Sur la console, " + line + " de la mélodie est mal lue (" + why + ") ; « Tempo précis » l'écrit juste";
    return "Sur la console, " + std::to_string(rows.size()) + " lignes de la mélodie sont mal lues, la première " +
           line + " (" + why + ") ; « Tempo précis » les écrit justes";
}

} // namespace sonorak
