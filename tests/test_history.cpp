// Undo and redo of every command that changes the saved lists.
#include "codegen/module.h"
#include "editor/clear_document.h"
#include "editor/clipboard.h"
#include "editor/delete_note.h"
#include "editor/history.h"
#include "editor/melody_lists.h"
#include "editor/note_entry.h"
#include "editor/voice_selection.h"
#include "files/song_file.h"
#include "files/voice_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sonorak;
using Texts = std::vector<std::string>;

namespace {

// Every saved list, in song-file order.
std::vector<Texts> SavedLists(const Document& doc)
{
    std::vector<Texts> lists;
    for (const LineList& l : doc.voices)
        lists.push_back(l.lines().strings());
    for (const LineList& l : doc.patterns)
        lists.push_back(l.lines().strings());
    for (const LineList& l : doc.melody)
        lists.push_back(l.lines().strings());
    return lists;
}

// The selected row of every saved list, in song-file order.
std::vector<int> Selections(const Document& doc)
{
    std::vector<int> rows;
    for (const LineList& l : doc.voices)
        rows.push_back(l.selected());
    for (const LineList& l : doc.patterns)
        rows.push_back(l.selected());
    for (const LineList& l : doc.melody)
        rows.push_back(l.selected());
    return rows;
}

// The marked lines of every list with check marks: the three voices and the noise.
std::vector<std::vector<int>> Marks(const Document& doc)
{
    std::vector<std::vector<int>> marks;
    for (const LineList& l : doc.voices)
        marks.push_back(l.markedLines());
    marks.push_back(doc.noise.markedLines());
    return marks;
}

void MarkLines(LineList& list, int first, int count)
{
    for (int i = first; i < first + count; ++i)
        list.setMark(i, true);
}

// A small song: two notes in voice 1, the first marked, a marked note in voice 2, a slot and a
// melody.
void FillSong(Document& doc)
{
    doc.voices[0].assign({"O4:NO:DO  -0", "*", "*", "*", "O5:CR:RE  -3", "*", "-"});
    doc.voices[1].assign({"O2:BL:LA  -a", "*", "*", "*", "*", "*", "*", "*", "-"});
    MarkLines(doc.voices[0], 0, 4);
    MarkLines(doc.voices[1], 0, 8);
    doc.patterns[0].assign({"O4:DC:MI  -0", "-"});
    doc.melody[0].assign({"V1P1", "V1P1"});
    doc.melody[1].assign({"-"});
    doc.clipboard.assign({"O3:DC:SI  -1"});
    VoiceMouseDown(doc, 0, MouseButton::Left, -1);
}

} // namespace

