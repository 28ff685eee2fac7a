#pragma once
// The voice file: the lines of one voice list, CR LF after each, nothing else.
#include "editor/document.h"
#include "files/text_file.h"

#include <string>
#include <vector>

namespace sonorak {

// Saves the active voice list; does nothing when none is active.
void SaveActiveVoice(const Document& doc, const std::string& path);
// The lines of a voice file, read whole (FileOpenError, FileTooLargeError, TooManyLinesError).
LineTexts ReadVoiceFile(const std::string& path, FileKinds kinds = FileKinds::Any);
// Loads the file into the active voice list, reading it whole first; nothing when none is active.
void LoadActiveVoice(Document& doc, const std::string& path, FileKinds kinds = FileKinds::Any);

} // namespace sonorak
