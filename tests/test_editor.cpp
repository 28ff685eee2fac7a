/*
 * Checks the note editor's commands against one in-memory document, whose voice, pattern, melody
 * and clipboard lists hold notes as text lines. A note takes one coded line followed by "*" lines
 * for the rest of its length, so the commands must treat such a run as a unit. Most tests run a
 * table of cases: fill the lists, put the selection and marks in place, run a command, then
 * compare lines, selection, marks and recorded messages. The order of that setup counts, as a
 * mouse press may move the selection and a rewritten line loses its mark. The expected texts are
 * exact, down to the padding inside a note line.
 */
#include "editor/check_marks.h"
#include "editor/clear_document.h"
#include "editor/clipboard.h"
#include "editor/delete_note.h"
#include "editor/marked_edits.h"
#include "editor/melody_lists.h"
#include "editor/melody_rows.h"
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

// The three texts are compared whole with what the recording messenger received, so they have to
// match the editor's wording letter for letter.
const char* const kNeedLine = "Vous devez selectionner un ligne dans la liste";
const char* const kNeedStart = "Vous devez selectionner le debut d'une note ou la derniere ligne";
const char* const kNeedFirst = "Vous devez selectionner la note de depart";

// A document whose voice `v` holds `lines`, active, with `selected` selected.
void SetVoice(Document& doc, int v, const Texts& lines, int selected)
{
    doc.voices[v].assign(lines);
    VoiceMouseDown(doc, v, MouseButton::Left, -1);
    // Comes after the press on purpose: a press on a list with no selection selects its first
    // line, which would spoil the cases that ask for -1, no line selected.
    doc.voices[v].select(selected);
}

// Builds a note as the lists store it: its coded line, then `continuations` lines of "*". The
// count is one less than the length in lines, so a Noir of 4 lines is Repeat(code, 3), and 0 gives
// a one-line note.
Texts Repeat(const std::string& first, int continuations)
{
    Texts note{first};
    note.insert(note.end(), continuations, "*");
    return note;
}

