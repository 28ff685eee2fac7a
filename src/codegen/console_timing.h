#pragma once
// A voice's lines as the console's BIOS times them without "Tempo précis": each note line lasts
// its own rounded frame count, the continuation lines after it share its frames, continuation
// lines before any note take no time, and the first line that reads as "-" (the end byte) ends
// the notes.
#include "model/line_texts.h"
#include "model/tempo.h"

#include <cstddef>
#include <string>
#include <vector>

namespace sonorak {

struct ConsoleNote {
    std::size_t line = 0;  // the note line
    std::size_t lines = 0; // it and the continuation lines that share its frames
    long frames = 0;
};

// The notes of a voice's lines, one after another, up to its end byte.
class ConsoleNotes {
public:
    ConsoleNotes(LineRange lines, const Tempo& tempo);
    // The next note; false after the last. Throws InvalidLineError for a note line whose
    // duration has no frame count, and as FrameCount does for the tempo.
    bool next(ConsoleNote& note);
    // After the last note: the end byte's line, or the number of lines when there is none.
    std::size_t end() const { return m_line; }

private:
    bool continues(std::size_t line) const;

    LineRange m_lines;
    const Tempo& m_tempo;
    std::size_t m_line = 0;
};

} // namespace sonorak
