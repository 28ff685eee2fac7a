#include "files/bank_file.h"
#include "editor/clear_document.h"
#include "editor/history.h"
#include "editor/voice_selection.h"
#include "files/song_file.h"
#include "files/text_file.h"
#include "files/voice_file.h"
#include "model/errors.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <sys/xattr.h>

using namespace sonorak;
using Texts = std::vector<std::string>;

namespace {

std::array<Texts, 28> AllLists(const Document& doc)
{
    std::array<Texts, 28> all;
    int i = 0;
    for (const auto& l : doc.voices)
        all[i++] = l.lines().strings();
    for (const auto& l : doc.patterns)
        all[i++] = l.lines().strings();
    for (const auto& l : doc.melody)
        all[i++] = l.lines().strings();
    all[i++] = doc.noise.lines().strings();
    for (const auto& l : doc.noisePatterns)
        all[i++] = l.lines().strings();
    all[i++] = doc.noiseMelody.lines().strings();
    return all;
}

const char* const kStartingSong =
    "VOIX1:\r\n-\r\nVOIX2:\r\n-\r\nVOIX3:\r\n-\r\nV1P1:\r\nV1P2:\r\nV1P3:\r\nV1P4:\r\nV1P5:\r\n"
    "V2P1:\r\nV2P2:\r\nV2P3:\r\nV2P4:\r\nV2P5:\r\nV3P1:\r\nV3P2:\r\nV3P3:\r\nV3P4:\r\nV3P5:\r\n"
    "ListMelodieV1:\r\nListMelodieV2:\r\nListMelodieV3:\r\n";

} // namespace

