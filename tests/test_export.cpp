// CVBasic's music rows: read back with the row format of CVBasic's manual, and what they cannot say.
#include "editor/document.h"
#include "export/cvbasic.h"
#include "model/errors.h"
#include "model/instrument.h"
#include "model/note_line.h"
#include "model/note_pitch.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>

#include <unistd.h>

using namespace sonorak;
using namespace std::string_literals;

namespace {

using Lines = std::vector<std::string>;

// ---- The rows as CVBasic reads them ----

// A voice byte of the compiled form: the instrument in bits 7-6 (W 00, X 40, Y 80, Z C0), the
// note in bits 5-0 (C2 = 1 .. B6 = 60, C7 = 61; "-" 0, "S" 3F). A drum is 1 to 3, none 0.
struct Row {
    std::array<int, 4> bytes{};
};

struct Tune {
    std::string label;
    int ticks = 0;
    std::vector<Row> rows;
    bool repeats = false;
};

int VoiceByte(const std::string& argument)
{
    if (argument == "-")
        return 0;
    if (argument == "S")
        return 0x3F;
    static const std::regex note("([A-G])([2-7])(#?)([WXYZ])");
    std::smatch m;
    EXPECT_TRUE(std::regex_match(argument, m, note)) << argument;
    if (m.empty())
        return -1;
    static const std::string letters = "C D EF G A B"; // semitones of the naturals
    const int semitone = static_cast<int>(letters.find(m[1].str()[0])) + (m[3].length() ? 1 : 0);
    const int number = (m[2].str()[0] - '2') * 12 + semitone + 1;
    EXPECT_LE(number, 61) << argument;
    return "WXYZ"s.find(m[4].str()[0]) << 6 | number;
}

int DrumByte(const std::string& argument)
{
    if (argument == "-")
        return 0;
    EXPECT_TRUE(argument == "M1" || argument == "M2" || argument == "M3") << argument;
    return argument[1] - '0';
}

// Every tune of the source: its label, its DATA BYTE, its MUSIC rows and how it ends.
std::vector<Tune> ReadTunes(const Lines& source)
{
    std::vector<Tune> tunes;
    static const std::regex label("([A-Za-z_][A-Za-z0-9_]*):");
    static const std::regex data("\tDATA BYTE ([0-9]+)(\t'.*)?");
    static const std::regex music("\tMUSIC (.*)");
    for (const std::string& line : source) {
        std::smatch m;
        if (line.empty() || line[0] == '\'')
            continue;
        if (std::regex_match(line, m, label)) {
            tunes.push_back({m[1].str(), 0, {}, false});
        } else if (std::regex_match(line, m, data)) {
            EXPECT_FALSE(tunes.empty());
            tunes.back().ticks = std::stoi(m[1].str());
        } else if (std::regex_match(line, m, music)) {
            EXPECT_FALSE(tunes.empty());
            const std::string args = m[1].str();
            if (args == "REPEAT" || args == "STOP") {
                tunes.back().repeats = args == "REPEAT";
                continue;
            }
            Row row;
            std::size_t from = 0;
            for (int a = 0; a < 4; ++a) {
                const std::size_t comma = args.find(',', from);
                const std::string argument = from > args.size() ? std::string("-") : args.substr(from, comma - from);
                row.bytes[static_cast<std::size_t>(a)] = a == 3 ? DrumByte(argument) : VoiceByte(argument);
                from = comma == std::string::npos ? args.size() + 1 : comma + 1;
            }
            tunes.back().rows.push_back(row);
        } else {
            ADD_FAILURE() << "not CVBasic: " << line;
        }
    }
    return tunes;
}

// What a voice list plays, line by line, as CVBasic's note numbers: a note's number on its first
// line, 0x3F on the lines it holds, 0 where it rests.
std::vector<int> Expected(const Lines& voice)
{
    std::vector<int> out;
    bool sounding = false;
    for (const std::string& line : voice) {
        if (line == "-")
            break;
        if (line == "*") {
            out.push_back(sounding ? 0x3F : 0);
            continue;
        }
        const int pitch = NotePitch(line);
        sounding = pitch >= 0;
        out.push_back(sounding ? pitch - 11 : 0); // DO of octave 1 is CVBasic's C2, number 1
    }
    return out;
}

Document Song(const Lines& voice1, const Lines& voice2 = {"-"}, const Lines& voice3 = {"-"}, const Lines& noise = {"-"})
{
    Document doc;
    doc.tempo = Tempo{125, false, true}; // 6 ticks a line exactly
    doc.voices[0].assign(voice1);
    doc.voices[1].assign(voice2);
    doc.voices[2].assign(voice3);
    doc.noise.assign(noise);
    return doc;
}

CvbasicMusic Pattern(const Document& doc)
{
    CvbasicOptions options;
    options.pattern = true;
    return ExportCvbasic(doc, options);
}

TEST(Cvbasic, RandomVoicesComeBackOnTheirRows)
{
    std::mt19937 random(37);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int song = 0; song < 6; ++song) {
        SCOPED_TRACE("song " + std::to_string(song));
        std::array<Lines, 3> voices;
        for (Lines& voice : voices) {
            while (voice.size() < 64) {
                // Notes CVBasic plays (LA 1 to DO 6), rests, every length.
                const int pitch = pick(kCvbasicLowest, kCvbasicHighest);
                const Lines note = pick(0, 4) == 0 ? NoteLines(EntryRest, 3, pick(0, 3), 15)
                                                   : NoteLines(pitch % 12 + 1, pitch / 12, pick(0, 3), 0);
                voice.insert(voice.end(), note.begin(), note.end());
            }
            voice.emplace_back("-");
        }
        const CvbasicMusic music = Pattern(Song(voices[0], voices[1], voices[2]));
        EXPECT_EQ(music.warnings, Lines{});
        const std::vector<Tune> tunes = ReadTunes(music.lines);
        ASSERT_EQ(tunes.size(), 1u);
        EXPECT_EQ(tunes[0].ticks, 6);
        EXPECT_TRUE(tunes[0].repeats);
        for (std::size_t v = 0; v < 3; ++v) {
            SCOPED_TRACE("voice " + std::to_string(v + 1));
            // The rows go on to the longest voice; a shorter one rests.
            std::vector<int> expected = Expected(voices[v]);
            ASSERT_GE(tunes[0].rows.size(), expected.size());
            expected.resize(tunes[0].rows.size(), 0);
            for (std::size_t r = 0; r < expected.size(); ++r)
                EXPECT_EQ(tunes[0].rows[r].bytes[v] & 0x3F, expected[r]) << "row " << r;
        }
    }
}

