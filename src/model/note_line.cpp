/*
 * Builds note lines from entry codes and takes them apart again by position and separator. The
 * parsers return whatever text stands where a field should be; ParseOctave, HexToInt and
 * NoteVolume are stricter and throw. BuildNoteLine and RestyledNoteLine write through the same
 * append helpers, so a rewritten line keeps the column layout the parsers count on.
 */
#include "note_line.h"

#include "errors.h"
#include "instrument.h"
#include "noise_line.h"

#include <cstdint>

namespace sonorak {
namespace {

// Note name fields of the entry codes 1..13, each padded to four characters.
constexpr const char* kNameFields[] = {
    "DO  ", "DO #", "RE  ", "RE #", "MI  ", "FA  ", "FA #",
    "SOL ", "SOL#", "LA  ", "LA #", "SI  ", "##  ",
};

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Without a ':' the text comes back whole, so parsing "-" gives the name "-" rather than an error.
std::string_view afterFirstColon(std::string_view text)
{
    const auto colon = text.find(':');
    return colon == std::string_view::npos ? text : text.substr(colon + 1);
}

// The fields of a note line, each written one way for the note buttons and the restyle.
void appendOctave(std::string& line, int octave)
{
    // An octave out of range leaves out the whole field, colon included: entry 1, octave 8,
    // duration 0, volume 0 builds "BL:DO  -0".
    if (octave < 0 || octave > 7)
        return;
    line += 'O';
    line += static_cast<char>('0' + octave);
    line += ':';
}

void appendDuration(std::string& line, std::string_view code)
{
    line += code;
    line += ':';
}

void appendNameAndVolume(std::string& line, std::string_view nameField, int volume)
{
    line += nameField;
    line += '-';
    // The mask keeps the index inside the 16 digits, so a volume of 17 is written as 1.
    line += kHexDigits[volume & 0xF];
}

} // namespace

bool ReadsAsEmptyLine(std::string_view line)
{
    return IsEmptyLine(TrimControl(line));
}

bool ReadsAsContinuationLine(std::string_view line)
{
    return IsContinuationLine(TrimControl(line));
}

std::string UpperHex(unsigned long value, int width)
{
    std::string digits;
    // The loop runs once even for 0, which therefore gives the digit "0" and not an empty text.
    do {
        digits.insert(digits.begin(), kHexDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    // The width is a minimum: 5 at width 2 gives "05", while 1AB at width 2 keeps its three
    // digits. The comparison is signed so that a negative width adds no padding.
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, width - digits.size(), '0');
    return digits;
}

std::string_view TrimControl(std::string_view text)
{
    // The cast matters where char is signed: bytes of 128 and up, as in accented letters, would be
    // negative there and be trimmed as if they were control characters.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32)
        text.remove_suffix(1);
    return text;
}

std::string BuildNoteLine(int entryCode, int octave, int duration, int volume)
{
    // A separator is a fixed text, so octave, duration and volume are ignored.
    if (entryCode == EntrySeparator)
        return kSeparatorLine;
    std::string line;
    appendOctave(line, octave);
    if (duration >= 0 && duration < kNoteDurations)
        appendDuration(line, kDurations[duration].code);
    // Code 13 reaches the last name field, "##  ", and a rest gets volume F whatever was asked.
    if (entryCode >= 1 && entryCode <= EntryRest)
        appendNameAndVolume(line, kNameFields[entryCode - 1], entryCode == EntryRest ? 0xF : volume);
    return line;
}

std::optional<std::string> RestyledNoteLine(std::string_view whole, int octave, int volume)
{
    if (IsEmptyLine(whole) || IsContinuationLine(whole))
        return std::nullopt;
    // An instrument after "/" stays with its note.
    const std::string_view line = WithoutInstrument(whole);
    std::string name = ParseNoteName(line);
    if (name == "##" || name == "#=")
        return std::nullopt;
    // ParseNoteName trimmed the field, so the blanks are put back: "DO" gets two and "SOL" one.
    // ParseNoteName reads four characters by position and would otherwise take in the '-' and the
    // volume.
    if (name.size() == 2 || name.size() == 3)
        name.append(4 - name.size(), ' ');
    std::string restyled;
    if (IsNoiseLine(line))
        restyled.append(line.substr(0, 2)).append(":"); // a noise line keeps its rate: no octave
    else
        appendOctave(restyled, octave);
    appendDuration(restyled, ParseDuration(line));
    appendNameAndVolume(restyled, name, volume);
    // This relies on the bare line being the start of `whole`, so its size is where the instrument
    // begins.
    restyled.append(whole.substr(line.size())); // the instrument, if any
    return restyled;
}

std::vector<std::string> NoteLines(int entryCode, int octave, int duration, int volume)
{
    std::string line = BuildNoteLine(entryCode, octave, duration, volume);
    // The count comes from the duration code in the finished line, not from `duration`, since a
    // separator ignores that argument and carries its own "__".
    const int continuations = ContinuationCount(ParseDuration(line));
    std::vector<std::string> lines(continuations + 1, std::string(kContinuationLine));
    lines.front() = std::move(line);
    return lines;
}

int ParseOctave(std::string_view line)
{
    // The first character is not looked at, so "B2:..." gives 2, and digits 8 and 9 pass too. The
    // error carries the offending character, or nothing when the line is too short.
    if (line.size() < 2 || line[1] < '0' || line[1] > '9')
        throw ConversionError(line.size() < 2 ? std::string() : std::string(1, line[1]));
    return line[1] - '0';
}

std::string ParseDuration(std::string_view line)
{
    // For a line that ends at its first ':' the start equals the size, which substr accepts, and
    // the code is empty.
    const auto colon = line.find(':');
    const auto start = colon == std::string_view::npos ? 0 : colon + 1;
    return std::string(line.substr(start, 2));
}

// "O4:NO:DO #-0" loses "O4:", then "NO:", and the next four characters are "DO #". With a short
// field, "O4:NO:DO-0" gives "DO-0", which is no known name.
std::string ParseNoteName(std::string_view line)
{
    // Found by position after the second ':', so a name needs its full 4-character field.
    return std::string(TrimControl(afterFirstColon(afterFirstColon(line)).substr(0, 4)));
}

// An instrument after the volume is part of the result, so callers that need the digit alone strip
// it first.
std::string ParseVolume(std::string_view line)
{
    const auto dash = line.find('-');
    return std::string(dash == std::string_view::npos ? line : line.substr(dash + 1));
}

long HexToInt(std::string_view text)
{
    if (text.empty())
        throw ConversionError(std::string(text));
    std::uint64_t value = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            throw ConversionError(std::string(text));
        value = value * 16 + digit;
        // Testing after each digit keeps the value below 2^36, so the 64-bit sum cannot overflow
        // however long the text is.
        if (value > 0xFFFFFFFFu)
            throw ConversionError(std::string(text));
    }
    return static_cast<long>(value);
}

int EntryCodeOfName(std::string_view name)
{
    // The loop stops at 12 to leave out the thirteenth field, the rest's "##".
    for (int code = 1; code <= 12; ++code)
        if (TrimControl(kNameFields[code - 1]) == name)
            return code;
    return 0;
}

int NoteVolume(std::string_view volume, std::string_view line)
{
    const std::string_view digits = TrimControl(volume);
    const long level = HexToInt(digits);
    // The number of digits is tested, not the value: "05" is refused although it reads as 5.
    // HexToInt runs first, so text that is no number raises ConversionError instead.
    if (digits.size() != 1)
        throw InvalidLineError(std::string(line));
    return static_cast<int>(level);
}

NoteLine ParseNoteLine(std::string_view line)
{
    NoteLine parsed;
    parsed.octave = ParseOctave(line);
    parsed.duration = ParseDuration(line);
    parsed.name = ParseNoteName(line);
    parsed.volume = ParseVolume(line);
    return parsed;
}

} // namespace sonorak