TEST(TextFile, SplitLines)
{
    struct Case {
        const char* name;
        std::string text;
        Texts lines;
    };
    const Case cases[] = {
        {"crlf", "a\r\nb\r\n", {"a", "b"}},
        {"lf", "a\nb\n", {"a", "b"}},
        {"cr", "a\rb\r", {"a", "b"}},
        {"no last break", "a\r\nb", {"a", "b"}},
        {"empty lines", "\r\n\n\r", {"", "", ""}},
        {"lf cr is two breaks", "a\n\rb", {"a", "", "b"}},
        {"nul ends the text", std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
        {"empty", "", {}},
        {"high bytes", "\x80\xff\t x", {"\x80\xff\t x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitLines(c.text), c.lines);
    }
    EXPECT_EQ(JoinLines({"a", ""}), "a\r\n\r\n");
}

// The breaks are found 64 bytes at a time: every place of a CR, an LF, a CR LF split across two
// blocks or a NUL, against a byte-by-byte reading of the same text.
TEST(TextFile, SplitLinesAtEveryPlaceOfAWord)
{
    const auto byteByByte = [](std::string_view text) {
        text = text.substr(0, text.find('\0'));
        Texts lines;
        std::size_t p = 0;
        while (p < text.size()) {
            const std::size_t q = std::min(text.find_first_of("\r\n", p), text.size());
            lines.emplace_back(text.substr(p, q - p));
            if (q == text.size())
                break;
            p = q + 1 + (text[q] == '\r' && q + 1 < text.size() && text[q + 1] == '\n');
        }
        return lines;
    };
    const char alphabet[] = {'a', '\r', '\n', '\0', '\x8d', '\x8a', '\x0e'};
    std::uint32_t seed = 12345;
    for (int run = 0; run < 8000; ++run) {
        std::string text(static_cast<std::size_t>(run % 150), 'a');
        for (char& c : text) {
            seed = seed * 1103515245u + 12345u;
            const unsigned pick = (seed >> 16) % 16;
            c = pick < sizeof alphabet ? alphabet[pick] : 'b';
        }
        if (::testing::Test::HasFailure())
            break;
        EXPECT_EQ(SplitLines(text), byteByByte(text)) << ::testing::PrintToString(text);
    }
}

TEST(TextFile, DefaultExtension)
{
    EXPECT_EQ(WithDefaultExtension("/x/tune", ".mus"), "/x/tune.mus");
    EXPECT_EQ(WithDefaultExtension("/x/tune.s", ".mus"), "/x/tune.s");
    EXPECT_EQ(WithDefaultExtension("/x.d/tune", ".voi"), "/x.d/tune.voi");
}

TEST(TextFile, KindOfFileByItsExtensionInAnyCase)
{
    const struct {
        const char* path;
        OpenedKind kind;
    } cases[] = {
        {"/x/tune.mus", OpenedKind::Song},  {"TUNE.MUS", OpenedKind::Song},     {"v.Voi", OpenedKind::Voice},
        {"a.mid", OpenedKind::Midi},        {"a.MIDI", OpenedKind::Midi},       {"jeu.vgm", OpenedKind::Vgm},
        {"/x/Jeu.VGZ", OpenedKind::Vgm},    {".vgm", OpenedKind::Vgm},          {"vgm", OpenedKind::None},
        {"/x.vgm/tune", OpenedKind::None},  {"tune.mus.bak", OpenedKind::None}, {"tune.", OpenedKind::None},
        {"tune.vgmx", OpenedKind::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KindOfFile(c.path), c.kind) << c.path;
}

TEST(SongFile, StartingStateIsTheTwentyFourLineFile)
{
    Document doc;
    EXPECT_EQ(SongText(doc), kStartingSong);
    doc.patterns[0].assign({"x"});
    ClearDocument(doc);
    EXPECT_EQ(SongText(doc), kStartingSong);
}

TEST(SongFile, RoundTripOfRandomDocuments)
{
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        Document doc;
        for (LineList* list : {&doc.voices[0], &doc.voices[1], &doc.voices[2], &doc.patterns[0], &doc.patterns[7],
                               &doc.patterns[14], &doc.melody[0], &doc.melody[2]}) {
            Texts lines(random() % 6);
            for (std::string& line : lines) {
                line.resize(random() % 14);
                for (char& c : line) {
                    do
                        c = static_cast<char>(random() % 256);
                    while (c == '\0' || c == '\r' || c == '\n');
                }
                // A line that trims to a header would read back as one; the editor never makes them.
                if (line.find(':') != std::string::npos)
                    line += 'x';
            }
            list->assign(lines);
        }
        Document loaded;
        LoadSongText(loaded, SongText(doc));
        ASSERT_EQ(AllLists(loaded), AllLists(doc)) << round;
    }
}

// A loaded song's lines are views of the file's bytes as read, gathered a room at a time: a
// section longer than a room, one whose header comes back, every kind of line break, a last line
// without one. The bytes live as long as a list, a copy of one or an undo step reads them.
TEST(SongFile, LoadedLinesViewTheFileAsRead)
{
    std::string text = "VOIX1:\r\nO4:NO:DO  -0\r\n\r\n*\rlone cr\nlf\r\nVOIX2:\r\n";
    std::vector<std::string> second;
    for (int i = 0; i < 150000; ++i) { // more than two rooms
        second.push_back(i % 3 == 0 ? "O5:NO:RE  -3" : std::string(static_cast<std::size_t>(i % 7), '*'));
        text += second.back() + "\r\n";
    }
    second.push_back("\xEF\xBB\xBFVOIX3:"); // a line of the list, told as a header behind a mark
    text += second.back() + "\r\n";
    const std::string longLine(70000, 'x'); // longer than any block a list writes its lines into
    text += "VOIX1:\r\n" + longLine + "\r\nV1P2:\n-\nVOIX1:\nlast without a break";
    auto bytes = std::make_shared<const std::string>(text);
    const std::weak_ptr<const std::string> watched = bytes;
    Document doc;
    {
        History history(doc);
        history.begin("ouvrir");
        const SongReport report = LoadSongText(doc, bytes, "t.mus");
        history.end();
        EXPECT_EQ(report.firstMarked, 6u + 1 + 150000 + 1); // counted through the rooms
        bytes.reset();
        const Texts first{"O4:NO:DO  -0", "", "*", "lone cr", "lf", longLine, "last without a break"};
        EXPECT_EQ(doc.voices[0].lines(), first);
        EXPECT_EQ(doc.voices[1].lines(), second);
        EXPECT_EQ(doc.patterns[1].lines(), Texts{"-"});
        ASSERT_FALSE(watched.expired());
        const char* const start = watched.lock()->data();
        EXPECT_EQ(doc.voices[1].at(150000).data(), start + text.find(second.back() + "\r\nVOIX1:"));
        // Changed after loading, the list and a copy taken before each keep their own lines.
        const LineList copy = doc.voices[1];
        doc.voices[1].select(0);
        history.begin("note");
        doc.voices[1].replace(0, "O6:NO:MI  -1");
        doc.voices[1].insert(1, longLine);
        history.end();
        EXPECT_EQ(copy.lines(), second);
        EXPECT_EQ(doc.voices[1].at(1), longLine);
        EXPECT_EQ(doc.voices[1].at(2), second[1]);
        history.undo();
        EXPECT_EQ(doc.voices[1].lines(), second);
        history.undo(); // the song before the load
        EXPECT_EQ(doc.voices[1].lines(), Texts{"-"});
        EXPECT_FALSE(watched.expired()); // the copy and the step to redo still read the file
    }
    LoadSongText(doc, kStartingSong);
    EXPECT_TRUE(watched.expired());
}

TEST(SongFile, TheNoiseComesAfterEverythingElse)
{
    // A song with noise: the tone sections as ever, then the noise's, and it reads back whole.
    Document doc;
    doc.voices[0].assign({"O4:NO:DO  -0/PIAN", "*", "*", "*", "-"});
    doc.noise.assign({"B1:CR:BLAN-3/PIZZ", "*", "-"});
    doc.noisePatterns[4].assign({"B0:DC:PERI-0", "-"});
    doc.noiseMelody.assign({"BP5"});
    const std::string text = SongText(doc);
    const std::size_t noise = text.find("BRUIT:\r\n");
    ASSERT_NE(noise, std::string::npos);
    EXPECT_EQ(text.substr(0, noise).size(), text.find("ListMelodieV3:\r\n") + 16);
    EXPECT_EQ(text.substr(noise), "BRUIT:\r\nB1:CR:BLAN-3/PIZZ\r\n*\r\n-\r\nBP1:\r\nBP2:\r\nBP3:\r\nBP4:\r\nBP5:\r\n"
                                  "B0:DC:PERI-0\r\n-\r\nListMelodieBruit:\r\nBP5\r\n");
    Document loaded;
    LoadSongText(loaded, text);
    EXPECT_EQ(AllLists(loaded), AllLists(doc));
    // A song without noise reads with the noise list of a new song, and writes as it was read.
    Document old;
    LoadSongText(old, kStartingSong);
    EXPECT_EQ(old.noise.lines(), Texts{"-"});
    EXPECT_EQ(SongText(old), kStartingSong);
}

TEST(SongFile, TheMelodysEndingComesLastAndOnlyWhenSet)
{
    struct Case {
        const char* what;
        MelodyEnding ending;
        bool noise;
        const char* tail; // what follows the lists
    };
    const Case cases[] = {
        {"a song that restarts: today's file", MelodyEnding(), false, ""},
        {"a loop to the third row", MelodyEnding::loopAt(2), false, "BOUCLE:\r\n3\r\n"},
        {"a loop to the first row", MelodyEnding::loopAt(0), false, "BOUCLE:\r\n1\r\n"},
        {"a tune that ends", MelodyEnding::stop(), false, "BOUCLE:\r\n-\r\n"},
        {"after the noise's sections", MelodyEnding::loopAt(11), true, "BOUCLE:\r\n12\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        doc.melody[0].assign({"V1P1", "V1P2", "V1P1"});
        if (c.noise)
            doc.noiseMelody.assign({"BP1"});
        Document plain = doc;
        doc.ending = c.ending;
        const std::string text = SongText(doc);
        EXPECT_EQ(text, SongText(plain) + c.tail);
        Document loaded;
        loaded.ending = MelodyEnding::loopAt(7);
        LoadSongText(loaded, text);
        EXPECT_EQ(loaded.ending, c.ending);
        EXPECT_EQ(AllLists(loaded), AllLists(doc));
    }
    // Read back as a composer might have typed it: anywhere, blanks around it, the first line
    // that reads as a row or "-" counting; nothing readable, or no section, restarts.
    const struct {
        const char* text;
        MelodyEnding ending;
    } reads[] = {
        {"BOUCLE:\r\n  4 \r\nListMelodieV1:\r\nV1P1\r\n", MelodyEnding::loopAt(3)},
        {"ListMelodieV1:\r\nV1P1\r\n BOUCLE: \nx\n0\n-\n2\n", MelodyEnding::stop()},
        {"BOUCLE:\r\n0\r\n-1\r\n99999999999\r\n", MelodyEnding()},
        {"BOUCLE:\r\n", MelodyEnding()},
        {"ListMelodieV1:\r\nV1P1\r\n", MelodyEnding()},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.text);
        Document doc;
        doc.ending = MelodyEnding::stop();
        LoadSongText(doc, r.text);
        EXPECT_EQ(doc.ending, r.ending);
        EXPECT_EQ(doc.melody[0].count(), std::string(r.text).find("V1P1") != std::string::npos ? 1 : 0);
    }
    // "Tout Effacer" takes the mark away with the lists.
    Document doc;
    doc.ending = MelodyEnding::loopAt(1);
    ClearDocument(doc);
    EXPECT_EQ(SongText(doc), kStartingSong);
}

TEST(SongFile, LoadingRules)
{
    Document doc;
    doc.clipboard.assign({"kept"});
    VoiceMouseDown(doc, 1, MouseButton::Left, 0);
    doc.voices[1].select(0);
    const SongReport report = LoadSongText(
        doc, "stray\nVOIX1:\nO4:NO:DO  -0\n  V1P1:  \n a \nvoix1:\nVOIX2:\nVOIX1:\nmore\rListMelodieV3:\r\nV3P1");
    EXPECT_TRUE(report.anyHeader);
    EXPECT_EQ(report.strayLines, 1u);
    EXPECT_EQ(report.firstStray, 1u);
    EXPECT_EQ(report.firstStrayText, "stray");
    EXPECT_EQ(report.markedHeaders, 0u);
    EXPECT_EQ(doc.voices[0].lines(), (Texts{"O4:NO:DO  -0", "more"}));
    EXPECT_TRUE(doc.voices[1].empty()); // an empty section: no "-" line either
    EXPECT_TRUE(doc.voices[2].empty());
    EXPECT_EQ(doc.patterns[0].lines(), (Texts{" a ", "voix1:"}));
    EXPECT_EQ(doc.melody[2].lines(), Texts{"V3P1"});
    EXPECT_EQ(doc.clipboard.lines(), Texts{"kept"});
    EXPECT_EQ(ActiveVoice(doc), 1);
    for (const LineList& v : doc.voices)
        EXPECT_EQ(v.selected(), -1);
    EXPECT_FALSE(LoadSongText(doc, "").anyHeader);
    const auto all = AllLists(doc);
    for (std::size_t i = 0; i < all.size(); ++i) // all empty, the noise's list (21) as a new song has it
        EXPECT_EQ(all[i], i == 21 ? Texts{"-"} : Texts{}) << i;
    // A byte order mark past the start is no mark to skip: the header behind it is a line, and told.
    const SongReport marked = LoadSongText(doc, "VOIX1:\n-\n\xEF\xBB\xBFVOIX2:\nx\n");
    EXPECT_EQ(marked.markedHeaders, 1u);
    EXPECT_EQ(marked.firstMarked, 3u);
    EXPECT_EQ(doc.voices[0].lines(), (Texts{"-", "\xEF\xBB\xBFVOIX2:", "x"}));
}

// A header is known by its text between control bytes and spaces, whatever its last byte.
TEST(SongFile, HeadersBetweenControlBytes)
{
    struct Case {
        const char* line;
        bool header;
    };
    const Case cases[] = {
        {"VOIX2:", true},        {"\tVOIX2:\x1f", true}, {" VOIX2: \r", true}, {"\x01VOIX2:\x7f", false},
        {"VOIX2:x", false},      {"VOIX2: :", false},      {"VOIX2", false},      {"xVOIX2:", false},
        {"ListMelodieBruit:", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Document doc;
        LoadSongText(doc, std::string("VOIX1:\n-\n") + c.line + "\nO4:NO:DO  -0\n");
        // After a header the note goes to its list; otherwise both lines stay in voice 1.
        EXPECT_EQ(doc.voices[0].count(), c.header ? 1 : 3);
        EXPECT_EQ(doc.voices[1].count() + doc.noiseMelody.count(), c.header ? 1 : 0);
    }
}

TEST(SongFile, SaveAndLoadFiles)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    Document doc;
    doc.voices[0].assign({"O4:NO:DO  -0", "*", "*", "*", "\xe9t\xe9", "-"});
    doc.melody[1].assign({"V2P1", "-"});
    SaveSong(doc, dir + "/a.mus");
    Document loaded;
    LoadSong(loaded, dir + "/a.mus");
    EXPECT_EQ(AllLists(loaded), AllLists(doc));

    // A file that cannot be read leaves the document as it was.
    for (const std::string& bad : {dir + "/missing.mus", dir}) {
        SCOPED_TRACE(bad);
        try {
            LoadSong(loaded, bad);
            FAIL();
        } catch (const FileOpenError& e) {
            EXPECT_EQ(std::string(e.what()), "Ne peut ouvrir le fichier " + bad);
        }
        EXPECT_EQ(AllLists(loaded), AllLists(doc));
    }
    // Saving where it cannot be created names the file and keeps the old one.
    EXPECT_THROW(SaveSong(doc, dir + "/no/such/folder.mus"), FileCreateError);
    try {
        SaveSong(doc, dir);
        FAIL();
    } catch (const FileCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Ne peut créer le fichier " + dir);
    }
    // Saving again replaces the file.
    Document fresh;
    SaveSong(fresh, dir + "/a.mus");
    EXPECT_EQ(test::ReadFile(dir + "/a.mus"), kStartingSong);
}

TEST(VoiceFile, SaveAndLoad)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    Document doc;
    SaveActiveVoice(doc, dir + "/none.voi"); // nothing active: nothing written
    EXPECT_NE(::access((dir + "/none.voi").c_str(), F_OK), 0);
    VoiceMouseDown(doc, 0, MouseButton::Right, 0);
    SaveActiveVoice(doc, dir + "/new.voi");
    EXPECT_EQ(test::ReadFile(dir + "/new.voi"), "-\r\n");

    struct Case {
        const char* name;
        std::string bytes;
        Texts lines;
    };
    const Case cases[] = {
        {"crlf", "O4:DC:DO  -0\r\n-\r\n", {"O4:DC:DO  -0", "-"}},
        {"lf", "O4:DC:DO  -0\n-\n", {"O4:DC:DO  -0", "-"}},
        {"cr", "O4:DC:DO  -0\r-\r", {"O4:DC:DO  -0", "-"}},
        {"no last break", "O4:DC:DO  -0\r\n -", {"O4:DC:DO  -0", " -"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(dir + "/v.voi", c.bytes);
        VoiceMouseDown(doc, 2, MouseButton::Right, 0);
        doc.voices[2].setMark(0, true);
        LoadActiveVoice(doc, dir + "/v.voi");
        EXPECT_EQ(doc.voices[2].lines(), c.lines);
        EXPECT_EQ(doc.voices[2].selected(), -1);
        for (int i = 0; i < doc.voices[2].count(); ++i)
            EXPECT_FALSE(doc.voices[2].mark(i));
        EXPECT_EQ(doc.voices[0].lines(), Texts{"-"});
    }
    doc.voices[2].assign({"a", "b"});
    EXPECT_THROW(LoadActiveVoice(doc, dir + "/missing.voi"), FileOpenError);
    EXPECT_EQ(doc.voices[2].lines(), (Texts{"a", "b"}));
}

namespace {

std::string ErrorOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(WriteFile, ReplacesOnlyWhatItMay)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    const std::string text = "new\r\n";
    const auto save = [&](const std::string& path) { WriteFileReplacing(path, text, WriteFailure::Create); };

    // A link stays a link; its target gets the text.
    test::WriteFile(dir + "/target", "old");
    ASSERT_EQ(::symlink("target", (dir + "/link").c_str()), 0);
    save(dir + "/link");
    struct stat info {};
    ASSERT_EQ(::lstat((dir + "/link").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(test::ReadFile(dir + "/target"), text);
    // A dangling link: its target is created.
    ASSERT_EQ(::symlink("later", (dir + "/dangling").c_str()), 0);
    save(dir + "/dangling");
    EXPECT_EQ(test::ReadFile(dir + "/later"), text);

    // Owner, group and mode are kept (the owner only where the process may set it: as root).
    test::WriteFile(dir + "/owned", "old");
    ::chmod((dir + "/owned").c_str(), 0640);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((dir + "/owned").c_str(), 1234, 5678), 0);
    }
    save(dir + "/owned");
    ASSERT_EQ(::stat((dir + "/owned").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(info.st_uid, 1234u);
        EXPECT_EQ(info.st_gid, 5678u);
    }
    EXPECT_EQ(test::ReadFile(dir + "/owned"), text);

    // A read-only file is refused, also for root, and stays as it was.
    test::WriteFile(dir + "/readonly", "old");
    ::chmod((dir + "/readonly").c_str(), 0444);
    EXPECT_EQ(ErrorOf([&] { save(dir + "/readonly"); }), "Accès au fichier refusé");
    EXPECT_EQ(test::ReadFile(dir + "/readonly"), "old");

    // A name of 255 bytes: the temporary name does not grow it.
    const std::string longName = dir + "/" + std::string(255, 'a');
    save(longName);
    EXPECT_EQ(test::ReadFile(longName), text);

    // A full disk is told as such, for a song as for tmp.vgm.
    EXPECT_EQ(ErrorOf([&] { save("/dev/full"); }), "Disque plein");
    EXPECT_EQ(ErrorOf([&] { WriteFileReplacing("/dev/full", text, WriteFailure::Io); }), "Disque plein");

    // A character device is written into, never replaced.
    save("/dev/null");
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));

    // A FIFO is written into, as a shell redirect does.
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::future<std::string> received = test::ReadFifoLater(fifo);
    save(fifo);
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(received.get(), text);

    EXPECT_TRUE(test::NoTemporaryFileIn(dir));
}

namespace {

// A POSIX ACL as Linux stores it in system.posix_acl_access: a version word, then entries of a
// tag, permissions and an id, sorted by tag. This one: owner rw-, user 4242 rw-, group r--,
// mask rw-, others ---: a mode of 640 whose group bits show the mask, rw-.
std::string AclGivingUser4242ReadWrite()
{
    std::string acl;
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            acl += static_cast<char>(value >> (8 * i));
    };
    put(2, 4);
    const std::uint32_t entries[][3] = {{0x01, 6, 0xFFFFFFFF}, {0x02, 6, 4242}, {0x04, 4, 0xFFFFFFFF},
                                        {0x10, 6, 0xFFFFFFFF}, {0x20, 0, 0xFFFFFFFF}};
    for (const auto& entry : entries) {
        put(entry[0], 2);
        put(entry[1], 2);
        put(entry[2], 4);
    }
    return acl;
}

std::string Attribute(const std::string& path, const char* name)
{
    std::string value(4096, '\0');
    const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
    return n < 0 ? std::string("(none)") : value.substr(0, static_cast<std::size_t>(n));
}

struct stat StatOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

} // namespace

// What a file carries stays with it: its ACL and extended attributes are copied to the file that
// replaces it, and a file with several hard links is written in place, after a backup copy that
// puts the old bytes back when the write does not end.
TEST(WriteFile, KeepsAclsAttributesAndHardLinks)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    const std::string text = "new\r\n";
    const std::string acl = AclGivingUser4242ReadWrite();
    const auto dress = [&](const std::string& path) {
        test::WriteFile(path, "old");
        ::chmod(path.c_str(), 0640);
        return ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0 &&
               ::setxattr(path.c_str(), "user.origin", "kept", 4, 0) == 0;
    };
    const std::string plain = dir + "/plain.mus";
    if (!dress(plain))
        GTEST_SKIP() << "no ACLs or user attributes on this file system";

    // Replaced: a new inode with the ACL, the attribute and the mode of the old one.
    const ino_t before = StatOf(plain).st_ino;
    WriteFileReplacing(plain, text, WriteFailure::Create);
    EXPECT_EQ(test::ReadFile(plain), text);
    EXPECT_NE(StatOf(plain).st_ino, before);
    EXPECT_EQ(Attribute(plain, "system.posix_acl_access"), acl);
    EXPECT_EQ(Attribute(plain, "user.origin"), "kept");
    EXPECT_EQ(StatOf(plain).st_mode & 07777, 0660u); // the group bits are the ACL's mask, as before

    // Two links: written in place, both names see the new bytes, the inode and all it carries stay.
    const std::string linked = dir + "/linked.s";
    ASSERT_TRUE(dress(linked));
    ASSERT_EQ(::link(linked.c_str(), (dir + "/other.s").c_str()), 0);
    const ino_t inode = StatOf(linked).st_ino;
    WriteFileReplacing(linked, text, WriteFailure::Create);
    EXPECT_EQ(test::ReadFile(dir + "/other.s"), text);
    EXPECT_EQ(StatOf(linked).st_ino, inode);
    EXPECT_EQ(StatOf(linked).st_nlink, 2u);
    EXPECT_EQ(Attribute(linked, "user.origin"), "kept");
    EXPECT_TRUE(test::NoTemporaryFileIn(dir));

    // Written in place and given up half way, or longer than before and given up: the old bytes.
    for (const std::size_t written : {std::size_t{2}, std::size_t{200000}}) {
        SCOPED_TRACE(written);
        test::WriteFile(linked, "previous");
        {
            FileWriter writer(linked, WriteFailure::Create);
            writer.write(std::string(written, 'x').data(), written);
            EXPECT_FALSE(test::NoTemporaryFileIn(dir)); // the backup
        }
        EXPECT_EQ(test::ReadFile(dir + "/other.s"), "previous");
        EXPECT_EQ(StatOf(linked).st_ino, inode);
        EXPECT_TRUE(test::NoTemporaryFileIn(dir));
    }

    // In a folder whose default ACL new files inherit, a file that had no ACL gets none.
    const std::string inherits = dir + "/inherits";
    ASSERT_EQ(::mkdir(inherits.c_str(), 0755), 0);
    const std::string bare = inherits + "/bare.mus";
    test::WriteFile(bare, "old");
    ASSERT_EQ(::setxattr(inherits.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0), 0);
    WriteFileReplacing(bare, text, WriteFailure::Create);
    EXPECT_EQ(Attribute(bare, "system.posix_acl_access"), "(none)");
    EXPECT_EQ(test::ReadFile(bare), text);

    // An attribute the user may read but not set (a security label root gave): written in place.
    if (::geteuid() != 0)
        return; // only root can make such a file and then be another user
    const std::string shared = dir + "/shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    const std::string labelled = shared + "/labelled.mus";
    test::WriteFile(labelled, "old");
    if (::setxattr(labelled.c_str(), "security.sonorak", "label", 5, 0) != 0)
        GTEST_SKIP() << "no security attributes on this file system";
    ASSERT_EQ(::chmod(dir.c_str(), 0711), 0); // the other user passes through the test's folder
    ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(labelled.c_str(), 65534, 65534), 0);
    const ino_t labelledInode = StatOf(labelled).st_ino;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        try {
            WriteFileReplacing(labelled, text, WriteFailure::Create);
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    EXPECT_EQ(test::Wait(child), 0);
    EXPECT_EQ(test::ReadFile(labelled), text);
    EXPECT_EQ(StatOf(labelled).st_ino, labelledInode);
    EXPECT_EQ(Attribute(labelled, "security.sonorak"), "label");
    EXPECT_TRUE(test::NoTemporaryFileIn(shared));
}

TEST(ReadFile, SizeLimitAndByteOrderMark)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    // Sparse files: the size is checked before a byte is read.
    for (const std::size_t size : {kLargestTextFile, kLargestTextFile + 1}) {
        SCOPED_TRACE(size);
        const std::string path = dir + "/big.mus";
        ASSERT_EQ(::truncate((test::WriteFile(path, ""), path).c_str(), static_cast<off_t>(size)), 0);
        Document doc;
        doc.voices[0].assign({"kept"});
        const std::string error = ErrorOf([&] { LoadSong(doc, path); });
        if (size > kLargestTextFile) {
            EXPECT_EQ(error, "Le fichier " + path + " dépasse 16 Mio, la taille la plus grande qu'un morceau peut avoir");
            EXPECT_EQ(doc.voices[0].lines(), Texts{"kept"});
        } else {
            EXPECT_EQ(error, "");
        }
    }
    // A FIFO has no size to look at first: it is cut off once it passes the limit.
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::future<void> feeding = test::FeedFifoLater(fifo, 17000000);
    Document doc;
    EXPECT_THROW(LoadSong(doc, fifo), FileTooLargeError);
    feeding.get();

    // A UTF-8 byte order mark hides no header.
    test::WriteFile(dir + "/bom.mus", "\xEF\xBB\xBFVOIX1:\r\nO4:NO:DO  -0\r\nVOIX2:\r\n-\r\n");
    LoadSong(doc, dir + "/bom.mus");
    EXPECT_EQ(doc.voices[0].lines(), Texts{"O4:NO:DO  -0"});
    EXPECT_EQ(doc.voices[1].lines(), Texts{"-"});
    test::WriteFile(dir + "/bom.voi", "\xEF\xBB\xBF-\r\n");
    VoiceMouseDown(doc, 2, MouseButton::Right, 0);
    LoadActiveVoice(doc, dir + "/bom.voi");
    EXPECT_EQ(doc.voices[2].lines(), Texts{"-"});
    // Only at the very start.
    LoadSongText(doc, "VOIX1:\r\n\xEF\xBB\xBF-\r\n");
    EXPECT_EQ(doc.voices[0].lines(), Texts{"\xEF\xBB\xBF-"});
}

