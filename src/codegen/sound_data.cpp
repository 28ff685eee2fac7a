#include "sound_data.h"

#include "model/errors.h"
#include "model/note_line.h"
#include "model/tone_table.h"

namespace sonorak {
namespace {

// Channel bytes of the note lines and the end bytes, by voice.
constexpr const char* kNotePrefix[] = {".db 0x40,", ".db 0x80,", ".db 0xC0,"};
constexpr const char* kEndLine[] = {".db 0x50", ".db 0x90", ".db 0xD0"};

// A failure names the list and the line.
void appendLines(const std::string& name, const LineList& list, int voice, const Tempo& tempo, TextLines& target)
{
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

    const NoteLine note = ParseNoteLine(line);
    const std::string period = TonePeriodHex(note.name, note.octave);
    if (period.empty())
        throw InvalidLineError(std::string(line));
    const std::string_view volume = TrimControl(note.volume);
    HexToInt(volume); // a volume that is no hex number is a conversion error
    if (volume.size() != 1)
        throw InvalidLineError(std::string(line));
    const long frames = FrameCount(note.duration, tempo);
    if (frames < 0)
        throw InvalidLineError(std::string(line));

    const bool threeDigits = period.size() == 3;
    std::string data = kNotePrefix[voice - 1];
    data += "0x";
    data += threeDigits ? period.substr(1) : period;
    data += ",0x";
    data += volume;
    data += threeDigits ? period[0] : '0';
    data += ",0x";
    data += UpperHex(static_cast<unsigned long>(frames), 2);
    target.push_back(std::move(data));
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
