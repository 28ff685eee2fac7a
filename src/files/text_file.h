#pragma once
// Text files as the editor reads and writes them: one byte per character, CR LF after every
// line written; reading takes CR LF, lone CR and lone LF and stops at a NUL byte.
#include <string>
#include <string_view>
#include <vector>

namespace sonorak {

// The lines of a text; a break at the very end makes no empty last line.
std::vector<std::string> SplitLines(std::string_view text);
// Every line followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);
// The size of JoinLines(lines), so a text of several parts is sized once.
std::size_t JoinedSize(const std::vector<std::string>& lines);
// Appends `line` and CR LF to `text`.
void AppendLine(std::string& text, std::string_view line);

// The whole file; throws FileOpenError when it cannot be opened or read.
std::string ReadFileBytes(const std::string& path);

// How a failed write is reported: "Ne peut créer le fichier …", or the input/output error.
enum class WriteFailure { Create, Io };

// Writes `content` to a temporary file beside `path` and renames it over `path`, so a failed
// write never destroys the file that was there.
void WriteFileReplacing(const std::string& path, std::string_view content, WriteFailure failure);

// `path` with `extension` (".mus") added when its file name has none.
std::string WithDefaultExtension(const std::string& path, const std::string& extension);

} // namespace sonorak