// Chains notes and loose lines into one list in the order given. An inner pair of braces is one
// part, so Join({Repeat(x, 3), {"-"}}) gives 5 lines.
Texts Join(std::initializer_list<Texts> parts)
{
    Texts all;
    for (const Texts& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace

// An entry needs a selected line that starts a note or is the closing "-". The two refusals have
// different texts, and neither one changes the list.
TEST(NoteEntry, RefusesWithoutALineOrOnAContinuation)
{
    Document doc;
    test::RecordingMessenger messages;
    InsertNote(doc, 1, messages);
    EXPECT_EQ(messages.shown, Texts{kNeedLine});
    // The continuation is written " *" with a leading space: lines are recognised with the spaces
    // around them ignored.
    doc.voices[0].assign({"O4:NO:DO  -0", " *", "-"});
    doc.voices[0].select(1);
    InsertNote(doc, 1, messages);
    EXPECT_EQ(messages.shown.back(), kNeedStart);
    EXPECT_EQ(doc.voices[0].count(), 3);
}

// An inserted note pushes the selected line down by its own length, so the selection stays on the
// same text and notes entered in a row follow each other.
TEST(NoteEntry, InsertsBeforeTheSelectedLine)
{
    struct Case {
        // `code` is the key pressed: here 1, 5 and 9 give DO, MI and SOL#, 13 a rest and 14 a
        // separator. `note` picks the length: 0 is 8 lines, 1 is 4, 2 is 2 and 3 is 1.
        int code, octave, note, volume;
        Texts added;
    };
    // A rest takes the octave and length of the groups but writes volume F whatever the volume
    // group says, as with 7 in the second case. A separator ignores all three groups and is one
    // line, even with the length group at 0. For a sounding note the volume is one hexadecimal
    // digit, so 15 is written F.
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

// The voice written to is the one `voix` names, without any mouse press. Two entries in a row show
// that the selection left by the first is the right place for the second.
TEST(NoteEntry, FollowsVoixAndKeepsTheSelection)
{
    Document doc;
    test::RecordingMessenger messages;
    doc.voix = 1;
    doc.voices[1].select(0);
    // The groups are left as a new document has them, which gives octave 4, a Noir and volume 0 in
    // the expected lines.
    InsertNote(doc, 1, messages);
    InsertNote(doc, 3, messages);
    EXPECT_EQ(Lines(doc.voices[1]), Join({Repeat("O4:NO:DO  -0", 3), Repeat("O4:NO:RE  -0", 3), {"-"}}));
    EXPECT_EQ(Lines(doc.voices[0]), Texts{"-"});
    // In the middle: a Croche before the selected note, which keeps the selection.
    doc.voices[1].select(4);
    // A mark above the insertion point, to show that it stays on its line and that the inserted
    // lines do not pick one up.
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

// In the overwrite mode a note replaces the lines it covers: the voice keeps its length unless
// the note runs into the closing "-", a note it cuts stops at the cut (its remaining lines become
// one-step rests), and the line after the note is selected for the next one.
TEST(NoteEntry, OverwriteWritesOverTheLinesANoteCovers)
{
    const Texts doNoir = Repeat("O4:NO:DO  -0", 3);
    // What remains of a cut note is written with the octave of the groups, 2 in these cases, not
    // with the 4 of the note that was cut. Each remaining line becomes a note line of its own,
    // since a "*" left there would prolong the new note.
    const std::string rest = "O2:DC:##  -F";
    struct Case {
        const char* name;
        Texts lines;
        int selected;
        int note;      // the Note group: 0 Blanche .. 3 Double Croche
        int entryCode; // 3: RE
        Texts after;
        int selectedAfter;
    };
    const std::vector<Case> cases = {
        {"a note over a note of its length", Join({doNoir, doNoir, {"-"}}), 0, 1, 3,
         Join({Repeat("O2:NO:RE  -0", 3), doNoir, {"-"}}), 4},
        {"a shorter note cuts the one it covers", Join({doNoir, {"-"}}), 0, 2, 3,
         Join({Repeat("O2:CR:RE  -0", 1), {rest, rest, "-"}}), 2},
        {"a longer note cuts the next one", Join({Repeat("O4:CR:MI  -2", 1), doNoir, {"-"}}), 0, 1, 3,
         Join({Repeat("O2:NO:RE  -0", 3), {rest, rest, "-"}}), 4},
        {"over a rest, a separator and '-' lines", {"O4:DC:##  -F", "O0:__:#=  -F", "-", "O4:DC:SI  -0", "-"}, 0, 1,
         3, Join({Repeat("O2:NO:RE  -0", 3), {"-"}}), 4},
        {"running into the closing '-' inserts the rest of the note", Join({Repeat("O4:CR:MI  -2", 1), {"-"}}), 0, 1,
         3, Join({Repeat("O2:NO:RE  -0", 3), {"-"}}), 4},
        {"on the closing '-' the note is entered in front of it", {"O4:DC:MI  -2", "-"}, 1, 3, 3,
         {"O4:DC:MI  -2", "O2:DC:RE  -0", "-"}, 2},
        {"a list without a closing '-' grows at its end", {"O4:DC:MI  -2"}, 0, 2, 3, Repeat("O2:CR:RE  -0", 1), -1},
        {"a separator writes one line", Join({doNoir, {"-"}}), 0, 0, 14,
         Join({{"O0:__:#=  -F"}, {rest, rest, rest, "-"}}), 1},
    };
    // All lines are marked beforehand, so an unmarked line afterwards can only come from the entry
    // itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        test::RecordingMessenger messages;
        SetVoice(doc, 0, c.lines, c.selected);
        for (int i = 0; i < doc.voices[0].count(); ++i)
            doc.voices[0].setMark(i, true);
        doc.overwrite = true;
        doc.octave = 2;
        doc.note = c.note;
        InsertNote(doc, c.entryCode, messages);
        EXPECT_EQ(Lines(doc.voices[0]), c.after);
        EXPECT_EQ(doc.voices[0].selected(), c.selectedAfter);
        EXPECT_TRUE(messages.shown.empty());
        // What was written starts unmarked, as every line an entry writes.
        const int written = c.selectedAfter < 0 ? doc.voices[0].count() : c.selectedAfter;
        for (int i = c.selected; i < written; ++i)
            EXPECT_FALSE(doc.voices[0].mark(i)) << i;
    }
    // The refusals stay those of an entry.
    Document doc;
    test::RecordingMessenger messages;
    doc.overwrite = true;
    SetVoice(doc, 0, Join({doNoir, {"-"}}), 1);
    InsertNote(doc, 3, messages);
    EXPECT_EQ(messages.shown, std::vector<std::string>{kNeedStart});
    EXPECT_EQ(Lines(doc.voices[0]), Join({doNoir, {"-"}}));
}

// A range marks whole notes from its anchor to a line, either way, over the marks the list had;
// extended again it takes back its previous extent, never those marks.
TEST(CheckMarks, ARangeMarksWholeNotesOverTheMarksThereWere)
{
    // 0 DO (NO) 1-3 *, 4 MI (CR) 5 *, 6 rest (DC), 7 "-", 8 SOL (CR) 9 *, 10 "-"
    const Texts lines = Join({Repeat("O4:NO:DO  -0", 3), Repeat("O4:CR:MI  -0", 1), {"O4:DC:##  -F", "-"},
                              Repeat("O4:CR:SOL -0", 1), {"-"}});
    // Draws the marks as one character a line, "x" for marked and "." for not, so that a whole
    // list can be compared at once.
    const auto marks = [](const LineList& list) {
        std::string shown;
        for (int i = 0; i < list.count(); ++i)
            shown += list.mark(i) ? 'x' : '.';
        return shown;
    };
    struct Case {
        int anchor;
        std::vector<int> extents; // the lines the range is extended to, one after the other
        std::string after;
    };
    const Case cases[] = {
        {0, {4}, "xxxxxx.....x"},           // the note at the end is marked whole
        {2, {4}, "xxxxxx.....x"},           // a "*" anchor widens back to its note line
        {9, {5}, "....xxx.xx.x"},           // upwards; "-" stays unmarked
        {0, {9, 1}, "xxxx.......x"},        // shrunk back: the lines it left go unmarked
        {4, {10}, "....xxx.xx.x"},          // to the closing "-"
        {6, {6}, "......x....x"},           // the anchor alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        // A new list and a new range for each case, since a range remembers its anchor and what it
        // has marked so far.
        LineList list(true);
        list.assign(lines);
        list.append("O4:DC:SI  -0");
        list.setMark(11, true); // marked before: stays whatever the range does
        NoteRangeMarks range;
        range.begin(list, c.anchor);
        for (int to : c.extents)
            range.extend(list, to);
        EXPECT_EQ(marks(list), c.after);
        EXPECT_TRUE(range.active(list));
        range.end();
        range.extend(list, 0); // an ended range marks nothing
        EXPECT_EQ(marks(list), c.after);
    }
}

// A press makes one voice list active: it turns yellow, the others white, and `voix` follows. A
// right press also selects the line under the pointer. If the list then still has no selection,
// its first line is selected, provided it has one.
TEST(VoiceSelection, PressMakesTheListActive)
{
    // A press on list `voice` of `lines` lines whose selection is `before`, while another list
    // is active and the other two have selections of their own.
    struct Case {
        const char* what;
        int voice;
        MouseButton button;
        // `row` is the line under the pointer, -1 when there is none; `before` and `after` are the
        // selection of the pressed list, -1 for none.
        int row, lines, before, after;
    };
    // The row 40 of a list of 20 lines is treated like a press below the last line: it selects
    // nothing by itself, and the first line is taken because no line was selected before.
    const Case cases[] = {
        {"right press on a line", 1, MouseButton::Right, 5, 20, -1, 5},
        {"right press on a line, another selected", 2, MouseButton::Right, 5, 20, 7, 5},
        {"right press below the last line keeps the selection", 2, MouseButton::Right, -1, 20, 7, 7},
        {"right press past the end, nothing selected: the first line", 0, MouseButton::Right, 40, 20, -1, 0},
        {"left press does not select by itself", 0, MouseButton::Left, 5, 20, 3, 3},
        {"left press, nothing selected: the first line", 1, MouseButton::Left, 5, 20, -1, 0},
        {"middle press, nothing selected: the first line", 2, MouseButton::Middle, 5, 20, -1, 0},
        {"a list without lines stays without a selection", 0, MouseButton::Left, -1, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        for (auto& v : doc.voices)
            v.assign(Texts(20, "*"));
        const int others[] = {(c.voice + 1) % kVoices, (c.voice + 2) % kVoices};
        VoiceMouseDown(doc, others[0], MouseButton::Left, -1);
        doc.voices[others[0]].select(3);
        doc.voices[others[1]].select(7);
        doc.voices[c.voice].assign(Texts(c.lines, "*"));
        doc.voices[c.voice].select(c.before);
        doc.octave = 2;
        doc.volume = 5;
        VoiceMouseDown(doc, c.voice, c.button, c.row);
        EXPECT_EQ(doc.voices[c.voice].background(), Background::Yellow);
        EXPECT_EQ(doc.voices[others[0]].background(), Background::White);
        EXPECT_EQ(doc.voices[others[1]].background(), Background::White);
        EXPECT_EQ(doc.voix, c.voice);
        EXPECT_EQ(doc.voices[c.voice].selected(), c.after);
        EXPECT_EQ(doc.voices[others[0]].selected(), 3);
        EXPECT_EQ(doc.voices[others[1]].selected(), 7);
        // A press does not show the note in the octave and volume groups; that is the work of
        // VoiceSelectionChanged.
        EXPECT_EQ(doc.octave, 2);
        EXPECT_EQ(doc.volume, 5);
    }
}

// When the selection of a voice moves to a line, the other voices select the same line if they
// have it. The groups then take the octave and volume of that line, and the line is written again
// in the standard form.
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
    // A line can be replaced in the middle of a run of "*": the groups are read from this one
    // line, with no look at what surrounds it.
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
    // Three of the cases change the text. Volume 1F is 31 and is held at 15, written F, and octave
    // 9 is held at 7. In "O3:BL:SOL-2" the four characters of the name field are "SOL-", and
    // rewriting adds a dash and the volume 2 behind them. The "-" and "*" lines leave the groups
    // at the 4 and 0 set before the call.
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

// Showing a note has two steps, each reading its value from the line and then writing the line
// again. Their order can be observed when one of them cannot convert its text and throws.
TEST(VoiceSelection, TheVolumeIsShownBeforeTheOctave)
{
    // A failing line shows the order: what comes first is shown and restyled, what comes after
    // the error is not.
    struct Case {
        const char* line;
        int octave, volume;
        const char* after;
    };
    // In the second case the volume step rewrites the line with the octave the group has at that
    // moment, 4, which is why "OX" has become "O4" by the time the octave step, working from what
    // it read as "OX", throws.
    const Case cases[] = {
        {"O6:NO:DO  -G", 4, 0, "O6:NO:DO  -G"}, // the volume fails first: the octave is not shown
        {"OX:NO:DO  -3", 4, 3, "O4:NO:DO  -3"}, // the volume is shown and restyled, then the octave fails
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Document doc;
        SetVoice(doc, 0, {c.line, "-"}, 1);
        EXPECT_THROW(VoiceSelectionChanged(doc, 0, 0), ConversionError);
        EXPECT_EQ(doc.octave, c.octave);
        EXPECT_EQ(doc.volume, c.volume);
        EXPECT_EQ(doc.voices[0].at(0), c.after);
    }
}

// The selection can change in a list that is not the active one. The groups then follow that list,
// but rewriting is kept to the active list: voice 0 must not turn into octave 6, volume 3 because
// of a note in voice 1.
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

// Choosing an octave or a volume rewrites the selected line of the active voice when it holds a
// note. The length and the name stay, and so does the selection.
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
    // Rests, separators, "-" and "*" are left alone. Any other text is treated as a note, even
    // "junk". The name is padded to four characters, so "X-1" becomes "X-1 " before the dash and
    // the volume.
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
        // Both groups are put at 1 before the two choices, so an octave 5 and a volume 7 in the
        // line can come from nowhere else.
        doc.octave = 1;
        doc.volume = 1;
        SelectOctave(doc, 5);
        SelectVolume(doc, 7);
        EXPECT_EQ(doc.voices[0].at(0), c.after);
    }
}

// Two conditions are needed, an active list and a selected line in it, and each is missing once.
// Without them the choice of an octave is not an error: the list stays as it is.
TEST(Restyle, NeedsAnActiveListWithASelection)
{
    Document doc;
    doc.voices[0].assign({"O4:NO:DO  -0"});
    doc.voices[0].select(0);
    SelectOctave(doc, 6); // nothing active yet
    EXPECT_EQ(doc.voices[0].at(0), "O4:NO:DO  -0");
    VoiceMouseDown(doc, 0, MouseButton::Left, 0);
    // The press has just given the list a selection or kept the one it had, so it has to be taken
    // away again to test an active list without one.
    doc.voices[0].select(-1);
    SelectOctave(doc, 2);
    EXPECT_EQ(doc.voices[0].at(0), "O4:NO:DO  -0");
}

// The length code in the selected line decides how many lines go, for rests as for notes. The
// selection stays at the same index, now on what followed the note, so that pressing delete again
// removes the next one.
TEST(DeleteNote, RemovesTheWholeNote)
{
    struct Case {
        const char* code;
        int removed;
    };
    // The lengths are 8, 4, 2 and 1 lines for BL, NO, CR and DC. A separator and a text with no
    // known length count as one line.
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

// The number of lines removed comes from the length code alone, not from counting "*" lines. That
// explains both the note that takes its neighbour's lines along and the one that runs past the
// end.
TEST(DeleteNote, EdgeCases)
{
    // The last line carries a mark, which stays when nothing is removed.
    struct Case {
        const char* what;
        Texts lines;
        int selected;
        bool throws;
        Texts shown, after;
        int selectedAfter;
    };
    const Texts bl = Join({Repeat("O4:BL:DO  -0", 7), {"-"}});
    const Case cases[] = {
        {"the closing -: nothing", {"-"}, 0, false, {}, {"-"}, 0},
        {"a - read from a file: nothing", {"O4:DC:DO  -0", " - "}, 1, false, {}, {"O4:DC:DO  -0", " - "}, 1},
        {"a BL note takes the next note's lines with it",
         Join({Repeat("O4:BL:DO  -0", 5), Repeat("O4:CR:RE  -0", 1), {"-"}}), 0, false, {}, {"-"}, 0},
        {"on a continuation line: the message", bl, 1, false, {kNeedFirst}, bl, 1},
        {"on a * read from a file: the message", {"O4:DC:DO  -0", "\t*"}, 1, false, {kNeedFirst},
         {"O4:DC:DO  -0", "\t*"}, 1},
        {"a BL note cut short by the end: the index error", {"-", "O4:BL:DO  -0", "*"}, 1, true, {},
         {"-", "O4:BL:DO  -0", "*"}, 1},
        {"the last note of a list without -: nothing selected", {"-", "O4:CR:DO  -0", "*"}, 1, false, {}, {"-"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        test::RecordingMessenger messages;
        doc.voices[0].assign(c.lines);
        doc.voices[0].select(c.selected);
        doc.voices[0].setMark(doc.voices[0].count() - 1, true);
        if (c.throws)
            EXPECT_THROW(DeleteNote(doc, 0, messages), ListIndexError);
        else
            DeleteNote(doc, 0, messages);
        EXPECT_EQ(Lines(doc.voices[0]), c.after);
        EXPECT_EQ(doc.voices[0].selected(), c.selectedAfter);
        EXPECT_EQ(messages.shown, c.shown);
        // Where lines were removed the marked line may be gone or have moved, so the mark is
        // checked just for the cases that leave the list as it was.
        if (c.after == c.lines) {
            EXPECT_TRUE(doc.voices[0].mark(doc.voices[0].count() - 1));
        }
    }
}

// ApplyCheckRule runs after the mark of the selected line has been changed, and spreads the new
// state over the rest of the note. The same call therefore marks or unmarks, depending on what it
// finds on that line.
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
        // Ten "*" lines follow the note line, more than any length needs. The marks must stop at
        // the coded length: 2 for a Croche, though the "*" lines go on.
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

// A mark put on a "*" does not stand by itself: the line takes the state of the line above it, so
// a note cannot be marked from its middle. A "-" gives up its mark at once.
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

// A Blanche needs 8 lines and the list has 5. The marks are set one by one until the list ends, so
// the error leaves all five set, the "-" included. Unlike a deletion, this is not undone or
// refused beforehand.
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

namespace {

// A voice of a Noir, a Double Croche and a Croche, closed by "-" (8 lines), and the lines the
// clipboard holds when the Noir and the Croche are marked.
const Texts kVoice = Join({Repeat("O4:NO:DO  -0", 3), {"O4:DC:RE  -0"}, Repeat("O4:CR:MI  -0", 1), {"-"}});
const Texts kCopied = Join({Repeat("O4:NO:DO  -0", 3), Repeat("O4:CR:MI  -0", 1)});

} // namespace

TEST(Clipboard, CopyTakesTheMarkedLinesOfTheActiveList)
{
    Document doc;
    SetVoice(doc, 0, kVoice, 0);
    doc.voices[1].assign(kVoice);
    doc.clipboard.assign({"old"});
    for (int i : {0, 1, 2, 3, 5, 6}) {
        doc.voices[0].setMark(i, true);
        doc.voices[1].setMark(i + 1, true); // not the active list: not copied
    }
    CopyMarkedToClipboard(doc);
    CopyMarkedToClipboard(doc); // replaces, never adds
    EXPECT_EQ(Lines(doc.clipboard), kCopied);
    EXPECT_TRUE(doc.voices[0].mark(0)); // copying keeps the marks
}

// Pasted lines go in front of the selected one, which keeps the selection, so a second paste lands
// after the first. As with a deletion, a "*" line is refused with a message, because the paste
// would split a note. With no line selected there is an error instead of a message.
TEST(Clipboard, PasteGoesBeforeTheSelectedLine)
{
    struct Case {
        const char* what;
        Texts lines;
        int selected, times;
        bool throws;
        Texts shown, after;
        int selectedAfter;
    };
    const Texts middle = Join({Texts(kVoice.begin(), kVoice.begin() + 4), kCopied, Texts(kVoice.begin() + 4, kVoice.end())});
    const Case cases[] = {
        {"twice before the closing -", kVoice, 7, 2, false, {}, Join({Texts(kVoice.begin(), kVoice.end() - 1), kCopied, kCopied, {"-"}}), 19},
        {"before a note line", kVoice, 4, 1, false, {}, middle, 10},
        {"on a continuation line: the message", kVoice, 1, 1, false, {kNeedFirst}, kVoice, 1},
        {"on a * read from a file: the message", {" * ", "-"}, 0, 1, false, {kNeedFirst}, {" * ", "-"}, 0},
        {"no line selected: the index error", kVoice, -1, 1, true, {}, kVoice, -1},
        {"a list without lines: the index error", {}, -1, 1, true, {}, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        test::RecordingMessenger messages;
        SetVoice(doc, 0, c.lines, c.selected);
        doc.clipboard.assign(kCopied);
        for (int i = 0; i < doc.voices[0].count(); ++i)
            doc.voices[0].setMark(i, true);
        for (int t = 0; t < c.times; ++t) {
            if (c.throws)
                EXPECT_THROW(PasteClipboard(doc, messages), ListIndexError);
            else
                PasteClipboard(doc, messages);
        }
        EXPECT_EQ(Lines(doc.voices[0]), c.after);
        EXPECT_EQ(doc.voices[0].selected(), c.selectedAfter);
        EXPECT_EQ(messages.shown, c.shown);
        EXPECT_EQ(Lines(doc.clipboard), kCopied);
        // The pasted lines carry no mark; every other line keeps its own.
        const int pasted = static_cast<int>(c.after.size() - c.lines.size());
        for (int i = 0; i < doc.voices[0].count(); ++i)
            EXPECT_EQ(doc.voices[0].mark(i), i < c.selected || i >= c.selected + pasted) << i;
    }
}

// One command does both jobs: it empties the clipboard and clears the marks of the active voice.
// The notes themselves and the marks of other voices stay.
TEST(Clipboard, UncheckAllEmptiesTheClipboardAndUnmarksTheActiveList)
{
    Document doc;
    SetVoice(doc, 0, kVoice, 0);
    doc.voices[2].assign(kVoice);
    for (int i = 0; i < 8; ++i) {
        doc.voices[0].setMark(i, true);
        doc.voices[2].setMark(i, true);
    }
    doc.clipboard.assign(kCopied);
    UncheckAll(doc);
    EXPECT_TRUE(doc.clipboard.empty());
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(doc.voices[0].mark(i)) << i;
        EXPECT_TRUE(doc.voices[2].mark(i)) << i; // not the active list
    }
    EXPECT_EQ(Lines(doc.voices[0]), kVoice);
}

// With no active voice, pasting and copying to a pattern do nothing and raise no error, although
// voice 0 has a selected line. The clipboard is still replaced by the marked lines, of which there
// are none, so copying empties it.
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

// The number given is the pattern's place within its voice, counted from 1. For the active voice 2
// (counted from 0) the pattern 2 is slot 2 * 5 + 2 - 1 = 11.
TEST(Clipboard, CopyToPatternReplacesTheSlotOfItsVoice)
{
    Document doc;
    SetVoice(doc, 2, {"O4:DC:DO  -0", "-"}, 0);
    doc.voices[2].setMark(0, true);
    doc.patterns[11].assign({"old", "old"});
    doc.patterns[11].select(1);
    // The second round would double the lines if copying added to the slot instead of replacing
    // it. All lines of the voice go over, not just the marked ones.
    for (int round = 0; round < 2; ++round)
        CopyToPattern(doc, 2);
    EXPECT_EQ(Lines(doc.patterns[11]), (Texts{"O4:DC:DO  -0", "-"}));
    EXPECT_EQ(doc.patterns[11].selected(), -1);
    // Slots 1 and 6 are the pattern 2 of the two other voices; they show that the voice was taken
    // into account.
    EXPECT_TRUE(doc.patterns[1].empty());
    EXPECT_TRUE(doc.patterns[6].empty());
    EXPECT_TRUE(doc.voices[2].mark(0));
    EXPECT_EQ(doc.voices[2].selected(), 0);
}

// The slot alone decides which melody list receives the row, whatever list is active. The row goes
// in front of the selected one, which keeps the selection; with no selection it goes at the end
// and none is made.
TEST(MelodyLists, AddSlotGoesToItsVoiceBeforeTheSelectedRow)
{
    struct Case {
        int slot;
        Texts lines;
        int selected;
        Texts after;
        int selectedAfter;
    };
    const Case cases[] = {
        {0, {}, -1, {"V1P1"}, -1},
        {1, {"V1P1"}, -1, {"V1P1", "V1P2"}, -1},                   // nothing selected: at the end
        {4, {"V1P1", "V1P2", "V1P3"}, 1, {"V1P1", "V1P5", "V1P2", "V1P3"}, 2},
        {6, {"-"}, 0, {"V2P2", "-"}, 1},
        {14, {"V3P1"}, -1, {"V3P1", "V3P5"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        Document doc;
        // Slots are numbered voice after voice: slot 6 is in voice 6 / 5 = 1 at place 6 % 5 = 1,
        // and is written V2P2 as names count from 1.
        const int voice = c.slot / kSlotsPerVoice;
        doc.melody[voice].assign(c.lines);
        doc.melody[voice].select(c.selected);
        AddSlotToMelody(doc, c.slot);
        EXPECT_EQ(Lines(doc.melody[voice]), c.after);
        EXPECT_EQ(doc.melody[voice].selected(), c.selectedAfter);
        for (int v = 0; v < kVoices; ++v)
            if (v != voice) {
                EXPECT_TRUE(doc.melody[v].empty()) << v;
            }
    }
}

// A name is valid in the list of its own voice and gives -1 in the others. The loops cover each
// pair of slot and list, the BP slots of the noise voice included.
TEST(MelodyLists, AMelodyLineNamesASlotOfItsOwnVoiceExactly)
{
    for (int voice = 0; voice < kVoiceLists; ++voice)
        for (int slot = 0; slot < kAllSlots; ++slot)
            EXPECT_EQ(MelodySlot(SlotName(slot), voice), SlotVoice(slot) == voice ? slot : -1) << SlotName(slot) << " " << voice;
    // Nothing is trimmed, converted or cut short: a space, a small letter, an extra digit or a
    // number outside 1 to 5 makes the text no slot name at all. A melody line is thus read more
    // strictly than a note line.
    for (const char* name : {"", "-", "V1P0", "V1P6", "v1p1", "V1P1 ", " V1P1", "V1P", "VP1", "V0P1", "V4P1", "V1P11",
                             "BP", "BP0", "BP6", "BP15", "bp1", "BP1 "})
        for (int voice = 0; voice < kVoiceLists; ++voice)
            EXPECT_EQ(MelodySlot(name, voice), -1) << '"' << name << "\" " << voice;
}

// The rows read the lists as they stand, a shorter list as "-" rows past its end, and leave the
// document as it is.
TEST(MelodyRows, ReadTheListsAsThePaddingWouldMakeThem)
{
    // The four melody lists have 3, 1, 2 and 2 lines. The rows are as many as the longest list
    // has, and voices 1 to 3 are read past their end in row 2.
    Document doc;
    doc.slotList(0).assign({"O4:NO:DO  -0", "*", "-"});
    doc.slotList(10).assign({"O4:CR:RE  -0", "*", "*", "*", "*"});
    doc.slotList(14).assign({"O4:NO:MI  -0"});
    doc.slotList(15).assign({"O2:NO:N1  -0", "*"});
    doc.melodyList(0).assign({"V1P1", "-", "V1P5"});
    doc.melodyList(1).assign({"xx"});
    doc.melodyList(2).assign({"V3P5", "V3P1"});
    doc.melodyList(kNoiseVoice).assign({"-", "BP1"});
    // `slot` is what the line names, `counts` tells whether the cell counts in its row, with a
    // separate value for an exact tempo, and `sound` is the slot that is played, -1 for none. A
    // line can name a slot and still have no sound.
    struct Cell {
        int row, voice, slot;
        bool counts, countsExact;
        int sound;
    };
    const Cell cells[] = {
        {0, 0, 0, true, true, 0},       {0, 1, -1, true, false, -1},  // a name of no slot counts, as the
        {0, 2, 14, true, false, -1},    {0, 3, -1, false, false, -1}, // line holds text; V3P5 has no sound
        {1, 0, -1, false, false, -1},   {1, 1, -1, false, false, -1}, // "-", and past the list's end
        {1, 2, 10, true, true, 10},     {1, 3, 15, true, true, 15},
        {2, 0, 4, true, true, 4},       {2, 2, -1, false, false, -1}, {2, 3, -1, false, false, -1},
    };
    for (const bool exact : {false, true}) {
        doc.tempo.exact = exact;
        // Built after the tempo flag is set and anew for each value, so the rows are made from the
        // document as this round has it.
        const MelodyRows rows(doc);
        EXPECT_EQ(rows.count(), 3);
        for (const Cell& cell : cells) {
            SCOPED_TRACE("row " + std::to_string(cell.row) + " voice " + std::to_string(cell.voice) + (exact ? " exact" : ""));
            EXPECT_EQ(rows.slot(cell.row, cell.voice), cell.slot);
            EXPECT_EQ(rows.counts(cell.row, cell.voice), exact ? cell.countsExact : cell.counts);
            EXPECT_EQ(rows.sound(cell.row, cell.voice), cell.sound);
        }
        // A row lasts its longest sound: V1P1's three lines, or with an exact tempo its two that
        // take time; V3P1's five lines against BP1's two.
        EXPECT_EQ(rows.frames(0, 7), exact ? static_cast<long>(LineStartFrame(2, doc.tempo)) : 3 * 7);
        EXPECT_EQ(rows.frames(1, 7), exact ? static_cast<long>(LineStartFrame(5, doc.tempo)) : 5 * 7);
        EXPECT_EQ(rows.frames(2, 7), 0); // V1P5 is empty
    }
    // Reading rows past the end of these two lists must not have added "-" lines to them.
    EXPECT_EQ(doc.melodyList(1).count(), 1);
    EXPECT_EQ(doc.melodyList(kNoiseVoice).count(), 2);
}

TEST(MelodyLists, PressMakesTheListActive)
{
    Document doc;
    MelodyMouseDown(doc, 0);
    MelodyMouseDown(doc, 2);
    EXPECT_EQ(doc.melody[2].background(), Background::Yellow);
    EXPECT_EQ(doc.melody[0].background(), Background::White);
    EXPECT_EQ(doc.melody[1].background(), Background::White);
    EXPECT_EQ(ActiveMelody(doc), 2);
}

// Both commands work on the active melody list and leave the others alone. An insertion keeps the
// selection on the same text, one row lower; a deletion leaves no selection, so repeating it
// removes nothing more until a row is chosen.
TEST(MelodyLists, RowCommandsOnTheActiveList)
{
    enum Command { Insert, Delete };
    struct Case {
        const char* what;
        Command command;
        int active;
        Texts lines;
        int selected;
        Texts after;
        int selectedAfter;
    };
    const Texts rows{"V1P1", "V1P5", "V1P2", "V1P3"};
    const Case cases[] = {
        {"insert with no active list: nothing", Insert, -1, rows, 2, rows, 2},
        {"delete with no active list: nothing", Delete, -1, rows, 2, rows, 2},
        {"insert before the selected row", Insert, 0, rows, 2, {"V1P1", "V1P5", "-", "V1P2", "V1P3"}, 3},
        {"insert with nothing selected: at the end", Insert, 0, rows, -1, {"V1P1", "V1P5", "V1P2", "V1P3", "-"}, -1},
        {"insert into an empty list", Insert, 0, {}, -1, {"-"}, -1},
        {"delete the selected row", Delete, 0, rows, 2, {"V1P1", "V1P5", "V1P3"}, -1},
        {"delete with nothing selected: nothing", Delete, 0, rows, -1, rows, -1},
        {"another list active: this one stays", Insert, 1, rows, 2, rows, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        doc.melody[0].assign(c.lines);
        doc.melody[0].select(c.selected);
        // A press on a melody list makes it active without selecting a row: the cases with -1
        // still find no selection afterwards. A voice list would have selected its first line.
        if (c.active >= 0)
            MelodyMouseDown(doc, c.active);
        if (c.command == Insert)
            InsertBlankMelodyRow(doc);
        else
            DeleteMelodyRow(doc);
        EXPECT_EQ(Lines(doc.melody[0]), c.after);
        EXPECT_EQ(doc.melody[0].selected(), c.selectedAfter);
    }
}

TEST(MelodyLists, TheLoopRowMovesWithItsLine)
{
    // The loop marks row 2 (counted from 0); each command edits melody list `list`, of `rows` rows,
    // at `selected`. The row follows the line that was at it in the list edited.
    enum Command { Add, Insert, Delete };
    struct Case {
        const char* what;
        Command command;
        int list;
        int rows;
        int selected;
        int loopAfter;
    };
    // Adding at row 2 pushes the line there down, so the loop goes to 3; deleting row 2 brings the
    // next line up, so it stays at 2. A list of two rows has no row 2, so changing it does not
    // move the loop, even if the insertion makes it three rows long.
    const Case cases[] = {
        {"a row added above it", Add, 0, 4, 0, 3},
        {"a row added at it: its line moves down", Add, 0, 4, 2, 3},
        {"a row added below it", Add, 0, 4, 3, 2},
        {"a row appended", Add, 0, 4, -1, 2},
        {"a blank row inserted above it in another voice", Insert, 1, 4, 1, 3},
        {"a list too short to reach it", Insert, 1, 2, 1, 2},
        {"a row deleted above it", Delete, 0, 4, 1, 1},
        {"the row itself deleted: the next takes its place", Delete, 0, 4, 2, 2},
        {"a row deleted below it", Delete, 0, 4, 3, 2},
        {"a row deleted from a list too short to reach it", Delete, 2, 2, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        // The edited list gets its own length while the others have four rows, so row 2 exists in
        // the melody even when the edited list does not reach it.
        for (int v = 0; v < kVoices; ++v)
            doc.melody[v].assign(Texts(static_cast<std::size_t>(c.list == v ? c.rows : 4), "-"));
        SetLoopRow(doc, 2);
        doc.melody[c.list].select(c.selected);
        MelodyMouseDown(doc, c.list);
        if (c.command == Add)
            AddSlotToMelody(doc, SlotOf(c.list, 1));
        else if (c.command == Insert)
            InsertBlankMelodyRow(doc);
        else
            DeleteMelodyRow(doc);
        EXPECT_EQ(doc.ending, MelodyEnding::loopAt(c.loopAfter));
    }
    // A tune that ends or restarts has no row to move.
    for (const MelodyEnding ending : {MelodyEnding::stop(), MelodyEnding()}) {
        Document doc;
        doc.melody[0].assign({"V1P1", "V1P2"});
        doc.ending = ending;
        doc.melody[0].select(0);
        AddSlotToMelody(doc, 0);
        EXPECT_EQ(doc.ending, ending);
    }
}

// Clearing gives each voice back its single "-" with no selection and empties the patterns and
// melody lists. The clipboard, the active voice and the octave survive, so copied notes can be
// pasted into the cleared document.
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
    // The active voice is still voice 1 but has lost its selection, so the next entry is refused
    // until a line is chosen.
    InsertNote(doc, 1, messages);
    EXPECT_EQ(messages.shown, Texts{kNeedLine});
}

// The status sums up all lists of a scope in one sentence and names the place of the first note
// that is too low; the warnings give one sentence for each list that has such notes. Lines are
// counted from 1 in the texts, and a scope with nothing to report gives an empty status.
TEST(UnplayableNotes, StatusAndWarningsCoverTheListsOfTheirScope)
{
    Document doc;
    EXPECT_EQ(UnplayableNotesStatus(doc, NoteScope::Voices), "");
    EXPECT_EQ(UnplayableNotesStatus(doc, NoteScope::Slots), "");
    // LA and SOL# of octave 1 are neighbours on either side of the limit: LA is accepted, SOL# at
    // the third line is counted.
    doc.voices[1].assign({"O1:CR:LA  -0", "*", "O1:DC:SOL#-0", "-"});
    // The Blanche counts once although it fills eight lines, and the rest in octave 0 does not
    // count as it makes no sound. Being in octave 0, the RE also brings the second part of the
    // sentence, which names the other voice it disturbs.
    doc.voices[2].assign({"O0:BL:RE  -0", "*", "*", "*", "*", "*", "*", "*", "O0:DC:##  -F", "-"});
    doc.patterns[7].assign({"O0:DC:DO  -4", "-"}); // V2P3
    EXPECT_EQ(UnplayableNotesStatus(doc, NoteScope::Voices),
              "Attention : 2 notes trop graves pour la puce (période au-delà de 1023), la première dans VOIX2 à la ligne 3 ; "
              "sur la console, 1 note de DO à SOL# de l'octave 0 dérègle la voix 2");
    EXPECT_EQ(UnplayableNotesStatus(doc, NoteScope::Slots),
              "Attention : 1 note trop grave pour la puce (période au-delà de 1023), dans V2P3 à la ligne 1 ; sur la "
              "console, 1 note de DO à SOL# de l'octave 0 dérègle la voix 3");
    EXPECT_EQ(UnplayableNotesWarnings(doc, NoteScope::Voices),
              (Texts{"Attention, VOIX2 : 1 note trop grave pour la puce (période au-delà de 1023), à la ligne 3",
                     "Attention, VOIX3 : 1 note trop grave pour la puce (période au-delà de 1023), à la ligne 1 ; sur "
                     "la console, 1 note de DO à SOL# de l'octave 0 dérègle la voix 2, à la ligne 1"}));
    // The slot scope holds the 15 patterns of the three melodic voices in slot order; the BP slots
    // are not in it.
    const std::vector<NamedList> slots = ScopeLists(doc, NoteScope::Slots);
    ASSERT_EQ(slots.size(), 15u);
    EXPECT_EQ(slots[7].name, "V2P3");
    // The entry points to the document's own list, not to a copy, so it is valid only as long as
    // the document is.
    EXPECT_EQ(slots[7].list, &doc.patterns[7]);
}

// Moves the marked notes of the active voice by semitones, carrying into the next octave when a
// name passes SI or DO. `changed` counts the notes moved and `kept` those that would leave octaves
// 0 to 7; rests and separators are in neither count.
TEST(MarkedEdits, TransposeMovesTheMarkedNotesOfTheActiveVoice)
{
    struct Case {
        const char* what;
        Texts lines;
        std::vector<int> marked; // rows marked through the marking rule
        int semitones;
        Texts expected;
        int changed, kept;
    };
    // SI of octave 4 plus 1 is DO of octave 5, and DO of octave 3 minus 1 is SI of octave 2. DO#
    // of octave 7 plus 12 would need octave 8, so it stays while the LA beside it still moves. A
    // moved line is written in the standard form, which turns the volume "a" into "A".
    const std::vector<Case> cases = {
        {"a semitone up, sharps and the octave carry",
         {"O4:NO:SI  -3", "*", "*", "*", "O2:DC:FA #-a", "O4:CR:DO  -0", "*", "-"}, {0, 4}, 1,
         {"O5:NO:DO  -3", "*", "*", "*", "O2:DC:SOL -A", "O4:CR:DO  -0", "*", "-"}, 2, 0},
        {"a semitone down from DO", {"O3:DC:DO  -1", "-"}, {0}, -1, {"O2:DC:SI  -1", "-"}, 1, 0},
        {"an octave up, the top note stays", {"O6:DC:LA  -2", "O7:DC:DO #-2", "-"}, {0, 1}, 12,
         {"O7:DC:LA  -2", "O7:DC:DO #-2", "-"}, 1, 1},
        {"an octave down from octave 0 stays", {"O0:DC:MI  -2", "O1:DC:MI  -2", "-"}, {0, 1}, -12,
         {"O0:DC:MI  -2", "O0:DC:MI  -2", "-"}, 1, 1},
        {"rests and separators stay", {"O2:NO:##  -F", "*", "*", "*", "O0:__:#=  -F", "-"}, {0, 4}, 1,
         {"O2:NO:##  -F", "*", "*", "*", "O0:__:#=  -F", "-"}, 0, 0},
        {"nothing marked", {"O4:DC:DO  -0", "-"}, {}, 1, {"O4:DC:DO  -0", "-"}, 0, 0},
        {"an instrument stays with its note", {"O4:CR:SI  -2/PIAN", "*", "O4:DC:RE  -0/GLMO", "-"}, {0, 2}, 1,
         {"O5:CR:DO  -2/PIAN", "*", "O4:DC:RE #-0/GLMO", "-"}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        SetVoice(doc, 1, c.lines, 0);
        doc.voices[0].assign(c.lines); // another voice, not active: untouched
        for (int row : c.marked) {
            // The toggle works on the selected line, so each note is selected first. It marks the
            // whole note, and an edit must still count a note of four marked lines once.
            doc.voices[1].select(row);
            ToggleCheckMark(doc.voices[1]);
        }
        const MarkedEditCount count = TransposeMarkedNotes(doc, c.semitones);
        EXPECT_EQ(doc.voices[1].lines(), c.expected);
        EXPECT_EQ(count.changed, c.changed);
        EXPECT_EQ(count.kept, c.kept);
        EXPECT_EQ(doc.voices[0].lines(), c.lines);
        for (int row : c.marked) // the notes stay marked, so they can be moved again
            EXPECT_TRUE(doc.voices[1].mark(row)) << row;
    }
}

// Setting a volume rewrites the marked notes and passes over the marked rest. Unlike a choice in
// the volume group, it leaves the rewritten lines marked.
TEST(MarkedEdits, VolumeAndSlotCopies)
{
    Document doc;
    // The octave 9 is outside the range and is held at 7 when the line is rewritten, although the
    // command is about the volume. The LA is not marked and keeps its volume 5.
    SetVoice(doc, 0, {"O4:NO:RE  -0", "*", "*", "*", "O9:DC:MI  -3", "O2:DC:##  -F", "O3:DC:LA  -5", "-"}, 0);
    for (int row : {0, 4, 5}) {
        doc.voices[0].select(row);
        ToggleCheckMark(doc.voices[0]);
    }
    // 12 is written as the hexadecimal digit C.
    const MarkedEditCount count = SetMarkedVolume(doc, 12);
    EXPECT_EQ(doc.voices[0].lines(),
              (Texts{"O4:NO:RE  -C", "*", "*", "*", "O7:DC:MI  -C", "O2:DC:##  -F", "O3:DC:LA  -5", "-"}));
    EXPECT_EQ(count.changed, 2);
    EXPECT_TRUE(doc.voices[0].mark(0));

    // An instrument stays with its note.
    SetVoice(doc, 2, {"O4:NO:RE  -0/CLOC", "*", "*", "*", "-"}, 0);
    ToggleCheckMark(doc.voices[2]);
    EXPECT_EQ(SetMarkedVolume(doc, 9).changed, 1);
    EXPECT_EQ(doc.voices[2].at(0), "O4:NO:RE  -9/CLOC");
    SetVoice(doc, 0, doc.voices[0].lines().strings(), 0);

    // No active voice list: nothing.
    Document none;
    // The note is marked, so the one thing lacking is an active list; the command then returns
    // zero counts instead of failing.
    none.voices[0].assign({"O4:DC:DO  -0", "-"});
    none.voices[0].setMark(0, true);
    EXPECT_EQ(SetMarkedVolume(none, 3).changed, 0);
    EXPECT_EQ(none.voices[0].at(0), "O4:DC:DO  -0");

    doc.patterns[SlotOf(0, 2)].assign({"O4:DC:DO  -0", "-"});
    doc.patterns[SlotOf(2, 5)].assign({"old"});
    // A selection in the target, to show that it does not survive: after the copy it would point
    // at a line of other content.
    doc.patterns[SlotOf(2, 5)].select(0);
    CopySlotToSlot(doc, SlotOf(0, 2), SlotOf(2, 5));
    EXPECT_EQ(doc.patterns[SlotOf(2, 5)].lines(), (Texts{"O4:DC:DO  -0", "-"}));
    EXPECT_EQ(doc.patterns[SlotOf(2, 5)].selected(), -1);
    EXPECT_EQ(doc.patterns[SlotOf(0, 2)].lines(), (Texts{"O4:DC:DO  -0", "-"}));
}

// Fills the groups from the selected line without touching the text: "c" is read as 12 and stays a
// small letter, where VoiceSelectionChanged would write "C".
TEST(VoiceSelection, ShowSelectedNoteShowsWithoutRewriting)
{
    Document doc;
    SetVoice(doc, 0, {"O6:DC:RE  -c", "O5:DC:DO  -0", "*", "-"}, 0);
    doc.octave = 2;
    doc.volume = 4;
    ShowSelectedNote(doc, 0);
    EXPECT_EQ(doc.octave, 6);
    EXPECT_EQ(doc.volume, 12);
    EXPECT_EQ(doc.voices[0].at(0), "O6:DC:RE  -c"); // shown, not restyled
    // The continuation belongs to the octave 5 note above it, yet the group stays at 6: the call
    // does not look upwards for the start of the note.
    doc.voices[0].select(2);
    ShowSelectedNote(doc, 0); // a continuation shows nothing
    EXPECT_EQ(doc.octave, 6);
}

// Only a note that sounds is shown: a rest's or a separator's volume 15 would silence the next
// note, and the separator's octave 0 move it out of reach.
TEST(VoiceSelection, ShowSelectedNoteLeavesTheGroupsOnSilentLines)
{
    struct Case {
        const char* line;
        int octave, volume; // what the groups show afterwards
    };
    // The groups start at 3 and 4, values that none of the lines holds, so a silent line that was
    // shown would be noticed. On the same rest VoiceSelectionChanged does show octave 2 and volume
    // 15. An instrument name behind the volume does not disturb the reading, and for a drum hit
    // the digit after the B fills the octave group.
    const Case cases[] = {
        {"O2:NO:##  -F", 3, 4},
        {"O2:NO:##  -F/PIAN", 3, 4},
        {"O0:__:#=  -F", 3, 4},
        {" -", 3, 4},
        {" *", 3, 4},
        {"O6:CR:FA #-9", 6, 9},
        {"O5:NO:LA  -2/PIAN", 5, 2},
        {"B2:CR:BLAN-7", 2, 7}, // a drum hit sounds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Document doc;
        SetVoice(doc, 0, {c.line, "-"}, 0);
        doc.octave = 3;
        doc.volume = 4;
        ShowSelectedNote(doc, 0);
        EXPECT_EQ(doc.octave, c.octave);
        EXPECT_EQ(doc.volume, c.volume);
        // For notes and silent lines alike the text has to come out as it went in, including the
        // leading space of " -" and " *".
        EXPECT_EQ(doc.voices[0].at(0), c.line);
    }
}
