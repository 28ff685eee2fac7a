// The piano roll's grid: pitches and drum pads of lines, the notes a stretch of a voice shows,
// the arranged melody's layout, and the roll's edits.
#include "editor/history.h"
#include "editor/piano_roll.h"
#include "editor/voice_selection.h"
#include "model/noise_line.h"
#include "model/note_pitch.h"
#include "vgm/melody_roll.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace sonorak;
using Texts = std::vector<std::string>;

TEST(NotePitch, OfLines)
{
    const struct {
        const char* line;
        int pitch;
    } cases[] = {
        {"O4:NO:DO  -0", 48},      {"O0:DC:DO #-3", 1},       {"O7:BL:SI  -F", 95},
        {"O3:NO:SOL#-0", 44},      {"O3:NO:LA  -0", 45},      {"O4:NO:RE #-2/PIAN", 51},
        {"O4:CR:##  -F", -1},      {"O0:__:#=  -F", -1},      {"-", -1},
        {"*", -1},                 {"B2:CR:PERI-0", -1},      {"O8:NO:DO  -0", -1},
        {"O", -1},                 {"", -1},                  {"O4:NO:XX  -0", -1},
        {"O4:NO:DO", 48}, // a line cut short still names its note
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(NotePitch(c.line), c.pitch);
    }
}

TEST(NotePitch, MovedLinesKeepDurationVolumeAndInstrument)
{
    const struct {
        const char* line;
        int pitch;
        const char* moved;
    } cases[] = {
        {"O4:NO:DO  -3/PIAN", 61, "O5:NO:DO #-3/PIAN"},
        {"O4:BL:SOL#-A", 0, "O0:BL:DO  -A"},
        {"O4:CR:RE  -C", 57, "O4:CR:LA  -C"},
        {"O2:DC:LA #-12", 44, "O3:DC:SOL#-12"}, // the volume text as it stood
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(WithNotePitch(c.line, c.pitch), c.moved);
        EXPECT_EQ(NotePitch(WithNotePitch(c.line, c.pitch)), c.pitch);
    }
}

TEST(DrumPads, EveryPadIsFoundAgainAndLinesMoveBetweenPads)
{
    // Two pairs of pads write the same line: the first of each pair stands for both.
    const int sameAs[12] = {0, 1, 2, 3, 3, 5, 6, 7, 8, 9, 5, 11};
    const int rows[12] = {0, 1, 2, 3, 3, 4, 5, 6, 7, 8, 4, 9};
    for (int pad = 0; pad < 12; ++pad) {
        SCOPED_TRACE(pad);
        EXPECT_EQ(DrumPadOf(DrumLines(pad + 1, 4, 2, 5).front()), sameAs[pad]);
        EXPECT_EQ(DrumPadOf(WithDrumPad("B2:BL:PERI-7/PIZZ", pad)), sameAs[pad]);
        EXPECT_EQ(DrumRowOf(pad), rows[pad]);
    }
    EXPECT_EQ(DrumRowPads(3), (std::vector<int>{3, 4}));
    EXPECT_EQ(DrumRowPads(kDrumRows - 1), std::vector<int>{11});
    EXPECT_TRUE(DrumRowPads(kDrumRows).empty());
    EXPECT_EQ(WithDrumPad("B2:CR:PERI-3/PIZZ", 2), "B1:CR:BLAN-3/PIAN");
    EXPECT_EQ(WithDrumPad("B1:NO:BLAN-9/PIAN", 11), "B3:NO:BLAN-9");
    // No pad of that instrument: the first of the kind and rate; no pad of that rate: the first
    // of the kind.
    EXPECT_EQ(DrumPadOf("B2:NO:PERI-0"), 0);
    EXPECT_EQ(DrumPadOf("B2:NO:PERI-0/CRES"), 0);
    EXPECT_EQ(DrumPadOf("B3:NO:PERI-0"), 0);
    EXPECT_EQ(DrumPadOf("B0:NO:BLAN-0/PIAN"), 3);
    for (const char* silent : {"O4:CR:##  -F", "O0:__:#=  -F", "-", "*", "B2:NO:XXXX-0", "O4:NO:DO  -0"})
        EXPECT_EQ(DrumPadOf(silent), -1) << silent;
}

