#include "sound_data.h"

#include "editor/document.h"
#include "model/errors.h"
#include "model/note_line.h"
#include "model/duration.h"
#include "model/instrument.h"
#include "model/noise_line.h"
#include "model/tone_table.h"

#include <algorithm>

namespace sonorak {
namespace {

// Channel bytes of the notes and the end bytes, by voice (1..3 the tone voices, 4 the noise).
constexpr int kChannelByte[] = {0x40, 0x80, 0xC0, 0x00};
constexpr const char* kEndLine[] = {".db 0x50", ".db 0x90", ".db 0xD0", ".db 0x10"};
constexpr int kNoise = kNoiseVoice + 1;

// The longest note one note entry holds: its duration byte counts frames, and 0 would be 256.
constexpr std::uint64_t kLongestNote = 255;

constexpr char kUpperDigits[] = "0123456789ABCDEF";

// Appends "0x" and the two upper-case digits of the value's low byte.
void appendHexByte(std::string& text, int value)
{
    const char digits[] = {'0', 'x', kUpperDigits[value >> 4 & 0xF], kUpperDigits[value & 0xF]};
    text.append(digits, sizeof digits);
}

std::string hexByte(int value)
{
    std::string text;
    appendHexByte(text, value);
    return text;
}

// A note line read for its sound data, the instrument set apart.
struct SoundNote {
    int voice = 1;
    std::string periodLow; // the period's low byte as written ("0xD6"); "0x00" filler for noise
    int low = 0;           // the attenuation byte's low nibble: period bits 8-11, or the noise control
    std::string volume;    // the volume digit as the line writes it
    std::string duration;  // the duration code, empty for one not in the table
    AttenuationSweep sweep;
    const Instrument* instrument = nullptr;
    int period = 0;        // the tone period, for a glissando
};

// Throws on a line that is not a note line we can write for this voice.
SoundNote readNote(std::string_view whole, int voice)
{
    const Instrument* instrument = InstrumentOf(whole);
    const std::string_view line = WithoutInstrument(whole);
    if (!instrument)
        throw InvalidLineError(std::string(whole));
    const NoteLine note = ParseNoteLine(line);
    SoundNote sound;
    sound.voice = voice;
    if (voice == kNoise) {
        // Noise notes keep the tone notes' layout: a filler byte where the period's low byte goes,
        // the noise control where its high digit goes. Rests and separators are silent noise.
        sound.low = IsSilentNoteName(note.name) ? 0 : NoiseControl(line);
        if (sound.low < 0)
            throw InvalidLineError(std::string(whole));
        sound.periodLow = "0x00";
    } else {
        const std::string period = TonePeriodHex(note.name, note.octave);
        if (period.empty())
            throw InvalidLineError(std::string(whole));
        const bool threeDigits = period.size() == 3;
        sound.periodLow = "0x" + (threeDigits ? period.substr(1) : period);
        sound.low = threeDigits ? static_cast<int>(HexToInt(period.substr(0, 1))) : 0;
        sound.period = static_cast<int>(HexToInt(period));
        sound.instrument = instrument; // a glissando's sweep depends on the note's length
    }
    const int level = NoteVolume(note.volume, whole);
    sound.volume = std::string(TrimControl(note.volume)); // the digit as the line writes it
    sound.duration = FindDuration(note.duration) ? FindDuration(note.duration)->code : "";
    sound.sweep = SweepOf(*instrument, level);
    return sound;
}

// A plain note (type 0): channel, period low byte, volume digit as written and period high digit
// (or noise control), frames.
// Built in place with one allocation: a long voice writes hundreds of thousands of them.
std::string plainNote(const SoundNote& note, const std::string& volume, std::uint64_t frames)
{
    std::string line;
    line.reserve(24);
    line += ".db ";
    appendHexByte(line, kChannelByte[note.voice - 1]);
    line += ',';
    line += note.periodLow;
    line += ",0x";
    line += volume;
    if (note.low >= 0 && note.low < 16)
        line += kUpperDigits[note.low];
    else
        line += UpperHex(static_cast<unsigned long>(note.low), 1);
    line += ',';
    appendHexByte(line, static_cast<int>(frames));
    return line;
}

// The note for `frames` frames, as notes of at most kLongestNote frames: the BIOS sends the same
// registers on, so the chip hears one sound. A swept note is a note of type 2, whose sweep ends
// within its first part; the parts after it hold the last attenuation.
void appendNote(const SoundNote& note, std::uint64_t frames, TextLines& target)
{
    if (const FrequencySweep glide = note.instrument ? GlideOf(*note.instrument, note.period, frames) : FrequencySweep{};
        glide.changes > 0) {
        // Type 1: the step count (the changes and one), the step length and the first step's,
        // the signed step; the glide lasts its steps, then the note holds its last period.
        const std::uint64_t length = static_cast<std::uint64_t>((glide.changes + 1) * glide.every);
        target.push_back(".db " + hexByte(kChannelByte[note.voice - 1] | 1) + "," + note.periodLow + "," +
                         hexByte(static_cast<int>(HexToInt(note.volume)) << 4 | note.low) + "," +
                         hexByte(glide.changes + 1) + "," + hexByte(glide.every << 4 | glide.every) + "," +
                         hexByte(glide.step));
        if (frames > length) {
            SoundNote held = note;
            held.instrument = nullptr;
            held.period = note.period + glide.step * glide.changes;
            held.periodLow = hexByte(held.period & 0xFF);
            held.low = held.period >> 8;
            appendNote(held, frames - length, target);
        }
        return;
    }
    const AttenuationSweep& sweep = note.sweep;
    // A decay that stops short of 15 ends at its silence; the same period then holds it silent.
    const std::uint64_t sounding =
        sweep.silentAt > 0 ? std::min(frames, static_cast<std::uint64_t>(sweep.silentAt)) : frames;
    bool first = true;
    for (std::uint64_t left = sounding; first || left > 0; first = false) {
        // A note of 0 frames (a tempo too fast for its code) is still written, as its code says.
        const std::uint64_t part = std::min(left, kLongestNote);
        if (sweep.changes == 0) {
            target.push_back(plainNote(note, note.volume, part));
        } else if (!first) {
            target.push_back(plainNote(note, UpperHex(static_cast<unsigned long>(sweep.start + sweep.step * sweep.changes), 1), part));
        } else {
            // Type 2: then the attenuation step and its steps (the changes and a last, silent
            // one), the step length and the first step's. The noise's has no filler byte.
            std::string line = ".db " + hexByte(kChannelByte[note.voice - 1] | 2) + ",";
            if (note.voice != kNoise)
                line += note.periodLow + ",";
            line += hexByte(sweep.start << 4 | note.low) + "," + hexByte(static_cast<int>(part)) + "," +
                    hexByte((sweep.step & 0xF) << 4 | (sweep.changes + 1)) + "," + hexByte(sweep.period << 4 | sweep.period);
            target.push_back(std::move(line));
        }
        left -= part;
    }
    for (std::uint64_t left = frames - sounding; left > 0;) {
        const std::uint64_t part = std::min(left, kLongestNote);
        target.push_back(plainNote(note, "F", part));
        left -= part;
    }
}

// The sound data of a list with an exact tempo. A note lasts the frames of its own lines, its
// continuation lines included, whatever its duration code says; "-" lines take no time and
// make no sound, wherever they stand; continuation lines before the first note are a rest; the
// list always ends with its end byte, so its sound never runs on into the next one's data.
void appendExactLines(const std::string& name, LineRange lines, int voice, const Tempo& tempo, TextLines& target,
                      const HandOver& handOver)
{
    std::uint64_t position = 0;                 // lines that take time so far
    std::uint64_t start = 0;                    // where the pending note starts,
    std::string_view pending = kSilentRestLine; // its line (a rest until the first note line)
    long pendingIndex = 0;                      // and the line's index, for an error
    auto flush = [&] {
        if (position == start)
            return;
        try {
            const SoundNote note = readNote(pending, voice);
            appendNote(note, LineFrames(start, position - start, tempo), target);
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
            OfferLines(target, handOver);
            pending = lines[i];
            pendingIndex = static_cast<long>(i);
            start = position;
        }
        ++position;
    }
    flush();
    target.emplace_back(kEndLine[voice - 1]);
}

// A failure names the list and the line.
void appendLines(const std::string& name, const LineList& list, int voice, const Tempo& tempo, TextLines& target,
                 const HandOver& handOver = {})
{
    if (tempo.exact) {
        appendExactLines(name, list.lines(), voice, tempo, target, handOver);
        return;
    }
    long index = 0;
    try {
        for (const std::string_view line : list.lines()) {
            LineToSoundData(line, voice, tempo, target);
            ++index;
            OfferLines(target, handOver);
        }
    } catch (Error& error) {
        error.setPlace(LinePlace(name, index));
        throw;
    }
}

} // namespace

void OfferLines(TextLines& target, const HandOver& handOver)
{
    if (handOver && target.size() >= kHandOverLines)
        handOver(target);
}

void LineToSoundData(std::string_view line, int voice, const Tempo& tempo, TextLines& target)
{
    if (ReadsAsEmptyLine(line)) {
        target.emplace_back(kEndLine[voice - 1]);
        return;
    }
    if (ReadsAsContinuationLine(line))
        return;

    const SoundNote note = readNote(line, voice);
    const long frames = note.duration.empty() ? -1 : FrameCount(note.duration, tempo);
    if (frames < 0)
        throw InvalidLineError(std::string(line));
    appendNote(note, static_cast<std::uint64_t>(frames), target); // at most 120 frames: one note
}

const char* EndByteLine(int voice)
{
    return kEndLine[voice - 1];
}

void AppendVoiceSoundData(const LineList& voice, int number, const Tempo& tempo, TextLines& target,
                          const HandOver& handOver)
{
    if (number == kNoise) {
        target.emplace_back("bruit:");
        appendLines("BRUIT", voice, number, tempo, target, handOver);
        return;
    }
    target.push_back("voix" + std::to_string(number) + ":");
    appendLines("VOIX" + std::to_string(number), voice, number, tempo, target, handOver);
}

void AppendSlotSoundData(const std::string& name, const LineList& slot, int voice,
                         const Tempo& tempo, TextLines& target, const HandOver& handOver)
{
    target.push_back(name + ":");
    appendLines(name, slot, voice, tempo, target, handOver);
}

} // namespace sonorak