TEST(ReadFile, LinesThatWouldTakeMoreThanSixteenTimesTheFile)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    struct Case {
        const char* name;
        std::string line; // repeated to about 2 MiB
        bool refused;
    };
    const Case cases[] = {
        // A loaded line costs its 16-byte view of the file and its mark: 17 bytes, with the
        // file itself held, take more than 16 times a line of one byte, not of two.
        {"bare line feeds", "\n", true},
        {"bare carriage returns", "\r", true},
        {"empty lines", "\r\n", false},
        {"continuation lines", "*\r\n", false},
        {"notes", "O4:NO:DO  -0\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body;
        while (body.size() < (2u << 20))
            body += c.line;
        const std::size_t lines = body.size() / c.line.size();
        test::WriteFile(dir + "/s.mus", "VOIX2:\r\n" + body);
        test::WriteFile(dir + "/s.voi", body);
        Document doc;
        VoiceMouseDown(doc, 0, MouseButton::Right, 0);
        const std::string song = ErrorOf([&] { LoadSong(doc, dir + "/s.mus"); });
        const std::string voice = ErrorOf([&] { LoadActiveVoice(doc, dir + "/s.voi"); });
        if (c.refused) {
            EXPECT_EQ(song, "Le fichier " + dir + "/s.mus compte trop de lignes pour sa taille (" + std::to_string(lines) +
                                " lignes en " + std::to_string(body.size() + 8) +
                                " octets) : les charger prendrait plus de 16 fois sa taille");
            EXPECT_NE(voice.find("compte trop de lignes"), std::string::npos);
            EXPECT_TRUE(doc.voices[1].empty() || doc.voices[1].lines() == Texts{"-"});
            EXPECT_EQ(doc.voices[0].lines(), Texts{"-"});
        } else {
            EXPECT_EQ(song, "");
            EXPECT_EQ(voice, "");
            EXPECT_EQ(doc.voices[1].count(), static_cast<int>(lines));
            EXPECT_EQ(doc.voices[0].count(), static_cast<int>(lines));
        }
    }
}