namespace {

Texts Voice()
{
    return {"*",            "O4:NO:DO  -0", "*", "*", "*", "O4:CR:##  -F", "*", "O5:DC:MI  -8/PIAN",
            "O0:__:#=  -F", "O0:CR:DO  -2", "*", "-"};
}

struct Seen {
    int line;
    long start, length;
    int row;
    bool operator==(const Seen& o) const
    {
        return line == o.line && start == o.start && length == o.length && row == o.row;
    }
};

std::vector<Seen> SeenOf(const std::vector<RollNote>& notes)
{
    std::vector<Seen> seen;
    for (const RollNote& n : notes)
        seen.push_back({n.line, n.start, n.length, n.row});
    return seen;
}

std::vector<Seen> SeenNotes(const LineList& list, long first, long last, int voice = 0)
{
    std::vector<RollNote> notes;
    PatternNotes(list, voice, first, last, 8, notes);
    return SeenOf(notes);
}

} // namespace

TEST(PatternNotes, AStretchShowsTheNotesThatSoundInIt)
{
    LineList list;
    list.assign(Voice());
    const Seen dO{1, 1, 4, 48}, mi{7, 7, 1, 64}, low{9, 9, 2, 48 - 48};
    const struct {
        long first, last;
        std::vector<Seen> seen;
    } cases[] = {
        {0, 12, {dO, mi, low}},
        {0, 1, {}},      // a continuation with no note above it is no note
        {3, 4, {dO}},    // the note is found from the middle of its continuation lines
        {4, 8, {dO, mi}},
        {5, 7, {}},      // a rest and its continuation: a gap
        {8, 9, {}},      // the separator
        {10, 100, {low}},
        {-5, 2, {dO}},
        {11, 12, {}},
        {12, 20, {}},
        {6, 6, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        EXPECT_EQ(SeenNotes(list, c.first, c.last), c.seen);
    }
}

TEST(PatternNotes, ShapesVolumesAndNotesTheChipCannotPlay)
{
    const struct {
        const char* line;
        RollShape shape;
        int volume;
        bool unplayable;
        int glideSign;
    } cases[] = {
        {"O4:NO:DO  -3", RollShape::Flat, 3, false, 0},
        {"O4:NO:DO  -3/PIAN", RollShape::Decay, 3, false, 0},
        {"O4:NO:DO  -0/CLOC", RollShape::Decay, 0, false, 0},
        {"O4:NO:DO  -F/CRES", RollShape::Swell, 15, false, 0},
        {"O4:NO:DO  -0/GLMO", RollShape::Glide, 0, false, +1},
        {"O4:NO:DO  -0/GLDE", RollShape::Glide, 0, false, -1},
        {"O0:NO:DO  -0", RollShape::Flat, 0, true, 0},
        {"O4:NO:DO  -Z", RollShape::Flat, 0, false, 0}, // a volume that is no digit reads as loud
        {"O4:NO:DO  -10", RollShape::Flat, 0, false, 0}, // nor one of two digits, which no output plays
        {"O4:NO:DO  - 7 /PIAN", RollShape::Decay, 7, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto note = RollNoteOf(c.line, 0, 4, 8);
        ASSERT_TRUE(note);
        EXPECT_EQ(note->shape, c.shape);
        EXPECT_EQ(note->volume, c.volume);
        EXPECT_EQ(note->unplayable, c.unplayable);
        EXPECT_EQ((note->glide > 0.1f) - (note->glide < -0.1f), c.glideSign);
    }
    // The noise: a pad, never red, never sloped.
    const auto drum = RollNoteOf("B2:NO:PERI-4/PIZZ", kNoiseVoice, 4, 8);
    ASSERT_TRUE(drum);
    EXPECT_EQ(drum->row, 0);
    EXPECT_EQ(RollNoteOf("B3:NO:BLAN-4", kNoiseVoice, 4, 8)->row, kDrumRows - 1);
    EXPECT_EQ(drum->shape, RollShape::Decay);
    EXPECT_FALSE(drum->unplayable);
    EXPECT_FALSE(RollNoteOf("O4:NO:DO  -0", kNoiseVoice, 4, 8));
    EXPECT_FALSE(RollNoteOf("B2:NO:PERI-4", 0, 4, 8));
}

TEST(PatternNotes, HitsOnlyTheNoteUnderThePoint)
{
    LineList list;
    list.assign(Voice());
    // As the roll finds the note under the pointer: the notes of its step, then the one on its row.
    const auto PatternNoteAt = [](const LineList& lines, int voice, long step, int row) {
        std::vector<RollNote> notes;
        PatternNotes(lines, voice, step, step + 1, 0, notes);
        return NoteAt(notes, step, row);
    };
    EXPECT_EQ(PatternNoteAt(list, 0, 4, 48)->line, 1);
    EXPECT_EQ(PatternNoteAt(list, 0, 1, 48)->line, 1);
    EXPECT_FALSE(PatternNoteAt(list, 0, 4, 49));
    EXPECT_FALSE(PatternNoteAt(list, 0, 5, 48));
    EXPECT_FALSE(PatternNoteAt(list, 0, 11, 48));
    EXPECT_EQ(PatternNoteAt(list, 0, 10, 0)->line, 9);
    // Of notes laid out for a wider stretch, only one that sounds at the step is hit: from its
    // first step to the step before its end.
    std::vector<RollNote> laid;
    PatternNotes(list, 0, 0, list.count(), 0, laid);
    const struct {
        long step;
        int row;
        int line; // -1: none
    } hits[] = {{0, 48, -1}, {1, 48, 1}, {4, 48, 1}, {5, 48, -1}, {10, 0, 9}, {11, 0, -1}, {4, 49, -1}};
    for (const auto& h : hits) {
        SCOPED_TRACE(h.step);
        const auto note = NoteAt(laid, h.step, h.row);
        EXPECT_EQ(note ? note->line : -1, h.line);
    }
}

TEST(RollEdits, ADraggedNoteTakesItsNewPitchAndTheGroupsFollowInOneStep)
{
    Document doc;
    doc.voices[1].assign({"O4:NO:DO  -3/PIAN", "*", "*", "*", "O4:CR:##  -F", "*", "-"});
    doc.octave = 2;
    doc.volume = 9;
    VoiceMouseDown(doc, 1, MouseButton::Left, -1);
    doc.voices[1].select(0);
    History history(doc);
    history.begin("move");
    MoveNote(doc, 1, 0, 61);
    history.end();
    EXPECT_EQ(doc.voices[1].at(0), "O5:NO:DO #-3/PIAN");
    EXPECT_EQ(doc.voices[1].count(), 7);
    EXPECT_EQ(doc.octave, 5);
    EXPECT_EQ(doc.volume, 3);
    EXPECT_EQ(doc.voices[1].selected(), 0);
    history.undo();
    EXPECT_EQ(doc.voices[1].at(0), "O4:NO:DO  -3/PIAN");
    EXPECT_FALSE(history.canUndo());

    // Rests, rows off the grid and noise rows on a tone line change nothing.
    MoveNote(doc, 1, 4, 50);
    MoveNote(doc, 1, 0, 96);
    MoveNote(doc, 1, 0, -1);
    EXPECT_EQ(doc.voices[1].at(0), "O4:NO:DO  -3/PIAN");
    EXPECT_EQ(doc.voices[1].at(4), "O4:CR:##  -F");

    // A drum moves between pads; it takes its list for the active one.
    doc.noise.assign({"B2:NO:PERI-4/PIZZ", "*", "*", "*", "-"});
    MoveNote(doc, kNoiseVoice, 0, 2);
    EXPECT_EQ(doc.noise.at(0), "B1:NO:BLAN-4/PIAN");
    MoveNote(doc, kNoiseVoice, 0, 4); // "Charleston ouverte" and "Cymbale ride"
    EXPECT_EQ(doc.noise.at(0), "B0:NO:BLAN-4/CLOC");
    MoveNote(doc, kNoiseVoice, 0, 2);
    EXPECT_EQ(ActiveVoice(doc), kNoiseVoice);
    MoveNote(doc, kNoiseVoice, 0, kDrumRows);
    EXPECT_EQ(doc.noise.at(0), "B1:NO:BLAN-4/PIAN");
}

TEST(RollEdits, AClickPastTheEndEntersANoteBeforeTheClosingLine)
{
    Document doc;
    test::RecordingMessenger messages;
    doc.voices[2].assign({"O4:NO:DO  -0", "*", "*", "*", "-"});
    doc.note = 2;
    doc.volume = 5;
    doc.octave = 1;
    EnterNoteAtEnd(doc, 2, 57, messages);
    EXPECT_EQ(doc.voices[2].lines(), (Texts{"O4:NO:DO  -0", "*", "*", "*", "O4:CR:LA  -5", "*", "-"}));
    EXPECT_EQ(ActiveVoice(doc), 2);
    EXPECT_EQ(doc.voix, 2);
    EXPECT_EQ(doc.voices[2].selected(), 6); // the closing line, ready for the next
    EXPECT_EQ(doc.octave, 1);               // the Octave group is the keyboard's, not the click's

    doc.noise.assign({"-"});
    EnterNoteAtEnd(doc, kNoiseVoice, 2, messages);
    EXPECT_EQ(doc.noise.lines(), (Texts{"B1:CR:BLAN-5/PIAN", "*", "-"}));

    // No closing line, or a row off the grid: nothing, and no message.
    doc.voices[0].assign({"O4:NO:DO  -0", "*", "*", "*"});
    EnterNoteAtEnd(doc, 0, 10, messages);
    EnterNoteAtEnd(doc, 2, kPitches, messages);
    EXPECT_EQ(doc.voices[0].count(), 4);
    EXPECT_EQ(doc.voices[2].count(), 7);
    EXPECT_TRUE(messages.shown.empty());
}

namespace {

std::vector<Seen> MelodyNotes(const MelodyRoll& roll, int voice, long first, long last)
{
    std::vector<RollNote> notes;
    roll.notes(voice, first, last, notes);
    return SeenOf(notes);
}

} // namespace

TEST(MelodyRoll, RowsFollowOneAnotherAndSlotsStandSideBySide)
{
    Document doc;
    doc.slotList(SlotOf(0, 1)).assign({"O4:NO:DO  -0", "*", "*", "*", "-"});
    doc.slotList(SlotOf(0, 2)).assign({"O4:DC:RE  -0", "-", "O4:DC:MI  -0", "-"}); // "-" takes no step
    doc.slotList(SlotOf(1, 1)).assign({"O3:CR:MI  -2", "*", "-"});
    doc.melody[0].assign({"V1P1", "V1P2", "V1P1"});
    doc.melody[1].assign({"V2P1", "V2P1", "-"});
    const MelodyRoll roll(doc);
    EXPECT_EQ(roll.steps(), 4 + 2 + 4);
    ASSERT_EQ(roll.rows().size(), 3u);
    EXPECT_EQ(roll.rows()[1].step, 4);
    EXPECT_EQ(roll.rows()[2].step, 6);
    EXPECT_EQ(MelodyNotes(roll, 0, 0, 100),
              (std::vector<Seen>{{0, 0, 4, 48}, {0, 4, 1, 50}, {2, 5, 1, 52}, {0, 6, 4, 48}}));
    EXPECT_EQ(MelodyNotes(roll, 1, 0, 100), (std::vector<Seen>{{0, 0, 2, 40}, {0, 4, 2, 40}}));
    EXPECT_EQ(MelodyNotes(roll, 0, 5, 7), (std::vector<Seen>{{2, 5, 1, 52}, {0, 6, 4, 48}}));
    EXPECT_EQ(MelodyNotes(roll, 1, 2, 4), std::vector<Seen>{});
    EXPECT_TRUE(MelodyNotes(roll, kNoiseVoice, 0, 100).empty());
    std::vector<RollNote> notes;
    roll.notes(1, 0, 1, notes);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].slot, SlotOf(1, 1));

    const struct {
        int voice, row, line;
        long step;
    } places[] = {
        {0, 0, 2, 2}, {0, 1, 0, 4}, {0, 1, 2, 5}, {0, 1, 1, -1}, {0, 2, 3, 9},
        {1, 1, 1, 5}, {1, 2, 0, -1}, {0, 3, 0, -1}, {0, 0, 9, -1}, {0, 0, -1, -1},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(testing::Message() << p.voice << " " << p.row << " " << p.line);
        EXPECT_EQ(roll.stepOf(p.voice, p.row, p.line), p.step);
    }
}