TEST(Cvbasic, InstrumentsAndDrumsTakeTheNearestCvbasicHas)
{
    const CvbasicMusic music =
        Pattern(Song({"O3:CR:LA  -0/PIAN", "*", "O3:DC:LA #-0", "O4:DC:DO  -0/CRES", "-"}, {"-"}, {"-"},
                     {"B1:DC:BLAN-0/PIAN", "B0:CR:BLAN-0/PIZZ", "*", "B0:DC:BLAN-0/CLOC", "-"}));
    const std::vector<Tune> tunes = ReadTunes(music.lines);
    ASSERT_EQ(tunes.size(), 1u);
    ASSERT_EQ(tunes[0].rows.size(), 4u);
    // The piano for the piano, the flute for a flat note and a swell; a caisse claire strong, a
    // closed hat a tap, an open hat a roll, nothing held.
    const std::array<int, 4> voice1 = {0x00 | 34, 0x3F, 0x80 | 35, 0x80 | 37};
    const std::array<int, 4> drums = {1, 2, 0, 3};
    for (std::size_t r = 0; r < 4; ++r) {
        EXPECT_EQ(tunes[0].rows[r].bytes[0], voice1[r]) << r;
        EXPECT_EQ(tunes[0].rows[r].bytes[3], drums[r]) << r;
    }
}

