#pragma once
// The song file: the 21 lists of the document, each after its section header line.
#include "editor/document.h"

#include <string>
#include <string_view>

namespace sonorak {

// The file text: "VOIX1:" .. "ListMelodieV3:" and the lines of each list, CR LF after each.
std::string SongText(const Document& doc);

// Replaces the 21 lists with the sections of `text`; lines before the first header are ignored.
// No line is selected afterwards; colours, settings and the clipboard stay. A text whose lines
// would take more than 16 times its size is refused (TooManyLinesError, naming `name`) before
// any list changes.
void LoadSongText(Document& doc, std::string_view text, const std::string& name = "");

// Saves to `path` (FileCreateError when it cannot be written; the old file stays whole).
void SaveSong(const Document& doc, const std::string& path);
// Loads `path`, reading it whole before any list changes (FileOpenError leaves the document).
void LoadSong(Document& doc, const std::string& path);

} // namespace sonorak
