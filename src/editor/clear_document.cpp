/*
 * Puts the music back to the state of a new document: the voices and the noise keep one "-" line,
 * while slots and melody lists become empty.
 */
#include "clear_document.h"

#include "model/note_line.h"

namespace sonorak {

void ClearDocument(Document& doc)
{
    for (LineList& voice : doc.voices)
        voice.assign({std::string(kEmptyLine)});
    for (LineList& slot : doc.patterns)
        slot.clear();
    for (LineList& melody : doc.melody)
        melody.clear();
    doc.noise.assign({std::string(kEmptyLine)});
    for (LineList& slot : doc.noisePatterns)
        slot.clear();
    doc.noiseMelody.clear();
    doc.ending = MelodyEnding();
}

} // namespace sonorak