// Lines of a byte up to the most a file may have, through several rooms: every one loads.
TEST(ReadFile, LinesJustWithinTheLimitAllLoad)
{
    const std::string body(500000, '\n'); // the most for these 500,007 bytes: 502,857 lines
    ASSERT_LE(body.size(), MostLoadedLines(body.size() + 7));
    Document doc;
    LoadSongText(doc, "VOIX1:\n" + body);
    EXPECT_EQ(doc.voices[0].count(), 500000);
    EXPECT_EQ(doc.voices[0].at(499999), "");
    const auto bytes = std::make_shared<const std::string>(body);
    EXPECT_EQ(LoadedLines(bytes, *bytes, "v.voi").size(), 500000u);
}

TEST(BankFile, SavedAndReadBack)
{
    BankFile bank;
    bank.ramBase = 0x7100;
    bank.songs = {{"titre", "songs/title song.mus", Tempo{120, false, false}}, {"niveau", "/abs/level.mus", Tempo{140, true, true}}};
    // Lines are kept as they stand, even one that reads as a key of the file.
    const BankEffect shot("tir", 0, {"O5:DC:DO  -0", "EFFET=x", "", "-"}, Tempo{90, false, true});
    const BankEffect boom("boum", kNoiseVoice, {"B0:CR:BLAN-0", "*", "-"}, Tempo{200, true, false});
    bank.effects = {shot, boom};
    const std::string text = BankText(bank);
    EXPECT_EQ(text.substr(0, 57), "BANQUE SONORAK 1\r\nRAM=0x7100\r\nCHANSON=titre\r\nTEMPO=120\r\nF");
    const BankFile back = ParseBankText(text, "b.snb");
    EXPECT_EQ(back.ramBase, 0x7100u);
    ASSERT_EQ(back.songs.size(), 2u);
    EXPECT_EQ(back.songs[0].path, "songs/title song.mus");
    EXPECT_EQ(back.songs[1].tempo.bpm, 140);
    EXPECT_TRUE(back.songs[1].tempo.pal && back.songs[1].tempo.exact);
    EXPECT_FALSE(back.songs[0].tempo.pal || back.songs[0].tempo.exact);
    ASSERT_EQ(back.effects.size(), 2u);
    EXPECT_EQ(test::Lines(back.effects[0].lines), (std::vector<std::string>{"O5:DC:DO  -0", "EFFET=x", "", "-"}));
    EXPECT_EQ(back.effects[1].voice, kNoiseVoice);
    EXPECT_TRUE(back.effects[1].tempo.pal && !back.effects[1].tempo.exact);
    EXPECT_EQ(BankText(back), text);
}

