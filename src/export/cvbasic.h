#pragma once
// A song as CVBasic's music rows: the DATA BYTE of ticks per row and one MUSIC statement per
// line, voices 1 to 3 and the drums, for a CVBasic program to play with PLAY; and what those
// rows cannot say of the song, with the nearest form they write instead.
//
// CVBasic's player ticks at 50 Hz on every console (on NTSC it skips one frame in six) and
// changes a voice only at a row's start. A note is a letter, an octave and "#" for a sharp
// ("A4#"), then the letter of one of its four instruments, each with its own volume envelope:
// W piano, X clarinet, Y flute, Z bass. "S" holds the note above, "-" is silence. The drums,
// the fourth argument, are M1 (strong), M2 (tap) and M3 (roll), all white noise at N/512.
#include "editor/document.h"

#include <string>
#include <string_view>
#include <vector>

namespace sonorak {

struct CvbasicOptions {
    std::string label = "musique"; // the name PLAY is given
    bool pattern = false;          // the voice lists, not the melody
};

struct CvbasicMusic {
    std::vector<std::string> lines;    // the CVBasic source
    std::vector<std::string> warnings; // in French, one a line: what the rows cannot say
};

// The lowest and highest notes CVBasic's player sounds, in the editor's octaves: "LA" of
// octave 1 (its A2, the lowest period under 1024) to "DO" of octave 6 (its C7).
inline constexpr int kCvbasicLowest = 1 * 12 + 9;
inline constexpr int kCvbasicHighest = 6 * 12 + 0;

// Whether `label` is a name CVBasic takes for a label: a letter or "_", then letters, digits
// and "_".
bool IsCvbasicLabel(std::string_view label);

// The music of `doc` at its tempo: its melody, or its voice lists with `pattern`. Throws Error
// for a label CVBasic does not take, a tune with no line, or a note line that cannot be read
// (the place named).
CvbasicMusic ExportCvbasic(const Document& doc, const CvbasicOptions& options);

} // namespace sonorak
