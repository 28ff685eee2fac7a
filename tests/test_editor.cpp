#include "editor/check_marks.h"
#include "editor/clear_document.h"
#include "editor/clipboard.h"
#include "editor/delete_note.h"
#include "editor/melody_lists.h"
#include "editor/note_entry.h"
#include "editor/restyle.h"
#include "editor/unplayable_notes.h"
#include "editor/voice_selection.h"
#include "model/errors.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace sonorak;
using test::Lines;
using Texts = std::vector<std::string>;

namespace {

const char* const kNeedLine = "Vous devez selectionner un ligne dans la liste";
const char* const kNeedStart = "Vous devez selectionner le debut d'une note ou la derniere ligne";
const char* const kNeedFirst = "Vous devez selectionner la note de depart";

// A document whose voice `v` holds `lines`, active, with `selected` selected.
void SetVoice(Document& doc, int v, const Texts& lines, int selected)
{
    doc.voices[v].assign(lines);
    VoiceMouseDown(doc, v, MouseButton::Left, -1);
    doc.voices[v].select(selected);
}

Texts Repeat(const std::string& first, int continuations)
{
    Texts note{first};
    note.insert(note.end(), static_cast<std::size_t>(continuations), "*");
    return note;
}

Texts Join(std::initializer_list<Texts> parts)
{
    Texts all;
    for (const Texts& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace

TEST(NoteEntry, RefusesWithoutALineOrOnAContinuation)
{
    Document doc;
    test::RecordingMessenger messages;
    InsertNote(doc, 1, messages);
    EXPECT_EQ(messages.shown, Texts{kNeedLine});
    doc.voices[0].assign({"O4:NO:DO  -0", " *", "-"});
    doc.voices[0].select(1);
    InsertNote(doc, 1, messages);
    EXPECT_EQ(messages.shown.back(), kNeedStart);
    EXPECT_EQ(doc.voices[0].count(), 3);
}

TEST(NoteEntry, InsertsBeforeTheSelectedLine)
{
    struct Case {
        int code, octave, note, volume;
        Texts added;
    };
    const Case cases[] = {
        {1, 4, 1, 0, Repeat("O4:NO:DO  -0", 3)},
        {13, 2, 0, 7, Repeat("O2:BL:##  -F", 7)},
        {14, 4, 0, 0, {"O0:__:#=  -F"}},
        {5, 1, 3, 9, {"O1:DC:MI  -9"}},
        {13, 3, 3, 0, {"O3:DC:##  -F"}},
        {9, 5, 2, 15, Repeat("O5:CR:SOL#-F", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added.front());
        Document doc;
        test::RecordingMessenger messages;
        doc.voices[0].select(0);
        doc.octave = c.octave;
        doc.note = c.note;
        doc.volume = c.volume;
        InsertNote(doc, c.code, messages);
        EXPECT_EQ(Lines(doc.voices[0]), Join({c.added, {"-"}}));
        EXPECT_EQ(doc.voices[0].selected(), static_cast<int>(c.added.size()));
        EXPECT_TRUE(messages.shown.empty());
    }
}

TEST(NoteEntry, FollowsVoixAndKeepsTheSelection)
{
    Document doc;
    test::RecordingMessenger messages;
    doc.voix = 1;
    doc.voices[1].select(0);
    InsertNote(doc, 1, messages);
    InsertNote(doc, 3, messages);
    EXPECT_EQ(Lines(doc.voices[1]), Join({Repeat("O4:NO:DO  -0", 3), Repeat("O4:NO:RE  -0", 3), {"-"}}));
    EXPECT_EQ(Lines(doc.voices[0]), Texts{"-"});
    // In the middle: a Croche before the selected note, which keeps the selection.
    doc.voices[1].select(4);
    doc.voices[1].setMark(0, true);
    doc.note = 2;
    InsertNote(doc, 10, messages);
    EXPECT_EQ(doc.voices[1].at(4), "O4:CR:LA  -0");
    EXPECT_EQ(doc.voices[1].at(5), "*");
    EXPECT_EQ(doc.voices[1].selectedText(), "O4:NO:RE  -0");
    EXPECT_EQ(doc.voices[1].selected(), 6);
    EXPECT_TRUE(doc.voices[1].mark(0));
    EXPECT_FALSE(doc.voices[1].mark(4));
}

TEST(VoiceSelection, PressMakesTheListActive)
{
    Document doc;
    for (auto& v : doc.voices)
        v.assign(Texts(20, "*"));
    doc.voices[0].select(3);
    doc.voices[2].select(7);
    VoiceMouseDown(doc, 0, MouseButton::Left, 3);
    doc.octave = 2;
    doc.volume = 5;
    VoiceMouseDown(doc, 1, MouseButton::Right, 5);
    EXPECT_EQ(doc.voices[1].background(), Background::Yellow);
    EXPECT_EQ(doc.voices[0].background(), Background::White);
    EXPECT_EQ(doc.voices[2].background(), Background::White);
    EXPECT_EQ(doc.voix, 1);
    EXPECT_EQ(doc.voices[1].selected(), 5);
    EXPECT_EQ(doc.voices[0].selected(), 3);
    EXPECT_EQ(doc.voices[2].selected(), 7);
    EXPECT_EQ(doc.octave, 2);
    EXPECT_EQ(doc.volume, 5);
    // Below the last line: no line there, so the first is selected when none was.
    VoiceMouseDown(doc, 2, MouseButton::Right, -1);
    EXPECT_EQ(doc.voices[2].selected(), 7);
    doc.voices[0].select(-1);
    VoiceMouseDown(doc, 0, MouseButton::Right, 40);
    EXPECT_EQ(doc.voices[0].selected(), 0);
    doc.voices[0].clear();
    VoiceMouseDown(doc, 0, MouseButton::Left, -1);
    EXPECT_EQ(doc.voices[0].selected(), -1);
}

TEST(VoiceSelection, SelectionAlignsAndShowsTheNote)
{
    Document doc;
    doc.voices[0].assign(Texts(30, "*"));
    doc.voices[1].assign(Texts(20, "*"));
    doc.voices[2].assign(Texts(10, "*"));
    doc.voices[2].select(2);
    VoiceMouseDown(doc, 0, MouseButton::Left, 10);
    VoiceSelectionChanged(doc, 0, 10);
    EXPECT_EQ(doc.voices[1].selected(), 10);
    EXPECT_EQ(doc.voices[2].selected(), 2); // exactly 10 lines: no line 10
    doc.voices[0].replace(12, "O6:CR:FA #-9");
    VoiceSelectionChanged(doc, 0, 12);
    EXPECT_EQ(doc.octave, 6);
    EXPECT_EQ(doc.volume, 9);
    EXPECT_EQ(doc.voices[0].at(12), "O6:CR:FA #-9");

    struct Case {
        const char* line;
        int octave, volume;
        const char* after;
    };
    const Case cases[] = {
        {"O2:NO:##  -F", 2, 15, "O2:NO:##  -F"},
        {"O0:__:#=  -F", 0, 15, "O0:__:#=  -F"},
        {"-", 4, 0, "-"},
        {"*", 4, 0, "*"},
        {"O5:NO:DO  -a", 5, 10, "O5:NO:DO  -A"},  // a line from a file comes out standard
        {"O9:NO:DO  -1F", 7, 15, "O7:NO:DO  -F"}, // beyond the groups: their last items
        {"O3:BL:SOL-2", 3, 2, "O3:BL:SOL--2"}, // the name field swallows the dash
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        doc.octave = 4;
        doc.volume = 0;
        doc.voices[0].replace(13, c.line);
        doc.voices[0].select(0);
        VoiceSelectionChanged(doc, 0, 13);
        EXPECT_EQ(doc.octave, c.octave);
        EXPECT_EQ(doc.volume, c.volume);
        EXPECT_EQ(doc.voices[0].at(13), c.after);
    }
}

TEST(VoiceSelection, KeyboardInAnotherListRewritesNothing)
{
    Document doc;
    SetVoice(doc, 0, {"O4:NO:DO  -0", "-"}, 0);
    doc.voices[1].assign({"O6:DC:MI  -3", "-"});
    VoiceSelectionChanged(doc, 1, 0);
    EXPECT_EQ(doc.octave, 6);
    EXPECT_EQ(doc.volume, 3);
    EXPECT_EQ(doc.voices[0].at(0), "O4:NO:DO  -0");
    EXPECT_EQ(doc.voices[1].at(0), "O6:DC:MI  -3");
}

TEST(VoiceSelection, ToolTipIsTheLineCount)
{
    LineList list;
    list.assign(Texts(37, "*"));
    EXPECT_EQ(LineCountTip(list), "37");
}

TEST(Restyle, RewritesTheSelectedNote)
{
    Document doc;
    SetVoice(doc, 0, {"O4:NO:DO  -0", "*", "*", "*", "-"}, 0);
    doc.voices[0].setMark(0, true);
    doc.voices[0].setMark(1, true);
    SelectOctave(doc, 6);
    EXPECT_EQ(doc.voices[0].at(0), "O6:NO:DO  -0");
    EXPECT_FALSE(doc.voices[0].mark(0));
    EXPECT_TRUE(doc.voices[0].mark(1));
    SelectVolume(doc, 12);
    EXPECT_EQ(doc.voices[0].at(0), "O6:NO:DO  -C");
    EXPECT_EQ(doc.voices[0].selected(), 0);

    struct Case {
        const char* line;
        const char* after;
    };
    const Case cases[] = {
        {"O3:BL:SOL -2", "O5:BL:SOL -7"}, {"O1:DC:DO #-0", "O5:DC:DO #-7"},
        {"O1:DC:SOL#-0", "O5:DC:SOL#-7"}, {"O1:CR:SI  -0", "O5:CR:SI  -7"},
        {"O2:NO:##  -F", "O2:NO:##  -F"}, {"O0:__:#=  -F", "O0:__:#=  -F"},
        {"-", "-"},                       {"*", "*"},
        {"junk", "O5:ju:junk-7"},         {"O1:NO:X-1", "O5:NO:X-1 -7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        doc.voices[0].replace(0, c.line);
        doc.octave = 1;
        doc.volume = 1;
        SelectOctave(doc, 5);
        SelectVolume(doc, 7);
        EXPECT_EQ(doc.voices[0].at(0), c.after);
    }
}

TEST(Restyle, NeedsAnActiveListWithASelection)
{
    Document doc;
    doc.voices[0].assign({"O4:NO:DO  -0"});
    doc.voices[0].select(0);
    SelectOctave(doc, 6); // nothing active yet
    EXPECT_EQ(doc.voices[0].at(0), "O4:NO:DO  -0");
    VoiceMouseDown(doc, 0, MouseButton::Left, 0);
    doc.voices[0].select(-1);
    SelectOctave(doc, 2);
    EXPECT_EQ(doc.voices[0].at(0), "O4:NO:DO  -0");
}

TEST(DeleteNote, RemovesTheWholeNote)
{
    struct Case {
        const char* code;
        int removed;
    };
    const Case cases[] = {{"O4:BL:DO  -0", 8}, {"O4:NO:DO  -0", 4}, {"O4:CR:DO  -0", 2},
                          {"O4:DC:DO  -0", 1}, {"O4:NO:##  -F", 4}, {"O0:__:#=  -F", 1},
                          {"what", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Document doc;
        test::RecordingMessenger messages;
        SetVoice(doc, 1, Join({{"O4:DC:RE  -0"}, Repeat(c.code, c.removed - 1), {"O4:DC:MI  -0", "-"}}), 1);
        doc.voices[1].setMark(c.removed + 1, true);
        DeleteNote(doc, 1, messages);
        EXPECT_EQ(Lines(doc.voices[1]), (Texts{"O4:DC:RE  -0", "O4:DC:MI  -0", "-"}));
        EXPECT_EQ(doc.voices[1].selected(), 1);
        EXPECT_TRUE(doc.voices[1].mark(1));
    }
}

TEST(DeleteNote, EdgeCases)
{
    Document doc;
    test::RecordingMessenger messages;
    doc.voices[0].select(0);
    DeleteNote(doc, 0, messages); // the closing "-"
    EXPECT_EQ(Lines(doc.voices[0]), Texts{"-"});
    EXPECT_TRUE(messages.shown.empty());

    // A BL note line taking the next note's line with it, then "-" selected.
    doc.voices[0].assign(Join({Repeat("O4:BL:DO  -0", 5), Repeat("O4:CR:RE  -0", 1), {"-"}}));
    doc.voices[0].select(0);
    DeleteNote(doc, 0, messages);
    EXPECT_EQ(Lines(doc.voices[0]), Texts{"-"});
    EXPECT_EQ(doc.voices[0].selected(), 0);

    // On a continuation line: the message, nothing removed.
    doc.voices[0].assign(Join({Repeat("O4:BL:DO  -0", 7), {"-"}}));
    doc.voices[0].select(1);
    DeleteNote(doc, 0, messages);
    EXPECT_EQ(messages.shown, Texts{kNeedFirst});
    EXPECT_EQ(doc.voices[0].count(), 9);

    // A BL note at the end of the list: the index error, nothing removed.
    doc.voices[0].assign({"-", "O4:BL:DO  -0", "*"});
    doc.voices[0].select(1);
    doc.voices[0].setMark(2, true);
    EXPECT_THROW(DeleteNote(doc, 0, messages), ListIndexError);
    EXPECT_EQ(doc.voices[0].count(), 3);
    EXPECT_EQ(doc.voices[0].selected(), 1);
    EXPECT_TRUE(doc.voices[0].mark(2));

    // The last note of a list without "-": nothing selected afterwards.
    doc.voices[0].assign({"-", "O4:CR:DO  -0", "*"});
    doc.voices[0].select(1);
    DeleteNote(doc, 0, messages);
    EXPECT_EQ(doc.voices[0].selected(), -1);
}

TEST(CheckMarks, WholeNotesTakeTheMark)
{
    struct Case {
        const char* line;
        int marked;
    };
    const Case cases[] = {{"O4:BL:DO  -0", 8}, {"O4:NO:DO  -0", 4}, {"O4:CR:##  -F", 2},
                          {"O4:DC:DO  -0", 1}, {"O0:__:#=  -F", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LineList voice(true);
        voice.assign(Join({Repeat(c.line, 7), Texts(3, "*"), {"-"}}));
        voice.select(0);
        voice.setMark(0, true);
        ApplyCheckRule(voice);
        for (int i = 0; i < voice.count(); ++i)
            EXPECT_EQ(voice.mark(i), i < c.marked) << i;
        voice.setMark(0, false);
        ApplyCheckRule(voice);
        for (int i = 0; i < voice.count(); ++i)
            EXPECT_FALSE(voice.mark(i)) << i;
    }
}

TEST(CheckMarks, ContinuationsFollowAndEmptyLinesRefuse)
{
    LineList voice(true);
    voice.assign({"*", "O4:CR:DO  -0", "*", "-"});
    voice.select(2);
    voice.setMark(2, true); // above it unmarked
    ApplyCheckRule(voice);
    EXPECT_FALSE(voice.mark(2));
    voice.setMark(1, true);
    voice.setMark(2, false); // above it marked
    ApplyCheckRule(voice);
    EXPECT_TRUE(voice.mark(2));
    voice.select(0);
    voice.setMark(0, true); // a "*" at line 0 keeps it
    ApplyCheckRule(voice);
    EXPECT_TRUE(voice.mark(0));
    voice.select(3);
    voice.setMark(3, true);
    ApplyCheckRule(voice);
    EXPECT_FALSE(voice.mark(3));
    voice.select(-1);
    ApplyCheckRule(voice); // nothing selected: nothing happens
}

TEST(CheckMarks, ShortNoteMarksToTheEndThenFails)
{
    LineList voice(true);
    voice.assign({"O4:BL:DO  -0", "*", "*", "*", "-"});
    voice.select(0);
    voice.setMark(0, true);
    EXPECT_THROW(ApplyCheckRule(voice), ListIndexError);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(voice.mark(i)) << i;
}

TEST(Clipboard, CopyPasteAndUncheck)
{
    Document doc;
    test::RecordingMessenger messages;
    SetVoice(doc, 0, Join({Repeat("O4:NO:DO  -0", 3), Repeat("O4:DC:RE  -0", 0), Repeat("O4:CR:MI  -0", 1), {"-"}}), 0);
    doc.clipboard.assign({"old"});
    for (int i : {0, 1, 2, 3, 5, 6})
        doc.voices[0].setMark(i, true);
    CopyMarkedToClipboard(doc);
    CopyMarkedToClipboard(doc);
    const Texts copied = Join({Repeat("O4:NO:DO  -0", 3), Repeat("O4:CR:MI  -0", 1)});
    EXPECT_EQ(Lines(doc.clipboard), copied);

    doc.voices[0].select(7); // the closing "-"
    PasteClipboard(doc, messages);
    PasteClipboard(doc, messages);
    EXPECT_EQ(doc.voices[0].count(), 8 + 12);
    EXPECT_EQ(doc.voices[0].selectedText(), "-");
    EXPECT_EQ(doc.voices[0].selected(), 19);
    EXPECT_FALSE(doc.voices[0].mark(7));
    EXPECT_EQ(doc.voices[0].at(13), "O4:NO:DO  -0");

    doc.voices[0].select(1);
    PasteClipboard(doc, messages);
    EXPECT_EQ(messages.shown, Texts{kNeedFirst});
    EXPECT_EQ(doc.voices[0].count(), 20);

    UncheckAll(doc);
    EXPECT_TRUE(doc.clipboard.empty());
    for (int i = 0; i < doc.voices[0].count(); ++i)
        EXPECT_FALSE(doc.voices[0].mark(i));

    doc.voices[0].clear();
    EXPECT_THROW(PasteClipboard(doc, messages), ListIndexError);
}

TEST(Clipboard, NothingActive)
{
    Document doc;
    test::RecordingMessenger messages;
    doc.clipboard.assign({"x"});
    doc.voices[0].select(0);
    PasteClipboard(doc, messages);
    CopyToPattern(doc, 1);
    EXPECT_EQ(Lines(doc.voices[0]), Texts{"-"});
    EXPECT_TRUE(doc.patterns[0].empty());
    CopyMarkedToClipboard(doc);
    EXPECT_TRUE(doc.clipboard.empty());
    doc.clipboard.assign({"x"});
    UncheckAll(doc);
    EXPECT_TRUE(doc.clipboard.empty());
}

TEST(Clipboard, CopyToPatternReplacesTheSlotOfItsVoice)
{
    Document doc;
    SetVoice(doc, 2, {"O4:DC:DO  -0", "-"}, 0);
    doc.voices[2].setMark(0, true);
    doc.patterns[11].assign({"old", "old"});
    doc.patterns[11].select(1);
    for (int round = 0; round < 2; ++round)
        CopyToPattern(doc, 2);
    EXPECT_EQ(Lines(doc.patterns[11]), (Texts{"O4:DC:DO  -0", "-"}));
    EXPECT_EQ(doc.patterns[11].selected(), -1);
    EXPECT_TRUE(doc.patterns[1].empty());
    EXPECT_TRUE(doc.patterns[6].empty());
    EXPECT_TRUE(doc.voices[2].mark(0));
    EXPECT_EQ(doc.voices[2].selected(), 0);
}

TEST(MelodyLists, Commands)
{
    Document doc;
    InsertBlankMelodyRow(doc); // no active list: nothing
    DeleteMelodyRow(doc);
    EXPECT_TRUE(doc.melody[0].empty());
    AddSlotToMelody(doc, 0);
    AddSlotToMelody(doc, 1);
    AddSlotToMelody(doc, 2);
    doc.melody[0].select(1);
    AddSlotToMelody(doc, 4);
    EXPECT_EQ(Lines(doc.melody[0]), (Texts{"V1P1", "V1P5", "V1P2", "V1P3"}));
    EXPECT_EQ(doc.melody[0].selected(), 2);
    MelodyMouseDown(doc, 0);
    AddSlotToMelody(doc, 6); // voice 2 goes to its own list
    EXPECT_EQ(Lines(doc.melody[1]), Texts{"V2P2"});
    EXPECT_EQ(doc.melody[0].background(), Background::Yellow);
    EXPECT_EQ(doc.melody[1].background(), Background::White);
    InsertBlankMelodyRow(doc);
    EXPECT_EQ(doc.melody[0].at(2), "-");
    DeleteMelodyRow(doc);
    EXPECT_EQ(doc.melody[0].at(3), "V1P3");
    EXPECT_EQ(doc.melody[0].selected(), -1);
    DeleteMelodyRow(doc);
    EXPECT_EQ(doc.melody[0].count(), 4);
    MelodyMouseDown(doc, 2);
    InsertBlankMelodyRow(doc);
    EXPECT_EQ(Lines(doc.melody[2]), Texts{"-"});
}

TEST(ClearDocument, BackToTheStartingLists)
{
    Document doc;
    SetVoice(doc, 1, {"O4:DC:DO  -0", "-"}, 0);
    doc.patterns[3].assign({"x"});
    doc.melody[2].assign({"V3P1"});
    doc.clipboard.assign({"kept"});
    doc.octave = 2;
    ClearDocument(doc);
    for (const LineList& voice : doc.voices) {
        EXPECT_EQ(Lines(voice), Texts{"-"});
        EXPECT_EQ(voice.selected(), -1);
    }
    EXPECT_TRUE(doc.patterns[3].empty());
    EXPECT_TRUE(doc.melody[2].empty());
    EXPECT_EQ(Lines(doc.clipboard), Texts{"kept"});
    EXPECT_EQ(ActiveVoice(doc), 1);
    EXPECT_EQ(doc.octave, 2);
    test::RecordingMessenger messages;
    InsertNote(doc, 1, messages);
    EXPECT_EQ(messages.shown, Texts{kNeedLine});
}

TEST(UnplayableNotes, StatusAndWarningsCoverTheListsOfTheirScope)
{
    Document doc;
    EXPECT_EQ(UnplayableNotesStatus(doc, NoteScope::Voices), "");
    EXPECT_EQ(UnplayableNotesStatus(doc, NoteScope::Slots), "");
    doc.voices[1].assign({"O1:CR:LA  -0", "*", "O1:DC:SOL#-0", "-"});
    doc.voices[2].assign({"O0:BL:RE  -0", "*", "*", "*", "*", "*", "*", "*", "O0:DC:##  -F", "-"});
    doc.patterns[7].assign({"O0:DC:DO  -4", "-"}); // V2P3
    EXPECT_EQ(UnplayableNotesStatus(doc, NoteScope::Voices),
              "Attention : 2 notes trop graves pour la puce (période au-delà de 1023), la première dans VOIX2 à la ligne 3");
    EXPECT_EQ(UnplayableNotesStatus(doc, NoteScope::Slots),
              "Attention : 1 note trop grave pour la puce (période au-delà de 1023), dans V2P3 à la ligne 1");
    EXPECT_EQ(UnplayableNotesWarnings(doc, NoteScope::Voices),
              (Texts{"Attention, VOIX2 : 1 note trop grave pour la puce (période au-delà de 1023), à la ligne 3",
                     "Attention, VOIX3 : 1 note trop grave pour la puce (période au-delà de 1023), à la ligne 1"}));
    const std::vector<NamedList> slots = ScopeLists(doc, NoteScope::Slots);
    ASSERT_EQ(slots.size(), 15u);
    EXPECT_EQ(slots[7].name, "V2P3");
    EXPECT_EQ(slots[7].list, &doc.patterns[7]);
}