TEST(BankFile, RefusedTexts)
{
    const std::string head = "BANQUE SONORAK 1\nCHANSON=a\nTEMPO=120\nFICHIER=a.mus\n";
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"", "b, ligne 1 : ce n'est pas un fichier de banque (il commence par « BANQUE SONORAK 1 »)"},
        {"VOIX1:\n", "b, ligne 1 : ce n'est pas un fichier de banque (il commence par « BANQUE SONORAK 1 »)"},
        {head + "TEMPO=130\n", "b, ligne 5 : TEMPO= est donné deux fois"},
        {head + "CANAL=1\n", "b, ligne 5 : ligne incomprise : « CANAL=1 »"},
        {head + "RAM=0x7000\n", "b, ligne 5 : RAM= vient une fois, avant les chansons et les effets"},
        {"BANQUE SONORAK 1\nRAM=702b\n", "b, ligne 2 : adresse de RAM incorrecte : « 702b »"},
        {"BANQUE SONORAK 1\nCHANSON=a\nFICHIER=a.mus\nCHANSON=b\n", "b, ligne 4 : la chanson « a » n'a pas de TEMPO= ou de FICHIER="},
        {"BANQUE SONORAK 1\nCHANSON=a\nTEMPO=fast\n", "b, ligne 3 : tempo incorrect : « fast » (BPM, puis PAL, puis PRECIS)"},
        {"BANQUE SONORAK 1\nCHANSON=a\nTEMPO=120 PRECIS PAL\n", "b, ligne 3 : tempo incorrect : « 120 PRECIS PAL » (BPM, puis PAL, puis PRECIS)"},
        {head + "EFFET=x\nCANAL=4\n", "b, ligne 6 : canal incorrect : « 4 » (1, 2, 3 ou bruit)"},
        {head + "EFFET=x\nCANAL=1\nTEMPO=120\nLIGNES=3\n-\n", "b, ligne 8 : nombre de lignes incorrect : « 3 »"},
        {head + "EFFET=x\nCANAL=1\nLIGNES=1\n-\n", "b, ligne 8 : l'effet « x » n'a pas de CANAL=, de TEMPO= ou de LIGNES="},
        {head + "EFFET=x\nCANAL=1\nTEMPO=120\nLIGNES=0\nCHANSON=c\n", "b, ligne 9 : les chansons viennent avant les effets"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseBankText(c.text, "b");
            ADD_FAILURE() << "accepted";
        } catch (const BankFileError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(BankFile, ReopenedBankReadsTheSongsAsTheyAreNow)
{
    const test::TempDir tmp;
    const std::string dir = tmp.path();
    std::filesystem::create_directory(dir + "/songs");
    Document song;
    song.patterns[0].assign({"O4:NO:DO  -0", "-"});
    song.melody[0].assign({"V1P1"});
    SaveSong(song, dir + "/songs/a.mus");
    BankFile file;
    file.songs = {{"a", "songs/a.mus", Tempo{150, false, false}}};
    SaveBankFile(file, dir + "/game.snb");
    song.patterns[0].assign({"O5:NO:MI  -3", "-"});
    SaveSong(song, dir + "/songs/a.mus");
    const Bank bank = LoadBank(LoadBankFile(dir + "/game.snb"), dir + "/game.snb");
    ASSERT_EQ(bank.songs.size(), 1u);
    EXPECT_EQ(test::Lines(bank.songs[0].doc.patterns[0]), (std::vector<std::string>{"O5:NO:MI  -3", "-"}));
    EXPECT_EQ(bank.songs[0].doc.tempo.bpm, 150);
    EXPECT_EQ(BankSongPath("game.snb", "a.mus"), "a.mus");
    EXPECT_EQ(BankSongPath("/x/game.snb", "/y/a.mus"), "/y/a.mus");
    EXPECT_THROW(LoadBank(file, dir + "/elsewhere/game.snb"), FileOpenError);
}

// A song's path written into the bank file, from the bank's folder, and read back to the song's
// own bytes, a name that is not UTF-8 included.
TEST(BankFile, SongPathsFromTheBanksFolder)
{
    const struct {
        const char* bank;
        const char* song;
        const char* kept;
    } cases[] = {
        {"/j/game.snb", "/j/a.mus", "a.mus"},
        {"/j/game.snb", "/j/musique/a.mus", "musique/a.mus"},
        {"/j/banques/game.snb", "/j/a.mus", "../a.mus"},
        {"/j/banques/game.snb", "/k/\xE9t\xE9/a.mus", "../../k/\xE9t\xE9/a.mus"},
        {"/j/./banques/../game.snb", "/j/musique/./a.mus", "musique/a.mus"},
        {"/game.snb", "/j/a.mus", "j/a.mus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.song);
        EXPECT_EQ(BankRelativeSongPath(c.bank, c.song), c.kept);
        EXPECT_EQ(std::filesystem::path(BankSongPath(c.bank, c.kept)).lexically_normal(),
                  std::filesystem::path(c.song).lexically_normal());
    }
}

TEST(BankFile, NewNamesAndEffectsFromAVoice)
{
    BankFile bank;
    EXPECT_EQ(NewEffectName(bank), "effet1");
    bank.effects.emplace_back("effet1", 0, std::vector<std::string>{"-"});
    bank.songs.push_back({"titre", "t.mus", {}});
    EXPECT_EQ(NewEffectName(bank), "effet2");
    // A name is taken by a song or an effect, but not by the effect being renamed.
    EXPECT_TRUE(BankNameTaken(bank, "titre"));
    EXPECT_TRUE(BankNameTaken(bank, "effet1"));
    EXPECT_FALSE(BankNameTaken(bank, "effet1", &bank.effects[0]));
    EXPECT_TRUE(BankNameTaken(bank, "titre", &bank.effects[0]));
    EXPECT_FALSE(BankNameTaken(bank, "effet2"));
    const struct {
        const char* path;
        const char* name;
    } names[] = {{"/a/b/titre.mus", "titre1"}, {"/a/Niveau 2.mus", "Niveau2"}, {"2e.mus", "e"},
                 {"/x/\xC3\xA9t\xC3\xA9.mus", "t"}, {"/x/123.mus", "chanson"}, {"sans", "sans"}};
    for (const auto& n : names) {
        EXPECT_EQ(NewSongName(bank, n.path), n.name) << n.path;
        EXPECT_TRUE(IsSoundName(NewSongName(bank, n.path)));
    }
    Document doc;
    doc.tempo = Tempo{90, true, false};
    doc.noise.assign({"B0:CR:BLAN-0", "*", "-"});
    const BankEffect effect = EffectFromVoice(doc, kNoiseVoice, "boum");
    EXPECT_EQ(effect.voice, kNoiseVoice);
    EXPECT_EQ(test::Lines(effect.lines), (std::vector<std::string>{"B0:CR:BLAN-0", "*", "-"}));
    EXPECT_EQ(effect.tempo.bpm, 90);
    EXPECT_TRUE(effect.tempo.pal);
}
