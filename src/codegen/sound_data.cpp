#include "sound_data.h"

#include "model/errors.h"
#include "model/note_line.h"
#include "model/duration.h"
#include "model/tone_table.h"

#include <algorithm>

namespace sonorak {
namespace {

// Channel bytes of the note lines and the end bytes, by voice.
constexpr const char* kNotePrefix[] = {".db 0x40,", ".db 0x80,", ".db 0xC0,"};
constexpr const char* kEndLine[] = {".db 0x50", ".db 0x90", ".db 0xD0"};

// The longest note one note entry holds: its duration byte counts frames, and 0 would be 256.
constexpr std::uint64_t kLongestNote = 255;

// The bytes of a note line before its duration: prefix, period, volume. Throws on a line that is
// not a note line we can write.
std::string noteBytes(std::string_view line, int voice, std::string_view& duration)
{
    const NoteLine note = ParseNoteLine(line);
    const std::string period = TonePeriodHex(note.name, note.octave);
    if (period.empty())
        throw InvalidLineError(std::string(line));
    const std::string_view volume = TrimControl(note.volume);
    HexToInt(volume); // a volume that is no hex number is a conversion error
    if (volume.size() != 1)
        throw InvalidLineError(std::string(line));
    duration = FindDuration(note.duration) ? std::string_view(FindDuration(note.duration)->code) : std::string_view();

    const bool threeDigits = period.size() == 3;
    std::string data = kNotePrefix[voice - 1];
    data += "0x";
    data += threeDigits ? period.substr(1) : period;
    data += ",0x";
    data += volume;
    data += threeDigits ? period[0] : '0';
    data += ",0x";
    return data;
}

// A note of `frames` frames as notes of at most kLongestNote frames: the BIOS sends the same
// registers on, so the chip hears one sound.
void appendLongNote(const std::string& bytes, std::uint64_t frames, TextLines& target)
{
    for (; frames > 0; frames -= std::min(frames, kLongestNote))
        target.push_back(bytes + UpperHex(static_cast<unsigned long>(std::min(frames, kLongestNote)), 2));
}

// The sound data of a list with an exact tempo. A note lasts the frames of its own lines, its
// continuation lines included, whatever its duration code says; "-" lines take no time and
// make no sound, wherever they stand; continuation lines before the first note are a rest; the
// list always ends with its end byte, so its sound never runs on into the next one's data.
void appendExactLines(const std::string& name, const std::vector<std::string>& lines, int voice,
                      const Tempo& tempo, TextLines& target)
{
    static const std::string kRest = "O0:__:##  -F"; // silent, at the rests' period
    std::uint64_t position = 0;          // lines that take time so far
    std::uint64_t start = 0;             // where the pending note starts,
    const std::string* pending = &kRest; // its line (a rest until the first note line)
    long pendingIndex = 0;               // and the line's index, for an error
    auto flush = [&] {
        if (position == start)
            return;
        try {
            std::string_view duration;
            const std::string bytes = noteBytes(*pending, voice, duration);
            appendLongNote(bytes, LineFrames(start, position - start, tempo), target);
        } catch (Error& error) {
            error.setPlace(LinePlace(name, pendingIndex));
            throw;
        }
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (ReadsAsEmptyLine(lines[i]))
            continue;
        if (!ReadsAsContinuationLine(lines[i])) {
            flush();
            pending = &lines[i];
            pendingIndex = static_cast<long>(i);
            start = position;
        }
        ++position;
    }
    flush();
    target.emplace_back(kEndLine[voice - 1]);
}

// A failure names the list and the line.
void appendLines(const std::string& name, const LineList& list, int voice, const Tempo& tempo, TextLines& target)
{
    if (tempo.exact) {
        appendExactLines(name, list.lines(), voice, tempo, target);
        return;
    }
    long index = 0;
    try {
        for (const std::string& line : list.lines()) {
            LineToSoundData(line, voice, tempo, target);
            ++index;
        }
    } catch (Error& error) {
        error.setPlace(LinePlace(name, index));
        throw;
    }
}

} // namespace

void LineToSoundData(std::string_view line, int voice, const Tempo& tempo, TextLines& target)
{
    if (ReadsAsEmptyLine(line)) {
        target.emplace_back(kEndLine[voice - 1]);
        return;
    }
    if (ReadsAsContinuationLine(line))
        return;

    std::string_view duration;
    std::string data = noteBytes(line, voice, duration);
    const long frames = duration.empty() ? -1 : FrameCount(duration, tempo);
    if (frames < 0)
        throw InvalidLineError(std::string(line));
    data += UpperHex(static_cast<unsigned long>(frames), 2);
    target.push_back(std::move(data));
}

const char* EndByteLine(int voice)
{
    return kEndLine[voice - 1];
}

std::uint64_t TimedLineCount(const LineList& list)
{
    std::uint64_t count = 0;
    for (const std::string& line : list.lines())
        count += !ReadsAsEmptyLine(line);
    return count;
}

void AppendVoiceSoundData(const LineList& voice, int number, const Tempo& tempo, TextLines& target)
{
    target.push_back("voix" + std::to_string(number) + ":");
    appendLines("VOIX" + std::to_string(number), voice, number, tempo, target);
}

void AppendSlotSoundData(const std::string& name, const LineList& slot, int voice,
                         const Tempo& tempo, TextLines& target)
{
    target.push_back(name + ":");
    appendLines(name, slot, voice, tempo, target);
}

} // namespace sonorak