// What the rows cannot say is said, the nearest form written.
TEST(Cvbasic, WhatTheRowsCannotSayIsSaid)
{
    struct Case {
        const char* name;
        Document doc;
        const char* warning; // a piece of the one warning expected; "" for none
    };
    Document fast = Song({"O4:DC:DO  -0", "-"});
    fast.tempo = Tempo{120, false, true}; // 6.25 ticks a line
    Document slow = Song({"O4:DC:DO  -0", "-"});
    slow.tempo = Tempo{150, true, true}; // 5 ticks a line, PAL alike
    const Case cases[] = {
        {"a tempo the ticks hold", Song({"O4:DC:DO  -0", "-"}), ""},
        {"PAL at 150", slow, ""},
        {"a tempo between ticks", fast, "6 tics de 1/50 s par ligne pour 6,25, la musique joue 4,17 % plus vite"},
        {"volumes", Song({"O4:DC:DO  -0", "O4:DC:DO  -5", "-"}), "2 notes de 2 volumes différents"},
        {"a sweep without an envelope", Song({"O4:DC:DO  -0/PIZZ", "-"}), "Pizz → piano (W) 1 note"},
        {"a glissando", Song({"O4:DC:DO  -0/GLMO", "-"}), "Glissando montant → flûte (Y) 1 note"},
        {"too low", Song({"O1:DC:SOL#-0", "-"}), "1 trop graves, 0 trop aiguës"},
        {"too high", Song({"O6:DC:DO #-0", "-"}), "0 trop graves, 1 trop aiguës"},
        {"periodic noise", Song({"-"}, {"-"}, {"-"}, {"B2:DC:PERI-0", "B0:DC:BLAN-3", "-"}), "1 coup sur 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CvbasicMusic music = Pattern(c.doc);
        if (!*c.warning) {
            EXPECT_EQ(music.warnings, Lines{});
            continue;
        }
        ASSERT_EQ(music.warnings.size(), 1u) << (music.warnings.empty() ? "" : music.warnings[0]);
        EXPECT_NE(music.warnings[0].find(c.warning), std::string::npos) << music.warnings[0];
    }
    // The nearest octave is written: SOL# 1 as CVBasic's G#3, DO # 6 as its C6#.
    EXPECT_EQ(Pattern(Song({"O1:DC:SOL#-0", "-"})).lines[3], "\tMUSIC G3#Y,-,-");
    EXPECT_EQ(Pattern(Song({"O6:DC:DO #-0", "-"})).lines[3], "\tMUSIC C6#Y,-,-");
}

TEST(Cvbasic, TheMelodysEndingIsRepeatStopOrAnIntroAndItsLoop)
{
    Document doc = Song({"-"});
    doc.slotList(0).assign({"O4:DC:DO  -0", "-"});
    doc.slotList(1).assign({"O4:DC:RE  -0", "*", "-"});
    doc.melody[0].assign({"V1P1", "V1P2", "V1P1"});
    struct Case {
        MelodyEnding ending;
        std::vector<std::pair<std::size_t, bool>> tunes; // rows and whether it repeats
    };
    const Case cases[] = {
        {MelodyEnding{}, {{4, true}}},
        {MelodyEnding::stop(), {{4, false}}},
        {MelodyEnding::loopAt(1), {{1, false}, {3, true}}}, // the intro once, then the loop
        {MelodyEnding::loopAt(0), {{4, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending.row);
        doc.ending = c.ending;
        const std::vector<Tune> tunes = ReadTunes(ExportCvbasic(doc, {}).lines);
        ASSERT_EQ(tunes.size(), c.tunes.size());
        for (std::size_t t = 0; t < tunes.size(); ++t) {
            EXPECT_EQ(tunes[t].label, t == 0 ? "musique" : "musique_boucle");
            EXPECT_EQ(tunes[t].rows.size(), c.tunes[t].first);
            EXPECT_EQ(tunes[t].repeats, c.tunes[t].second);
        }
    }
    doc.ending = MelodyEnding::loopAt(1);
    EXPECT_EQ(ExportCvbasic(doc, {}).lines[0],
              "' Musique exportée par Sonorak : PLAY musique, puis PLAY musique_boucle quand MUSIC.PLAYING vaut 0");
}

TEST(Cvbasic, RefusesWhatItCannotWrite)
{
    CvbasicOptions options;
    options.label = "2pistes";
    EXPECT_THROW(ExportCvbasic(Song({"O4:DC:DO  -0", "-"}), options), Error);
    for (const char* good : {"musique", "_intro", "Theme2"})
        EXPECT_TRUE(IsCvbasicLabel(good)) << good;
    for (const char* bad : {"", "2pistes", "é", "a-b", "a b"})
        EXPECT_FALSE(IsCvbasicLabel(bad)) << bad;
    EXPECT_THROW(ExportCvbasic(Song({"-"}), {}), Error); // an empty melody
    try {
        Pattern(Song({"O4:DC:XX  -0", "-"}));
        ADD_FAILURE() << "accepted";
    } catch (const Error& error) {
        EXPECT_EQ(error.place(), "VOIX1, ligne 1");
    }
}

TEST(CvbasicProgram, WritesTheRowsAndSaysTheRestOnStandardError)
{
    const test::TempDir tmp;
    const std::string dir = tmp.path();
    const std::string program = std::string(SONORAK_BIN_DIR) + "/sonorak-export";
    test::WriteFile(dir + "/song.mus", "VOIX1:\r\nO4:DC:DO  -0/PIZZ\r\nO4:DC:RE  -3\r\n-\r\n");
    ASSERT_EQ(test::Run({program, "cvbasic", dir + "/song.mus", "--pattern", "--exact-tempo", "--bpm", "125", "--label",
                         "theme", "-o", dir + "/song.bas"},
                        dir + "/out", dir + "/err"),
              0)
        << test::ReadFile(dir + "/err");
    const std::string bas = test::ReadFile(dir + "/song.bas");
    EXPECT_NE(bas.find("theme:\r\n\tDATA BYTE 6"), std::string::npos) << bas;
    EXPECT_NE(bas.find("\tMUSIC C5W,-,-\r\n\tMUSIC D5Y,-,-\r\n\tMUSIC REPEAT\r\n"), std::string::npos) << bas;
    const std::string err = test::ReadFile(dir + "/err");
    EXPECT_NE(err.find("Pizz → piano (W) 1 note\n"), std::string::npos) << err;
    EXPECT_NE(err.find("2 notes de 2 volumes différents"), std::string::npos) << err;
    EXPECT_EQ(test::ReadFile(dir + "/out"), "");
    // A name CVBasic does not take is a usage error; nothing written.
    EXPECT_EQ(test::Run({program, "cvbasic", dir + "/song.mus", "--label", "2x", "-o", dir + "/bad.bas"}, dir + "/out",
                        dir + "/err"),
              2);
    EXPECT_NE(::access((dir + "/bad.bas").c_str(), F_OK), 0);
}

} // namespace
