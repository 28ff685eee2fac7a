#pragma once
// The song file: the 21 lists of the document, each after its section header line.
#include "editor/document.h"
#include "files/text_file.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace sonorak {

// The file text: "VOIX1:" .. "ListMelodieV3:" and the lines of each list, CR LF after each; a
// song with noise adds its sections, a song whose melody loops to a row or ends adds "BOUCLE:"
// and the row counted from 1 or "-", last.
std::string SongText(const Document& doc);

// What a load found besides the lists, for a program to warn of: a text that is no song.
struct SongReport {
    bool anyHeader = false;          // false: not a song at all (empty, UTF-16, "voix1:")
    std::size_t strayLines = 0;      // lines before the first header, which no list takes
    std::size_t firstStray = 0;      // the first of them, counted from 1
    std::string firstStrayText;
    std::size_t markedHeaders = 0;   // header lines behind a byte order mark past the file's start
    std::size_t firstMarked = 0;     // the first of them, counted from 1
};

// Replaces the 21 lists with the sections of `text`, and the melody's ending with its "BOUCLE:"
// (the first line of it that is a row number or "-"; none: the tune restarts); lines before the
// first header are ignored.
// A UTF-8 byte order mark is skipped at the very start of the text only. No line is selected
// afterwards; colours, settings and the clipboard stay. A text whose lines would take more than
// 16 times its size is refused (TooManyLinesError, naming `name`) before any list changes.
SongReport LoadSongText(Document& doc, std::string_view text, const std::string& name = "");
// The same with the file's bytes as read, which the lists' lines then view.
SongReport LoadSongText(Document& doc, const TextBlock& bytes, const std::string& name = "");

// Saves to `path` (FileCreateError when it cannot be written; the old file stays whole).
void SaveSong(const Document& doc, const std::string& path);
// Loads `path`, reading it whole before any list changes (FileOpenError leaves the document).
SongReport LoadSong(Document& doc, const std::string& path, FileKinds kinds = FileKinds::Any);

} // namespace sonorak
