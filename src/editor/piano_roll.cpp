/*
 * Reads voice lists into notes on a grid of rows and steps, and writes the grid's edits back into
 * the lists. PatternNotes finds where each note starts and ends and leaves the reading of its line
 * to RollNoteOf; NoteAt then searches the notes collected. Edits turn a row back into a line and
 * go through the voice selection calls, so the active voice and the groups follow. The drum lane
 * uses one table of rows in both directions.
 */
#include "piano_roll.h"

#include "note_entry.h"
#include "unplayable_notes.h"
#include "voice_selection.h"
#include "model/instrument.h"
#include "model/noise_line.h"
#include "model/note_line.h"
#include "model/note_pitch.h"
#include "model/tone_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string>

namespace sonorak {
namespace {

// A period sweep wins over a volume sweep. The volume is an attenuation, so a positive step makes
// the note fade.
RollShape shapeOf(const Instrument& instrument)
{
    if (instrument.periodStep != 0)
        return RollShape::Glide;
    return instrument.step > 0 ? RollShape::Decay : instrument.step < 0 ? RollShape::Swell : RollShape::Flat;
}

// Semitones a glide reaches by the end of a note of `frames` frames at pitch `pitch`.
float glideSemitones(const Instrument& instrument, int pitch, std::uint64_t frames)
{
    const int period = TonePeriod(PitchName(pitch), pitch / kSemitones);
    const FrequencySweep sweep = GlideOf(instrument, period, frames);
    // A period of 400 changed 100 times by -2 ends at 200, and 12 * log2(400 / 200) is +12
    // semitones. An end at or below 0 has no logarithm and gives 0.
    const int end = period + sweep.step * sweep.changes;
    if (sweep.changes == 0 || period <= 0 || end <= 0)
        return 0;
    // A shorter period is a higher note.
    return static_cast<float>(12.0 * std::log2(static_cast<double>(period) / end));
}

constexpr int kPads = static_cast<int>(std::size(kDrumPads));

// The lane row of each pad: a pad whose line reads as an earlier pad's shares that pad's row.
const std::array<int, kPads>& padRows()
{
    // Built once, on the first call. The row of an earlier pad is already filled in when a later
    // one shares it: if pad 2 reads as pad 0, the rows go 0, 1, 0 and the next new row is 2.
    static const std::array<int, kPads> rows = [] {
        std::array<int, kPads> r{};
        int next = 0;
        for (int pad = 0; pad < kPads; ++pad) {
            const int first = DrumPadOf(DrumLines(pad + 1, 0, 0, 0).front());
            r[static_cast<std::size_t>(pad)] = first == pad ? next++ : r[static_cast<std::size_t>(first)];
        }
        return r;
    }();
    return rows;
}

} // namespace

// Pads come in rising order, so the one that opened the row is first. The edits below take front()
// unchecked, so each row under kDrumRows must have a pad.
std::vector<int> DrumRowPads(int row)
{
    std::vector<int> pads;
    for (int pad = 0; pad < kPads; ++pad)
        if (padRows()[static_cast<std::size_t>(pad)] == row)
            pads.push_back(pad);
    return pads;
}

int DrumRowOf(int pad)
{
    return pad < 0 || pad >= kPads ? -1 : padRows()[static_cast<std::size_t>(pad)];
}

std::optional<RollNote> RollNoteOf(std::string_view line, int voice, long length, long stepFrames)
{
    RollNote note;
    note.voice = voice;
    note.length = length;
    note.row = voice == kNoiseVoice ? DrumRowOf(DrumPadOf(line)) : NotePitch(line);
    if (note.row < 0)
        return std::nullopt;
    note.volume = VolumeDigit(line);
    const Instrument* instrument = InstrumentOf(line);
    if (instrument) {
        note.shape = shapeOf(*instrument);
        // A glide is kept only where its slope can be worked out; on the noise, or with no step
        // length, it is drawn flat.
        if (note.shape == RollShape::Glide && voice != kNoiseVoice && stepFrames > 0)
            note.glide = glideSemitones(*instrument, note.row, static_cast<std::uint64_t>(length * stepFrames));
        else if (note.shape == RollShape::Glide)
            note.shape = RollShape::Flat;
    }
    note.unplayable = voice != kNoiseVoice && IsUnplayableNote(std::string(line));
    return note;
}

void PatternNotes(const LineList& list, int voice, long first, long last, long stepFrames,
                  std::vector<RollNote>& out)
{
    const long count = list.count();
    first = std::max(first, 0L);
    last = std::min(last, count);
    if (first >= last)
        return;
    // With `first` at 10 and a note line at 8 followed by "*" on 9 to 11, this steps back to 8,
    // and the note gets start 8 and length 4.
    long i = first;
    while (i > 0 && ReadsAsContinuationLine(list.at(static_cast<int>(i))))
        --i;
    // `last` is already cut to the list's end here. With `last` at 32 in a list of 500 lines,
    // reading stops at 96, so a note begun at 20 shows at most 76 steps.
    const long reach = std::min(count, last + kLengthReach);
    while (i < last) {
        long end = i + 1;
        while (end < reach && ReadsAsContinuationLine(list.at(static_cast<int>(end))))
            ++end;
        if (end > first) {
            if (auto note = RollNoteOf(list.at(static_cast<int>(i)), voice, end - i, stepFrames)) {
                note->line = static_cast<int>(i);
                note->start = i;
                out.push_back(*note);
            }
        }
        i = end;
    }
}

std::optional<RollNote> NoteAt(const std::vector<RollNote>& notes, long step, int row)
{
    // The end step is excluded: a note at 4 of length 2 covers 4 and 5. The first match in the
    // vector wins.
    for (const RollNote& note : notes)
        if (note.row == row && note.start <= step && step < note.start + note.length)
            return note;
    return std::nullopt;
}

void MoveNote(Document& doc, int voice, int line, int row)
{
    LineList& list = doc.voiceList(voice);
    const std::string_view text = list.at(line);
    const bool noise = voice == kNoiseVoice;
    // Checked before anything is touched, so a refused drag leaves the active voice and selection
    // alone.
    if ((noise ? DrumPadOf(text) : NotePitch(text)) < 0 || row < 0 || row >= (noise ? kDrumRows : kPitches))
        return;
    if (ActiveVoice(doc) != voice)
        VoiceMouseDown(doc, voice, MouseButton::Left, -1);
    std::string moved = noise ? WithDrumPad(text, DrumRowPads(row).front()) : WithNotePitch(text, row);
    if (moved != text)
        list.replace(line, std::move(moved));
    // Comes after the replacement because it reads the line back to set the groups; called
    // earlier, it would show the old pitch's octave.
    VoiceSelectionChanged(doc, voice, line);
}

void EnterNoteAtEnd(Document& doc, int voice, int row, Messenger& messages)
{
    const bool noise = voice == kNoiseVoice;
    LineList& list = doc.voiceList(voice);
    if (row < 0 || row >= (noise ? kDrumRows : kPitches) || list.empty() || !IsEmptyLine(list.at(list.count() - 1)))
        return;
    // InsertNote writes to the voice `voix` names, before its selected line, so both are set
    // first.
    VoiceMouseDown(doc, voice, MouseButton::Left, -1);
    VoiceSelectionChanged(doc, voice, list.count() - 1);
    // Entry codes start at 1: pitch 57 is code 10 in octave 4, drum pad 0 is code 1.
    if (noise)
        InsertNote(doc, DrumRowPads(row).front() + 1, messages);
    else
        InsertNote(doc, row % kSemitones + 1, row / kSemitones, messages);
}

} // namespace sonorak