TEST(History, EveryCommandIsUndoneAndRedoneExactly)
{
    test::TempDir dir;
    test::RecordingMessenger messages;
    struct Case {
        const char* name;
        std::function<void(Document&)> run;
    };
    const std::vector<Case> cases = {
        {"note entry", [&](Document& d) { d.voices[0].select(4); InsertNote(d, 3, messages); }},
        {"restyle", [&](Document& d) { d.voices[0].select(4); SelectOctave(d, 7); }},
        {"Supprimer", [&](Document& d) { d.voices[1].select(0); DeleteNote(d, 1, messages); }},
        {"paste", [&](Document& d) { d.voices[0].select(6); PasteClipboard(d, messages); }},
        {"copy to a slot", [&](Document& d) { CopyToPattern(d, 2); }},
        {"voice load", [&](Document& d) {
             test::WriteFile(dir.path() + "/v.voi", "O1:DC:FA  -2\r\n-\r\n");
             LoadActiveVoice(d, dir.path() + "/v.voi");
         }},
        {"song load", [&](Document& d) {
             test::WriteFile(dir.path() + "/s.mus", "VOIX2:\r\nO6:NO:SI  -F\r\n-\r\nListMelodieV3:\r\nV3P2\r\n");
             LoadSong(d, dir.path() + "/s.mus");
         }},
        {"Tout Effacer", [&](Document& d) { ClearDocument(d); }},
        {"Ajouter a la Melodie", [&](Document& d) { d.melody[0].select(1); AddSlotToMelody(d, 3); }},
        {"Inserer Ligne blanche", [&](Document& d) { MelodyMouseDown(d, 1); InsertBlankMelodyRow(d); }},
        {"melody Supprimer", [&](Document& d) { MelodyMouseDown(d, 0); d.melody[0].select(0); DeleteMelodyRow(d); }},
        {"module (pads the melody lists)", [&](Document& d) { TextLines out; GenerateModule(d, out); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        FillSong(doc);
        History history(doc);
        const auto before = SavedLists(doc);
        const auto selectedBefore = Selections(doc);
        const auto marksBefore = Marks(doc);
        history.begin(c.name);
        c.run(doc);
        history.end();
        const auto after = SavedLists(doc);
        const auto selectedAfter = Selections(doc);
        const auto marksAfter = Marks(doc);
        ASSERT_NE(before, after);
        ASSERT_TRUE(history.canUndo());
        EXPECT_EQ(history.undoName(), c.name);
        EXPECT_TRUE(history.modified());

        history.undo();
        EXPECT_EQ(SavedLists(doc), before);
        EXPECT_EQ(Selections(doc), selectedBefore); // where the user was before the command
        EXPECT_EQ(Marks(doc), marksBefore);         // the lines come back with their marks
        EXPECT_FALSE(history.modified());
        EXPECT_EQ(history.redoName(), c.name);
        history.redo();
        EXPECT_EQ(SavedLists(doc), after);
        EXPECT_EQ(Selections(doc), selectedAfter); // where the command left it
        EXPECT_EQ(Marks(doc), marksAfter);
        history.undo();
        EXPECT_EQ(SavedLists(doc), before);
        EXPECT_EQ(Marks(doc), marksBefore);
        EXPECT_EQ(doc.clipboard.lines(), Texts{"O3:DC:SI  -1"}); // not part of the song
    }
}

// Undo gives the lines it brings back the marks they had when they went; the marks of the other
// lines stay as the user set them since, wherever the lines moved.
TEST(History, UndoBringsTheLinesBackWithTheirMarks)
{
    Document doc;
    LineList& voice = doc.voices[0];
    voice.assign({"O4:NO:DO  -0", "*", "*", "*", "O4:NO:RE  -0", "*", "*", "*", "O4:CR:MI  -0", "*", "-"});
    History history(doc);
    MarkLines(voice, 0, 4);
    // One step of two changes: a line put before the marked DO, then DO taken out.
    history.begin("deux changements");
    voice.insert(0, "O4:DC:FA  -0");
    voice.removeRange(1, 4);
    history.end();
    ASSERT_EQ(voice.at(1), "O4:NO:RE  -0");
    MarkLines(voice, 5, 2); // MI, marked after the step
    history.undo();
    EXPECT_EQ(voice.lines().front(), "O4:NO:DO  -0");
    EXPECT_EQ(voice.markedLines(), (std::vector<int>{0, 1, 2, 3, 8, 9}));
    // Unmarked before the redo takes DO again: its undo brings it back unmarked.
    voice.setMark(0, false);
    history.redo();
    EXPECT_EQ(voice.markedLines(), (std::vector<int>{5, 6}));
    history.undo();
    EXPECT_EQ(voice.markedLines(), (std::vector<int>{1, 2, 3, 8, 9}));
}

TEST(History, StepsSavedStateAndChangesOutsideACommand)
{
    test::RecordingMessenger messages;
    Document doc;
    FillSong(doc);
    History history(doc);
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.modified());

    // A command that changes nothing leaves no step.
    history.begin("nothing");
    DeleteNote(doc, 2, messages);
    history.end();
    EXPECT_FALSE(history.canUndo());

    const auto start = SavedLists(doc);
    doc.voices[0].select(6);
    for (int code : {1, 3, 5}) {
        history.begin("note");
        InsertNote(doc, code, messages);
        history.end();
    }
    const auto three = SavedLists(doc);
    history.markSaved();
    history.undo();
    EXPECT_TRUE(history.modified());
    history.redo();
    EXPECT_FALSE(history.modified());

    // Two undone steps and a new one: the redo and the saved state are gone.
    history.undo();
    history.undo();
    history.begin("note");
    InsertNote(doc, 8, messages);
    history.end();
    EXPECT_FALSE(history.canRedo());
    EXPECT_TRUE(history.modified());
    history.undo();
    history.undo();
    EXPECT_EQ(SavedLists(doc), start);
    EXPECT_TRUE(history.modified()); // the start was never saved
    EXPECT_NE(start, three);

    // A change behind the history's back: nothing before it can be undone.
    doc.melody[2].append("V3P1");
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
    EXPECT_TRUE(history.modified());
}

TEST(History, AFailedCommandKeepsWhatItChangedAndCanBeUndone)
{
    // A module with a tempo of 0 fails after padding the melody lists.
    Document doc;
    doc.melody[0].assign({"V1P1", "V1P1"});
    History history(doc);
    doc.tempo.bpm = 0;
    const auto before = SavedLists(doc);
    history.begin("module");
    TextLines out;
    EXPECT_ANY_THROW(GenerateModule(doc, out));
    history.end();
    EXPECT_EQ(doc.melody[1].lines(), (Texts{"-", "-"}));
    history.undo();
    EXPECT_EQ(SavedLists(doc), before);
}

TEST(History, UndoPutsTheSelectionBackOnTheRowsTheCommandMoved)
{
    // The user's cases: a melody row deleted, then a paste over a note, each undone and redone.
    test::RecordingMessenger messages;
    Document doc;
    FillSong(doc);
    History history(doc);
    MelodyMouseDown(doc, 0);
    doc.melody[0].select(1);
    history.begin("melody Supprimer");
    DeleteMelodyRow(doc);
    history.end();
    EXPECT_EQ(doc.melody[0].selected(), -1);
    history.undo();
    EXPECT_EQ(doc.melody[0].selected(), 1);

    doc.clipboard.assign({"O3:NO:SI  -1", "*", "*", "*"});
    doc.voices[0].select(4);
    history.begin("paste");
    PasteClipboard(doc, messages);
    history.end();
    EXPECT_EQ(doc.voices[0].selected(), 8);
    history.undo();
    EXPECT_EQ(doc.voices[0].selected(), 4);
    EXPECT_EQ(doc.voices[0].selectedText(), "O5:CR:RE  -3");
    history.redo();
    EXPECT_EQ(doc.voices[0].selected(), 8);
    EXPECT_EQ(doc.voices[0].selectedText(), "O5:CR:RE  -3");

    // A restyle rewrites the selected line itself: undone and redone, the line stays selected.
    history.begin("restyle");
    SelectOctave(doc, 7);
    history.end();
    EXPECT_EQ(doc.voices[0].selectedText(), "O7:CR:RE  -0");
    history.undo();
    EXPECT_EQ(doc.voices[0].selected(), 8);
    history.redo();
    EXPECT_EQ(doc.voices[0].selected(), 8);
}

TEST(History, TheFileNameGoesAndComesBackWithItsStep)
{
    Document doc;
    FillSong(doc);
    doc.fileName = "/songs/t4.mus";
    History history(doc);
    history.begin("Tout Effacer");
    ClearDocument(doc);
    doc.fileName.clear();
    history.end();
    history.undo();
    EXPECT_EQ(doc.fileName, "/songs/t4.mus");
    EXPECT_EQ(doc.voices[0].at(0), "O4:NO:DO  -0");
    history.redo();
    EXPECT_EQ(doc.fileName, "");

    // A step that only names the document is kept; one that changes neither is dropped.
    history.begin("name");
    doc.fileName = "/songs/other.mus";
    history.end();
    ASSERT_TRUE(history.canUndo());
    EXPECT_EQ(history.undoName(), "name");
    history.begin("nothing");
    history.end();
    EXPECT_EQ(history.undoName(), "name");
    history.undo();
    EXPECT_EQ(doc.fileName, "");
    // Steps that do not rename leave the name as it is now.
    doc.fileName = "/songs/saved.mus";
    history.undo();
    EXPECT_EQ(doc.fileName, "/songs/t4.mus");
}

TEST(History, TheMelodysEndingIsUndoneWithItsStep)
{
    Document doc;
    FillSong(doc);
    History history(doc);
    // A step that only marks the loop row is a step of its own, and makes the song modified.
    history.begin("Boucler ici");
    SetLoopRow(doc, 1);
    history.end();
    ASSERT_TRUE(history.canUndo());
    EXPECT_TRUE(history.modified());
    // A row added above it moves it in the same step as the row.
    history.begin("Ajouter a la Melodie");
    doc.melody[0].select(0);
    AddSlotToMelody(doc, 2);
    history.end();
    EXPECT_EQ(doc.ending, MelodyEnding::loopAt(2));
    history.begin("Jouer une fois");
    SetPlayOnce(doc);
    history.end();
    history.undo();
    EXPECT_EQ(doc.ending, MelodyEnding::loopAt(2));
    history.undo();
    EXPECT_EQ(doc.ending, MelodyEnding::loopAt(1));
    EXPECT_EQ(doc.melody[0].lines(), (Texts{"V1P1", "V1P1"}));
    history.undo();
    EXPECT_EQ(doc.ending, MelodyEnding());
    EXPECT_FALSE(history.modified());
    history.redo();
    history.redo();
    history.redo();
    EXPECT_EQ(doc.ending, MelodyEnding::stop());
    // Setting what is already set changes nothing and leaves no step.
    history.begin("Jouer une fois");
    SetPlayOnce(doc);
    history.end();
    EXPECT_EQ(history.undoName(), "Jouer une fois");
    history.undo();
    EXPECT_EQ(doc.ending, MelodyEnding::loopAt(2));
}

TEST(History, TheTempoAStepSetIsUndoneWithIt)
{
    Document doc;
    FillSong(doc);
    doc.tempo = Tempo{120, false, false};
    History history(doc);
    // An import sets its tempo with its lines: undo gives back the tempo the song had.
    history.begin("l'import de tune.vgm");
    doc.voices[0].assign({"O4:NO:DO  -0", "-"});
    doc.tempo = Tempo{125, true, true};
    history.end();
    // The tempo box is no command: a change there stays out of the steps.
    doc.tempo.bpm = 126;
    history.undo();
    EXPECT_EQ(doc.tempo, (Tempo{120, false, false}));
    EXPECT_FALSE(history.modified());
    history.redo();
    EXPECT_EQ(doc.tempo, (Tempo{125, true, true}));
    // A new tempo alone is no step: the song file holds none, so the song is not modified.
    history.undo();
    history.begin("tempo");
    doc.tempo = Tempo{90, false, true};
    history.end();
    EXPECT_FALSE(history.modified());
    EXPECT_EQ(history.redoName(), "l'import de tune.vgm");
    EXPECT_EQ(doc.tempo, (Tempo{90, false, true}));
}

TEST(History, AChangeOutsideACommandAfterASaveIsAChange)
{
    Document doc;
    FillSong(doc);
    History history(doc);
    history.markSaved();
    ASSERT_FALSE(history.modified());
    doc.melody[2].append("V3P1"); // behind the history's back, the saved state just marked
    EXPECT_TRUE(history.modified());
}

TEST(History, ChangesOfOneStepAreUndoneLastFirst)
{
    // Each change of the step works on the lines the one before it left: undone in any other
    // order, a change would put its lines back where they no longer were.
    struct Case {
        const char* name;
        std::function<void(LineList&)> run;
    };
    const std::vector<Case> cases = {
        {"insert then rewrite the inserted line", [](LineList& l) { l.insert(0, "a"); l.replace(0, "b"); }},
        {"append twice then remove the first", [](LineList& l) { l.append("a"); l.append("b"); l.remove(2); }},
        {"remove then insert at the same place", [](LineList& l) { l.remove(0); l.insert(0, std::vector<std::string>{"x", "y"}); }},
        {"assign then clear", [](LineList& l) { l.assign({"p", "q", "r"}); l.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        doc.patterns[4].assign({"O4:DC:MI  -0", "-"});
        History history(doc);
        const auto before = SavedLists(doc);
        history.begin(c.name);
        c.run(doc.patterns[4]);
        history.end();
        const auto after = SavedLists(doc);
        history.undo();
        EXPECT_EQ(SavedLists(doc), before);
        history.redo();
        EXPECT_EQ(SavedLists(doc), after);
    }
}

// A line rewritten to the text it had (a restyle from the groups that show its own octave and
// volume) is no change: no step to undo, no modified mark; its check mark still goes.
TEST(History, ARewriteToTheSameTextIsNoStep)
{
    Document doc;
    doc.voices[0].assign({"O4:NO:DO  -0", "*", "*", "*", "-"});
    History history(doc);
    history.markSaved();
    doc.voices[0].setMark(0, true);
    history.begin("la mise en forme de la note");
    doc.voices[0].replace(0, "O4:NO:DO  -0");
    history.end();
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.modified());
    EXPECT_FALSE(doc.voices[0].mark(0));
    // Rewritten and rewritten back within the step (after the volume, then after the octave).
    history.begin("la mise en forme de la note");
    doc.voices[0].replace(0, "O6:NO:DO  -0");
    doc.voices[0].replace(0, "O4:NO:DO  -0");
    history.end();
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.modified());
    // Back in one line, changed in another: a step.
    history.begin("deux lignes");
    doc.voices[0].replace(0, "O6:NO:DO  -0");
    doc.voices[0].replace(4, "O4:DC:MI  -0");
    doc.voices[0].replace(0, "O4:NO:DO  -0");
    history.end();
    ASSERT_TRUE(history.canUndo());
    history.undo();
    EXPECT_EQ(doc.voices[0].lines(), (Texts{"O4:NO:DO  -0", "*", "*", "*", "-"}));
    history.begin("la mise en forme de la note");
    doc.voices[0].replace(0, "O5:NO:DO  -0");
    history.end();
    EXPECT_TRUE(history.canUndo());
    EXPECT_TRUE(history.modified());
}

namespace {

// A voice of `kib` KiB of 16-byte notes in one block of its own, each line telling `song`.
LineTexts Song(int song, int kib)
{
    std::vector<std::string> lines(static_cast<std::size_t>(kib) * 64, "O4:NO:DO  -0    ");
    for (std::string& line : lines)
        line.back() = static_cast<char>('a' + song);
    return CopiedLines(lines);
}

} // namespace

// Each step opens a song into voice 1 and keeps the one before it: its 16-byte views and its
// block, the history's alone once the voice holds the next song. The oldest steps go first once
// the steps hold more than the limit, the newest one never.
TEST(History, TheOldestStepsGoWhenTheStepsPassTheLimit)
{
    constexpr int kNotSaved = -1;
    struct Case {
        const char* name;
        std::vector<int> kib; // the song at the start, then each song opened
        std::size_t limitKib;
        int savedAfter;       // the song after which the document was saved (0: the start)
        int kept;             // the steps left to undo
    };
    const Case cases[] = {
        {"within the limit", {64, 64, 64, 64}, 1024, 0, 3},
        {"two of 128 KiB in 300", {64, 64, 64, 64, 64, 64}, 300, 5, 2},
        {"saved at the oldest kept", {64, 64, 64, 64, 64, 64}, 300, 3, 2},
        {"saved before it", {64, 64, 64, 64, 64, 64}, 300, 2, 2},
        {"a step alone past the limit", {1024, 64, 64, 64}, 300, kNotSaved, 2},
        {"the newest alone past it", {64, 64, 64, 1024, 64}, 300, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        FillSong(doc);
        History history(doc, c.limitKib << 10);
        std::vector<std::weak_ptr<const std::string>> blocks; // each song's
        std::vector<Texts> songs;
        const auto others = [&doc] { auto lists = SavedLists(doc); lists.erase(lists.begin()); return lists; };
        const auto untouched = others();
        for (int song = 0; song < static_cast<int>(c.kib.size()); ++song) {
            LineTexts texts = Song(song, c.kib[static_cast<std::size_t>(song)]);
            songs.push_back(texts.lines().strings());
            blocks.push_back(texts.blocks().front());
            if (song == 0) {
                doc.voices[0].assign(std::move(texts)); // outside a step: the history starts here
            } else {
                history.begin("Ouvrir");
                doc.voices[0].assign(std::move(texts));
                doc.voices[0].setMark(3, true);
                doc.voices[0].select(5);
                history.end();
                // A drop never touches what the window shows.
                EXPECT_EQ(doc.voices[0].lines(), songs.back());
                EXPECT_EQ(doc.voices[0].markedLines(), std::vector<int>{3});
                EXPECT_EQ(doc.voices[0].selected(), 5);
                EXPECT_EQ(others(), untouched);
            }
            if (song == c.savedAfter)
                history.markSaved();
        }
        const int last = static_cast<int>(songs.size()) - 1;
        if (c.kept > 1) {
            EXPECT_LE(history.memoryBytes(), c.limitKib << 10);
        }
        const int oldest = last - c.kept;
        for (int song = 0; song <= last; ++song)
            EXPECT_EQ(blocks[static_cast<std::size_t>(song)].expired(), song < oldest) << "song " << song;

        for (int i = 0; i < c.kept; ++i) {
            ASSERT_TRUE(history.canUndo());
            history.undo();
        }
        EXPECT_FALSE(history.canUndo());
        EXPECT_EQ(history.undoName(), "");
        history.undo(); // as at the start: nothing
        EXPECT_EQ(doc.voices[0].lines(), songs[static_cast<std::size_t>(oldest)]);
        EXPECT_EQ(others(), untouched);
        EXPECT_EQ(history.modified(), c.savedAfter != oldest);
        for (int i = 0; i < c.kept; ++i)
            history.redo();
        EXPECT_FALSE(history.canRedo());
        EXPECT_EQ(doc.voices[0].lines(), songs.back());
        EXPECT_EQ(history.modified(), c.savedAfter != last);
    }
}

// Lines a step replaced in a song the document still holds cost the history their views only;
// once the document lets go of the song, its block is the history's, and the steps that edited
// it go before the one that let it go.
TEST(History, ABlockTheDocumentHoldsIsNotTheHistorys)
{
    test::RecordingMessenger messages;
    Document doc;
    FillSong(doc);
    doc.voices[0].assign(Song(0, 1024));
    History history(doc, std::size_t{512} << 10);
    for (int i = 0; i < 100; ++i) {
        history.begin("Note");
        doc.voices[0].replace(i, "O5:NO:RE  -1");
        history.end();
    }
    EXPECT_LT(history.memoryBytes(), std::size_t{64} << 10);
    history.undo();
    history.redo(); // the lines traded back and forth are counted as they stand
    EXPECT_LT(history.memoryBytes(), std::size_t{64} << 10);

    // Songs of 64 KiB opened into voice 2: the edits go first, then the oldest songs, till the
    // three newest (384 KiB) are left; the edited song the document holds frees nothing.
    std::vector<Texts> songs;
    for (int song = 1; song <= 5; ++song) {
        LineTexts texts = Song(song, 64);
        songs.push_back(texts.lines().strings());
        history.begin("Ouvrir");
        doc.voices[1].assign(std::move(texts));
        history.end();
    }
    for (int i = 0; i < 3; ++i)
        history.undo();
    EXPECT_FALSE(history.canUndo());
    EXPECT_EQ(doc.voices[1].lines(), songs[1]);
    EXPECT_EQ(doc.voices[0].at(99), "O5:NO:RE  -1");
    for (int i = 0; i < 3; ++i)
        history.redo();

    history.begin("Tout Effacer");
    ClearDocument(doc);
    history.end();
    EXPECT_GT(history.memoryBytes(), std::size_t{1} << 20);
    history.undo();
    EXPECT_FALSE(history.canUndo());
    EXPECT_EQ(doc.voices[0].at(99), "O5:NO:RE  -1");
    EXPECT_EQ(doc.voices[0].at(100), "O4:NO:DO  -0   a");
    EXPECT_EQ(doc.voices[0].count(), 1024 * 64);
    EXPECT_EQ(doc.voices[1].lines(), songs.back());
}
