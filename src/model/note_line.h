#pragma once
// One time step of a voice as text, and the operations that build and take apart a note line.
//
//   "O4:NO:DO  -0"   octave digit, duration code, 4-character note name field, volume digit
//   "*"              continuation: one more step of the note above
//   "-"              empty line: no note; closes a voice
#include "duration.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonorak {

inline constexpr std::string_view kEmptyLine = "-";
inline constexpr std::string_view kContinuationLine = "*";

// The line as stored is exactly "-": the commands that compare what the user entered.
inline bool IsEmptyLine(std::string_view line) { return line == kEmptyLine; }
// The line as stored is exactly "*".
inline bool IsContinuationLine(std::string_view line) { return line == kContinuationLine; }
// The line reads as "-" once blanks and control characters around it are dropped: what a line
// from a file (" - ", "-\t") counts as for the renderers and the note commands.
bool ReadsAsEmptyLine(std::string_view line);
// The line reads as "*" once blanks and control characters around it are dropped.
bool ReadsAsContinuationLine(std::string_view line);

// Entry codes passed by the note buttons: 1..12 the keys DO..SI, then rest and separator.
enum EntryCode { EntryRest = 13, EntrySeparator = 14 };

inline constexpr const char* kSeparatorLine = "O0:__:#=  -F";
// A silent rest at the rests' period: what a voice plays before its list's first note.
inline constexpr const char* kSilentRestLine = "O0:__:##  -F";

// The parsed fields of one line; always computed from the text, never stored in its place.
struct NoteLine {
    int octave = 0;
    std::string duration;
    std::string name;
    std::string volume;
};

// The line a note button enters for the given entry code (1..14) and radio group indices.
std::string BuildNoteLine(int entryCode, int octave, int duration, int volume);

// Note line `line` written again with another octave (0..7) and volume (0..15), keeping its
// duration code and note name, the name padded to its 4-character field; nothing for the lines
// that are never rewritten: exactly "-" or "*", rests and separators.
std::optional<std::string> RestyledNoteLine(std::string_view line, int octave, int volume);

// The lines one note entry writes: the note line of BuildNoteLine and its continuation lines.
std::vector<std::string> NoteLines(int entryCode, int octave, int duration, int volume);

// The octave digit (second character); throws ConversionError when it is not a digit.
int ParseOctave(std::string_view line);

// The two characters after the first ':' (the first two when there is none).
std::string ParseDuration(std::string_view line);

// The note name field after the second ':', trimmed of blanks and control characters.
std::string ParseNoteName(std::string_view line);

// The entry code (1..12) of note name `name` as ParseNoteName gives it ("DO", "DO #" .. "SI"),
// 0 for the names of rests and separators and any other text.
int EntryCodeOfName(std::string_view name);

// Everything after the first '-', untrimmed; the whole line when it holds none.
std::string ParseVolume(std::string_view line);

// A hexadecimal text of 0-9, A-F, a-f fitting in 32 bits; throws ConversionError otherwise.
long HexToInt(std::string_view text);

// The volume of a note line as every output reads it, from its volume field (ParseVolume): one
// hexadecimal digit, blanks and control characters around it dropped, 0 loudest to 15 silent.
// Text that is no hexadecimal number throws ConversionError; a number of two digits or more
// ("-10", from a file) throws InvalidLineError for `line`: the chip's attenuation has four bits,
// and the sound data one digit for it.
int NoteVolume(std::string_view volume, std::string_view line);

// All four fields at once; throws like ParseOctave.
NoteLine ParseNoteLine(std::string_view line);

// The text without leading and trailing characters of code 32 or less.
std::string_view TrimControl(std::string_view text);

// Upper-case hexadecimal of at least `width` digits.
std::string UpperHex(unsigned long value, int width);

} // namespace sonorak
