#include "model/errors.h"
#include "model/line_list.h"
#include "model/note_line.h"
#include "model/note_range.h"
#include "model/tempo.h"
#include "model/tone_table.h"
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <vector>

using namespace sonorak;

// The line is octave, duration, a name padded to four characters, then "-" and the volume as one
// hex digit. Code 9, octave 7, duration 3, volume 15 gives O7, DC, SOL# and F. An index out of
// range drops its own field with the colon, so octave 8 with duration 9 leaves just the name and
// the volume.
TEST(NoteLine, BuildNoteLine)
{
    struct Case {
        int code, octave, duration, volume;
        const char* line;
    };
    const Case cases[] = {
        {1, 4, 1, 0, "O4:NO:DO  -0"},
        {9, 7, 3, 15, "O7:DC:SOL#-F"},
        {11, 0, 0, 10, "O0:BL:LA #-A"},
        {13, 2, 2, 5, "O2:CR:##  -F"},   // a rest ignores the volume
        {14, 5, 0, 3, "O0:__:#=  -F"},   // the separator ignores everything
        {2, 1, 2, 12, "O1:CR:DO #-C"},
        {8, 3, 1, 1, "O3:NO:SOL -1"},
        {1, 8, 9, 0, "DO  -0"},           // indices out of range write nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(BuildNoteLine(c.code, c.octave, c.duration, c.volume), c.line);
    }
}

// The parsers do not reject malformed text: each returns the best field it finds. The volume is
// what follows the "-", or the whole line when there is none, which is why "O4:N" comes back whole
// and "-" gives an empty volume. Blanks are dropped from the name but kept in the volume, as in "5
// ".
TEST(NoteLine, ParseFields)
{
    struct Case {
        const char* line;
        const char* duration;
        const char* name;
        const char* volume;
    };
    const Case cases[] = {
        {"O0:__:#=  -F", "__", "#=", "F"},
        {"O5:BL:RE #-C", "BL", "RE #", "C"},
        {"O4:NO:SOL -2", "NO", "SOL", "2"},
        {"O4:NO:DO  -1F", "NO", "DO", "1F"},
        {"-", "-", "-", ""},
        {"*", "*", "*", "*"},
        {"", "", "", ""},
        {"O4:N", "N", "N", "O4:N"},
        {"O4:NO:DO-0", "NO", "DO-0", "0"}, // without its blanks the field swallows the volume
        {"\tO3:CR:LA  -5 ", "CR", "LA", "5 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ParseDuration(c.line), c.duration);
        EXPECT_EQ(ParseNoteName(c.line), c.name);
        EXPECT_EQ(ParseVolume(c.line), c.volume);
    }
}

// The digit is read without a range check, so 9 is accepted though the tone table stops at octave
// 7. A line with no digit after its first letter, even an empty one, throws.
TEST(NoteLine, ParseOctave)
{
    EXPECT_EQ(ParseOctave("O0:__:#=  -F"), 0);
    EXPECT_EQ(ParseOctave("O7:DC:SI  -0"), 7);
    EXPECT_EQ(ParseOctave("O9:DC:SI  -0"), 9);
    for (const char* bad : {"*", "-", "", "OX:NO:DO  -0", "O:"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParseOctave(bad), ConversionError);
    }
    // FAIL() is reached only if the call returns, so a missing exception cannot pass unnoticed;
    // the handler then checks that the message quotes the offending character alone, not the line.
    try {
        ParseOctave("OX:NO");
        FAIL();
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'X' n'est pas une valeur entière correcte");
    }
}

// Digits of either case are accepted, up to 32 bits: "714" is 7 x 256 + 1 x 16 + 4 = 1812. Blanks,
// signs, a 0x prefix and an empty text throw, and so does a ninth digit that takes the value past
// FFFFFFFF.
TEST(NoteLine, HexToInt)
{
    struct Case {
        const char* text;
        long value;
    };
    const Case good[] = {{"F", 15}, {"a", 10}, {"714", 1812}, {"C", 12}, {"1F", 31}, {"0", 0},
                         {"FFFFFFFF", 0xFFFFFFFFL}};
    for (const Case& c : good) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HexToInt(c.text), c.value);
    }
    for (const char* bad : {"", " 5", "5 ", "-1", "+1", "0x1", "G", "100000000"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(HexToInt(bad), ConversionError);
    }
}

// The note buttons' names read back to their entry codes; a rest, a separator, a name with other
// blanks or letters is none.
TEST(NoteLine, EntryCodeOfName)
{
    for (int code = 1; code <= 12; ++code)
        EXPECT_EQ(EntryCodeOfName(ParseNoteName(BuildNoteLine(code, 4, 1, 0))), code) << code;
    for (const char* name : {"##", "#=", "", "-", "*", "DO ", " DO", "do", "SOL #", "LA#", "DO  #", "SI  "})
        EXPECT_EQ(EntryCodeOfName(name), 0) << '"' << name << '"';
}

// Names must match the table to the letter: "SOL#" has no blank while "DO #" has one, and lower
// case or a leading blank finds nothing. A miss, or an octave outside 0 to 7, gives an empty text.
// The rest and the separator give 714 whatever the octave. Small periods are padded to two digits,
// as in "0E".
TEST(ToneTable, TonePeriodHex)
{
    struct Case {
        const char* name;
        int octave;
        const char* hex;
    };
    const Case cases[] = {
        {"LA", 3, "FE"},   {"DO", 0, "D5C"}, {"SI", 7, "0E"},  {"LA #", 7, "0F"}, {"SOL#", 4, "87"},
        {"SOL #", 4, ""},  {"DO #", 1, "64E"}, {"DO", 8, ""},  {"DO", -1, ""},    {"-", 4, ""},
        {"*", 4, ""},      {"", 4, ""},      {"do", 4, ""},    {" DO", 4, ""},    {"##", 0, "714"},
        {"##", 9, "714"},  {"#=", -3, "714"}, {"#=", 7, "714"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.octave));
        EXPECT_EQ(TonePeriodHex(c.name, c.octave), c.hex);
    }
}

// The table's integers are held to the formula clock / (32 x frequency). LA of octave 3 gives
// 3579545 / (32 x 440) = 254.23, stored as 254.
TEST(ToneTable, PeriodsFollowTheEqualTemperedScale)
{
    const char* names[] = {"DO", "DO #", "RE", "RE #", "MI", "FA", "FA #", "SOL", "SOL#", "LA", "LA #", "SI"};
    int nearest = 0;
    for (int octave = 0; octave < 8; ++octave)
        for (int n = 0; n < 12; ++n) {
            // Semitones from LA of octave 3 (440 Hz).
            const double f = 440.0 * std::pow(2.0, (octave - 3) + (n - 9) / 12.0);
            const double exact = 3579545.0 / (32.0 * f);
            const int period = TonePeriod(names[n], octave);
            SCOPED_TRACE(std::string(names[n]) + std::to_string(octave));
            EXPECT_LT(std::abs(period - exact), 1.0);
            // Adds 1 when the period is the nearest integer. Of the 96 periods 90 are; the other
            // six are off by less than one unit, which the check above still allows. Changing a
            // table entry can therefore fail here without failing there.
            nearest += period == std::lround(exact);
        }
    EXPECT_EQ(nearest, 90);
}

// The limit is a period of 1023, the largest ten bits hold. The expected text lists 12 notes of
// octave 0 and 9 of octave 1, the 21 of the test's name.
TEST(NoteRange, TwentyOneNotesOfTheTableAreOutOfTheChipsRange)
{
    // Every key of every octave as note entry builds it: all of octave 0 and DO..SOL# of
    // octave 1 are out; LA of octave 1 (1017) is the lowest note the chip plays.
    std::string out;
    for (int octave = 0; octave < 8; ++octave)
        for (int key = 1; key <= 12; ++key) {
            // Keys 1 to 12 are the notes; 13 and 14, the rest and the separator, are left to the
            // silent lines below.
            const std::string line = BuildNoteLine(key, octave, 1, 0);
            if (IsUnplayableNote(line))
                out += line.substr(0, 2) + ParseNoteName(line) + ",";
        }
    EXPECT_EQ(out, "O0DO,O0DO #,O0RE,O0RE #,O0MI,O0FA,O0FA #,O0SOL,O0SOL#,O0LA,O0LA #,O0SI,"
                   "O1DO,O1DO #,O1RE,O1RE #,O1MI,O1FA,O1FA #,O1SOL,O1SOL#,");
    // Silent lines load 0x714 but play nothing; lines that are no note have no period.
    for (const char* line : {"O0:BL:##  -F", kSeparatorLine, "O1:CR:##  -F", "-", "*", " * ", "", "OX:NO:DO  -0",
                             "O8:NO:DO  -0", "O0:NO:do  -0"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(IsUnplayableNote(line));
    }
    EXPECT_TRUE(IsUnplayableNote("O0:NO:DO  -F\r")); // a silent volume is still a wrapped period
}

TEST(NoteRange, TipTellsThePeriodThatPlays)
{
    EXPECT_EQ(UnplayableNoteTip("O1:CR:SOL#-2"), "Période 1077, au-delà de 1023 : la puce joue la période 53, 20 fois trop haut");
    EXPECT_EQ(UnplayableNoteTip("O0:BL:LA  -0"), "Période 2034, au-delà de 1023 : la puce joue la période 1010, 2 fois trop haut");
    EXPECT_EQ(UnplayableNoteTip("O1:CR:LA  -2"), "");
    EXPECT_EQ(UnplayableNoteTip("O0:CR:##  -F"), "");
    // Above 2047 the console's data byte has bit 7 set: period bits 8-11 and 4-7 read as a latch
    // of another register (0xD5C sends 0xD5: tone 3's attenuation 5; 0xA9B sends 0xA9: tone 2's
    // period, low bits 9; 0x972 sends 0x97: tone 1's attenuation 7).
    EXPECT_EQ(UnplayableNoteTip("O0:DC:DO  -0"),
              "Période 3420, au-delà de 1023 : l'éditeur joue la période 348, 10 fois trop haut ; sur la console, "
              "l'octet haut de la période est lu comme une commande : le volume de la voix 3 passe à 5, et la note "
              "garde le haut de la période d'avant");
    EXPECT_EQ(UnplayableNoteTip("O0:NO:MI  -4"),
              "Période 2715, au-delà de 1023 : l'éditeur joue la période 667, 4 fois trop haut ; sur la console, "
              "l'octet haut de la période est lu comme une commande : la période de la voix 2 prend 9 dans ses 4 "
              "bits bas, et la note garde le haut de la période d'avant");
    EXPECT_EQ(UnplayableNoteTip("O0:NO:FA #-4"),
              "Période 2418, au-delà de 1023 : l'éditeur joue la période 370, 7 fois trop haut ; sur la console, "
              "l'octet haut de la période est lu comme une commande : le volume de la voix 1 passe à 7, et la note "
              "garde le haut de la période d'avant");
}

TEST(NoteRange, StrayLatchOfEveryPeriodAboveTheDataByte)
{
    // DO to SOL# of octave 0, and the register their data byte latches: DO and DO# tone 3, RE to
    // FA tone 2, FA# to SOL# tone 1; LA of octave 0 (2034) still sends a data byte.
    struct Case {
        const char* name;
        int channel;
        bool attenuation;
        int value;
    };
    const Case cases[] = {{"DO", 2, true, 5},  {"DO #", 2, false, 9}, {"RE", 1, true, 14},
                          {"RE #", 1, true, 3}, {"MI", 1, false, 9},   {"FA", 1, false, 0},
                          {"FA #", 0, true, 7}, {"SOL", 0, false, 14}, {"SOL#", 0, false, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<StrayLatch> stray = StrayLatchOf(TonePeriod(c.name, 0));
        ASSERT_TRUE(stray.has_value());
        EXPECT_EQ(stray->channel, c.channel);
        EXPECT_EQ(stray->attenuation, c.attenuation);
        EXPECT_EQ(stray->value, c.value);
    }
    EXPECT_FALSE(StrayLatchOf(TonePeriod("LA", 0)).has_value());
    EXPECT_FALSE(StrayLatchOf(kMaxDataBytePeriod).has_value());
    EXPECT_TRUE(StrayLatchOf(kMaxDataBytePeriod + 1).has_value());
}

TEST(NoteRange, CountFirstLineAndWarning)
{
    LineList list;
    EXPECT_EQ(UnplayableNotes(list).count, 0);
    EXPECT_EQ(UnplayableNotes(list).first, -1);
    list.assign({"O4:NO:DO  -0", "*", "*", "*", "O1:CR:LA  -0", "*", "O1:CR:SOL#-3", "*", "O0:DC:DO  -0",
                 "O0:__:#=  -F", "-"});
    const UnplayableNoteCount notes = UnplayableNotes(list);
    EXPECT_EQ(notes.count, 2);
    EXPECT_EQ(notes.first, 6);
    EXPECT_EQ(UnplayableNotesWarning("V1P2", notes),
              "Attention, V1P2 : 2 notes trop graves pour la puce (période au-delà de 1023), "
              "la première à la ligne 7 ; sur la console, 1 note de DO à SOL# de l'octave 0 dérègle la voix 3, "
              "à la ligne 9");
    EXPECT_EQ(UnplayableNotesWarning("VOIX3", {1, 0}),
              "Attention, VOIX3 : 1 note trop grave pour la puce (période au-delà de 1023), à la ligne 1");
    // Every voice they disturb, in order, once.
    list.assign({"O0:NO:SOL -0", "O1:CR:LA  -0", "O0:NO:DO  -0", "O0:NO:FA #-0", "O0:NO:DO #-0", "-"});
    EXPECT_EQ(UnplayableNotesWarning("VOIX2", UnplayableNotes(list)),
              "Attention, VOIX2 : 4 notes trop graves pour la puce (période au-delà de 1023), la première à la "
              "ligne 1 ; sur la console, 4 notes de DO à SOL# de l'octave 0 dérèglent les voix 1 et 3, la "
              "première à la ligne 1");
    EXPECT_EQ(UnplayableNotesWarning("VOIX1", UnplayableNotes(LineList())), "");
}

// Beats are BPM / 60 rounded to nearest, but exact halves follow no single rule: 150 (2.5) goes up
// to 3 while 270 (4.5) goes down to 4. Replacing the calculation with an ordinary rounding call
// would break some of these rows. Values from -30 to 30 give 0, which the frame counts cannot
// divide by.
TEST(Tempo, BeatCountAtTheHalves)
{
    struct Case {
        long bpm, beats;
    };
    const Case cases[] = {{30, 0},  {90, 2},   {150, 3},  {210, 4},  {270, 4}, {330, 6}, {390, 7},
                          {450, 8}, {510, 8},  {990, 16}, {31, 1},   {89, 1},  {120, 2}, {149, 2},
                          {0, 0},   {-30, 0},  {-31, -1}, {-90, -2}, {1770, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpm);
        EXPECT_EQ(BeatCount(c.bpm), c.beats);
    }
}

// An exact tempo plays from 1 BPM to the tempo at which a line lasts one frame; outside, the
// error says the range of the standard in use.
TEST(Tempo, ExactTempoRange)
{
    struct Case {
        long bpm;
        bool pal;
        std::uint64_t lineFrames;
        const char* error; // empty when the tempo plays
    };
    const Case cases[] = {
        {1, false, 900, ""},
        {900, false, 1, ""},
        {750, true, 1, ""},
        {0, false, 0, "Tempo de 0 BPM impossible avec « Tempo précis » : de 1 à 900 BPM, pour qu'une ligne dure au moins une trame"},
        {901, false, 0, "Tempo de 901 BPM impossible avec « Tempo précis » : de 1 à 900 BPM, pour qu'une ligne dure au moins une trame"},
        {751, true, 0, "Tempo de 751 BPM impossible avec « Tempo précis » : de 1 à 750 BPM, pour qu'une ligne dure au moins une trame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpm);
        const Tempo tempo{c.bpm, c.pal, true};
        try {
            EXPECT_EQ(LineStartFrame(1, tempo), c.lineFrames);
            EXPECT_STREQ("", c.error);
        } catch (const ExactTempoError& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
}

// With b beats a second, NO lasts rate / b frames, CR, DC and the separator a half, a quarter and
// an eighth of that, each rounded by itself with halves going down: 60 / 8 = 7.5 gives 7. BL is
// twice the rounded NO, not rounded anew: at 180 BPM in PAL, 50 / 3 gives 17 and BL is 34, where
// 100 / 3 would give 33.
TEST(Tempo, FrameCountTable)
{
    struct Case {
        long bpm;
        bool pal;
        long bl, no, cr, dc, sep;
    };
    const Case cases[] = {
        {60, false, 120, 60, 30, 15, 7}, {120, false, 60, 30, 15, 7, 4}, {180, false, 40, 20, 10, 5, 2},
        {240, false, 30, 15, 7, 4, 2},   {300, false, 24, 12, 6, 3, 1},  {60, true, 100, 50, 25, 12, 6},
        {120, true, 50, 25, 12, 6, 3},   {180, true, 34, 17, 8, 4, 2},   {240, true, 24, 12, 6, 3, 2},
        {300, true, 20, 10, 5, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bpm) + (c.pal ? " PAL" : ""));
        const Tempo tempo{c.bpm, c.pal};
        EXPECT_EQ(FrameCount("BL", tempo), c.bl);
        EXPECT_EQ(FrameCount("NO", tempo), c.no);
        EXPECT_EQ(FrameCount("CR", tempo), c.cr);
        EXPECT_EQ(FrameCount("DC", tempo), c.dc);
        EXPECT_EQ(FrameCount("__", tempo), c.sep);
    }
    // An unknown duration returns -1 and does not throw, so a caller has to test for it before
    // adding up frames.
    EXPECT_EQ(FrameCount("XX", Tempo{120, false}), -1);
}

// Against exact rational arithmetic: b is BPM/60 to nearest (the four odd halves that round
// down, else up), and a frame count is F / (k b) to nearest with halves rounded down.
TEST(Tempo, SweepAgainstExactArithmetic)
{
    // Integer arithmetic only, so the expected value cannot share a floating-point error with the
    // code it checks. The four BPM named are the halves that round down: 270 is 4 x 60 + 30 and
    // stays at 4, while 330 becomes 6.
    const auto beats = [](long bpm) {
        const long q = bpm / 60, r = bpm % 60;
        if (r != 30)
            return r > 30 ? q + 1 : q;
        return (bpm == 30 || bpm == 270 || bpm == 510 || bpm == 990) ? q : q + 1;
    };
    const auto frames = [](long fps, long k, long b) { // round(fps / (k b)), halves down
        const long den = k * b;
        // Twice the quotient is odd and exact when the quotient ends in one half. For 60 / 8,
        // twice is 15 with no remainder, and 15 / 2 gives 7. Otherwise adding half the divisor
        // rounds to nearest: for 50 / 3, (100 + 3) / 6 gives 17.
        const long twice = 2 * fps / den, exactHalf = (2 * fps) % den == 0 && twice % 2 == 1;
        return exactHalf ? twice / 2 : (2 * fps + den) / (2 * den);
    };
    // Starts at 31, since 30 BPM rounds to no beat and would make the divisor zero.
    for (long bpm = 31; bpm < 1000; ++bpm) {
        const long b = beats(bpm);
        ASSERT_EQ(BeatCount(bpm), b) << bpm;
        for (const bool pal : {false, true}) {
            const long fps = pal ? 50 : 60;
            const Tempo tempo{bpm, pal};
            ASSERT_EQ(FrameCount("NO", tempo), frames(fps, 1, b)) << bpm << pal;
            ASSERT_EQ(FrameCount("BL", tempo), 2 * frames(fps, 1, b)) << bpm << pal;
            ASSERT_EQ(FrameCount("CR", tempo), frames(fps, 2, b)) << bpm << pal;
            ASSERT_EQ(FrameCount("DC", tempo), frames(fps, 4, b)) << bpm << pal;
            ASSERT_EQ(FrameCount("__", tempo), frames(fps, 8, b)) << bpm << pal;
        }
    }
}

// BPM that round to 0 beats fail with a division by zero. At -31 the count is -1, which can be
// divided by but gives no usable duration, so a tempo error that names the BPM is thrown.
TEST(Tempo, NoBeatsFails)
{
    for (long bpm : {30L, 0L, -30L}) {
        SCOPED_TRACE(bpm);
        EXPECT_THROW(FrameCount("NO", Tempo{bpm, false}), DivisionByZeroError);
    }
    try {
        FrameCount("DC", Tempo{-31, false});
        FAIL();
    } catch (const TempoError& e) {
        EXPECT_NE(std::string(e.what()).find("-31"), std::string::npos);
    }
}

// The selection belongs to a line, not to an index. "b" starts at 1, moves to 2 and 3 as lines go
// in at or before it, and stays at 3 when one goes in after it. Rewriting the line keeps it
// selected; removing it or clearing the list leaves -1.
TEST(LineList, SelectionFollowsItsLine)
{
    LineList list(true);
    list.assign({"a", "b", "c"});
    EXPECT_EQ(list.selected(), -1);
    list.select(1);
    list.insert(1, "x"); // at the selected index
    EXPECT_EQ(list.selected(), 2);
    list.insert(0, "y"); // before it
    EXPECT_EQ(list.selected(), 3);
    list.insert(4, "z"); // after it
    EXPECT_EQ(list.selected(), 3);
    // An index of -1 appends.
    list.insert(-1, "end");
    EXPECT_EQ(list.lines().back(), "end");
    EXPECT_EQ(list.selectedText(), "b");
    list.replace(3, "B");
    EXPECT_EQ(list.selected(), 3);
    list.remove(0);
    EXPECT_EQ(list.selectedText(), "B");
    list.remove(2);
    EXPECT_EQ(list.selected(), -1);
    list.select(99);
    EXPECT_EQ(list.selected(), -1);
    list.select(0);
    list.clear();
    EXPECT_EQ(list.selected(), -1);
}

// The constructor's flag turns marks on. A mark shifts with its line: "b" is marked at 1, found at
// 2 after an insertion before it, and at 1 again once that line goes. On a list built without the
// flag, setMark has no effect and mark reads false.
TEST(LineList, MarksMoveWithTheirLinesAndStartOff)
{
    LineList list(true);
    list.assign({"a", "b", "c"});
    list.setMark(1, true);
    list.insert(0, "new");
    EXPECT_FALSE(list.mark(0));
    EXPECT_TRUE(list.mark(2));
    list.remove(0);
    EXPECT_TRUE(list.mark(1));
    list.replace(1, "B"); // a rewritten line starts unmarked
    EXPECT_FALSE(list.mark(1));
    LineList plain;
    plain.append("a");
    plain.setMark(0, true);
    EXPECT_FALSE(plain.mark(0));
}

// Reading the selected text with nothing selected counts as an index error too. A range that runs
// past the end is refused as a whole: removeRange(0, 2) on one line throws and the line is still
// there.
TEST(LineList, IndexErrorsNameTheIndex)
{
    LineList list;
    list.append("a");
    try {
        list.at(3);
        FAIL();
    } catch (const ListIndexError& e) {
        EXPECT_STREQ(e.what(), "Index de liste hors limites (3)");
    }
    EXPECT_THROW(list.selectedText(), ListIndexError);
    EXPECT_THROW(list.remove(1), ListIndexError);
    EXPECT_THROW(list.removeRange(0, 2), ListIndexError);
    EXPECT_EQ(list.count(), 1);
}

TEST(LineList, ACopyTellsNoView)
{
    // Changes are counted at the begin call of each pair, so an insertion, a removal or a reset
    // counts once. Selection and background calls are not counted.
    struct Counting : LineListObserver {
        int changes = 0;
        void beginInsert(int, int) override { ++changes; }
        void endInsert() override {}
        void beginRemove(int, int) override { ++changes; }
        void endRemove() override {}
        void beginReset() override { ++changes; }
        void endReset() override {}
        void linesChanged(int, int) override { ++changes; }
        void selectionChanged(int) override {}
        void backgroundChanged(Background) override {}
    } view;
    LineList list(true);
    list.setObserver(&view);
    list.append("a");
    list.setMark(0, true);
    // The copy takes the lines and marks but not the observer, so appending to it leaves the count
    // at 2, one for the append and one for the mark made on the original. Assignment likewise
    // leaves the target's own observer in place, which hears one reset.
    LineList copy = list;
    copy.append("b");
    EXPECT_EQ(view.changes, 2);
    EXPECT_TRUE(copy.mark(0));
    list = copy; // assigning into a watched list resets its view
    EXPECT_EQ(view.changes, 3);
    EXPECT_EQ(list.count(), 2);
}

// A copy keeps the lines as they stood, whatever change either list makes after it (each of the
// list's changes, and the exchange by which a change is taken back), while the changed one
// changes as it would alone; until then the two share their lines, the gap closed.
TEST(LineList, ACopyKeepsItsLinesThroughTheOthersChanges)
{
    struct Case {
        const char* name;
        std::function<void(LineList&)> change;
        std::vector<std::string> after;
    };
    const auto swapped = [](int first, int count, std::vector<std::string> lines) {
        return [=](LineList& list) {
            LineTexts in = CopiedLines(lines);
            list.swapRange(first, count, in);
        };
    };
    const Case cases[] = {
        {"insert", [](LineList& l) { l.insert(1, "x"); }, {"a", "x", "b", "c", "d"}},
        {"append", [](LineList& l) { l.append("x"); }, {"a", "b", "c", "d", "x"}},
        {"remove", [](LineList& l) { l.remove(0); }, {"b", "c", "d"}},
        {"remove a range", [](LineList& l) { l.removeRange(1, 2); }, {"a", "d"}},
        {"replace", [](LineList& l) { l.replace(3, "x"); }, {"a", "b", "c", "x"}},
        {"clear", [](LineList& l) { l.clear(); }, {}},
        {"assign", [](LineList& l) { l.assign({"x"}); }, {"x"}},
        {"assigned a list", [](LineList& l) { LineList other; other.append("x"); l = other; }, {"x"}},
        {"taken back in place", swapped(1, 2, {"x", "y"}), {"a", "x", "y", "d"}},
        {"taken back, longer", swapped(1, 1, {"x", "y"}), {"a", "x", "y", "c", "d"}},
        {"taken back whole", swapped(0, 4, {"x"}), {"x"}},
    };
    const std::vector<std::string> before{"a", "b", "c", "d"};
    for (const Case& c : cases) {
        for (const bool changeTheCopy : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (changeTheCopy ? ", in the copy" : ", in the original"));
            LineList original(true);
            original.assign({"a", "c", "d"});
            original.insert(1, "b"); // a gap after "b", which the copy must not see
            original.setMark(2, true);
            LineList copy = original;
            ASSERT_EQ(copy.lines(), before);
            EXPECT_EQ(copy.lines().data(), original.lines().data()); // shared, not copied
            LineList& changed = changeTheCopy ? copy : original;
            const LineList& kept = changeTheCopy ? original : copy;
            c.change(changed);
            EXPECT_EQ(kept.lines(), before);
            EXPECT_TRUE(kept.mark(2));
            EXPECT_EQ(changed.lines(), c.after);
            changed.append("z"); // its own lines, changed in place from then on
            EXPECT_EQ(changed.at(changed.count() - 1), "z");
            EXPECT_EQ(kept.lines(), before);
        }
    }
}

// Lines that view a block handed in: the list keeps the block alive as long as a line of it, a
// copy or a change taken back needs it, and lets go of it once none does.
TEST(LineList, ViewedLinesKeepTheirBlockAsLongAsNeeded)
{
    auto bytes = std::make_shared<const std::string>("a\nbb\n\nlong");
    const std::weak_ptr<const std::string> watched = bytes;
    const std::string_view text = *bytes;
    LineList list(true);
    list.assign(LineTexts({text.substr(0, 1), text.substr(2, 2), text.substr(5, 0), text.substr(6)}, bytes, 7));
    bytes.reset();
    ASSERT_EQ(list.lines(), (std::vector<std::string>{"a", "bb", "", "long"}));
    EXPECT_EQ(list.at(1).data(), text.data() + 2); // a view of the block, not a copy
    const std::string longLine(5000, 'x');         // beyond any block the list writes at first
    list.replace(0, longLine);
    list.insert(2, "new");
    auto copy = std::make_unique<LineList>(list);
    list.removeRange(1, 4); // every line of the block gone from the list: the copy still reads them
    EXPECT_EQ(list.lines(), (std::vector<std::string>{longLine}));
    EXPECT_FALSE(watched.expired());
    EXPECT_EQ(copy->lines(), (std::vector<std::string>{longLine, "bb", "new", "", "long"}));
    list.clear();
    EXPECT_FALSE(watched.expired());
    EXPECT_EQ(copy->at(4), "long");
    copy.reset();
    EXPECT_TRUE(watched.expired());
}

// Lines replaced over and over leave their old text behind in the list's blocks, until the list
// copies its lines together: the lines read the same through it, and so do a copy taken before
// and the lines a change handed back.
TEST(LineList, LinesReplacedOverAndOverAreCopiedTogether)
{
    LineList list;
    list.assign({"first", "", "last"});
    const LineList before = list;
    struct Kept final : LineListRecorder {
        std::vector<LineTexts> replaced;
        void spliced(LineList&, int, int, LineTexts lines) override { replaced.push_back(std::move(lines)); }
    } recorder;
    list.replace(1, "kept through it all"); // in a block of the list's own, copied together with the rest
    const char* const keptWhere = list.at(1).data();
    std::string line(4096, 'a'), handedBack;
    std::vector<std::string> expected{"first", "kept through it all", "last"};
    for (int i = 0; i < 2000; ++i) { // 8 MB written for 12 KB of lines
        line[static_cast<std::size_t>(i) % line.size()] = static_cast<char>('b' + i % 20);
        const int at = i % 3 == 1 ? 0 : 2;
        if (i == 1000) {
            handedBack = std::string(list.at(at));
            list.setRecorder(&recorder);
        }
        list.replace(at, line);
        expected[static_cast<std::size_t>(at)] = line;
        list.setRecorder(nullptr);
    }
    EXPECT_EQ(list.lines(), expected);
    EXPECT_NE(list.at(1).data(), keptWhere); // never replaced: only copying the lines together moved it
    EXPECT_EQ(before.lines(), (std::vector<std::string>{"first", "", "last"}));
    ASSERT_EQ(recorder.replaced.size(), 1u);
    EXPECT_EQ(recorder.replaced[0].lines(), std::vector<std::string>{handedBack});
}

// Copies made at two moments each keep their own lines; one let go leaves the other whole, and
// a list assigned another shares its lines as a copy does.
TEST(LineList, CopiesAtTwoMomentsKeepTheirOwnLines)
{
    LineList list;
    list.assign({"a"});
    auto first = std::make_unique<LineList>(list);
    list.append("b");
    const LineList second = list;
    LineList assigned;
    assigned.append("x");
    assigned = list;
    EXPECT_EQ(assigned.lines().data(), second.lines().data()); // no change between them, one storage
    list.replace(0, "x");
    first.reset();
    list.remove(1);
    assigned.append("c");
    EXPECT_EQ(second.lines(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(assigned.lines(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(list.lines(), std::vector<std::string>{"x"});
}

// Control bytes and bytes above 127 are written as \x and two hex digits, so a quoted line cannot
// drive a terminal. The quote is cut after 80 characters and gets an ellipsis, which keeps the
// message short even for a line of 50 million; exactly 80 stay whole.
TEST(Errors, QuotedLinesAreShortAndInert)
{
    struct Case {
        const char* name;
        std::string line;
        std::string message;
    };
    const Case cases[] = {
        {"plain", "O4:NO:DOO -0", "La ligne 'O4:NO:DOO -0' n'est pas une note valide"},
        {"terminal title and clear", "\x1B]0;pwned\x07\x1B[2J",
         "La ligne '\\x1B]0;pwned\\x07\\x1B[2J' n'est pas une note valide"},
        {"8-bit control and Latin-1", "\x9B" "2J\xE9", "La ligne '\\x9B2J\\xE9' n'est pas une note valide"},
        {"80 bytes whole", std::string(80, 'x'), "La ligne '" + std::string(80, 'x') + "' n'est pas une note valide"},
        {"longer cut at 80", std::string(50'000'000, 'x'),
         "La ligne '" + std::string(80, 'x') + "…' n'est pas une note valide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(InvalidLineError(c.line).what()), c.message);
    }
    EXPECT_STREQ(ConversionError("\r\n").what(), "'\\x0D\\x0A' n'est pas une valeur entière correcte");
}

// Taking a change back puts the old lines in place and hands the new ones back, whether as many
// lines return as go (exchanged in place) or not: the lines it puts there come unmarked, the
// others keep their marks, and a selection on a replaced line is dropped, one after them moves.
TEST(LineList, SwapRangeTakesAChangeBack)
{
    struct Case {
        const char* name;
        int first, count;
        std::vector<std::string> in;
        int selected;
        std::vector<std::string> lines, out;
        std::vector<bool> marks;
        int selectedAfter;
    };
    const Case cases[] = {
        {"one for one", 1, 1, {"x"}, 1, {"a", "x", "c", "d"}, {"b"}, {true, false, true, true}, -1},
        {"two for two, selection after", 1, 2, {"x", "y"}, 3, {"a", "x", "y", "d"}, {"b", "c"}, {true, false, false, true}, 3},
        {"two for two, selection before", 2, 2, {"x", "y"}, 0, {"a", "b", "x", "y"}, {"c", "d"}, {true, true, false, false}, 0},
        {"one for two", 1, 2, {"x"}, 3, {"a", "x", "d"}, {"b", "c"}, {true, false, true}, 2},
        {"two for one", 1, 1, {"x", "y"}, 2, {"a", "x", "y", "c", "d"}, {"b"}, {true, false, false, true, true}, 3},
        {"none for one", 1, 1, {}, 1, {"a", "c", "d"}, {"b"}, {true, true, true}, -1},
        {"the whole list for one", 0, 4, {"x"}, 3, {"x"}, {"a", "b", "c", "d"}, {false}, -1},
        {"the whole list for none", 0, 4, {}, 0, {}, {"a", "b", "c", "d"}, {}, -1},
        {"the whole list for as many", 0, 4, {"w", "x", "y", "z"}, 2, {"w", "x", "y", "z"}, {"a", "b", "c", "d"},
         {false, false, false, false}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineList list(true);
        list.assign({"a", "b", "c", "d"});
        for (int i = 0; i < 4; ++i)
            list.setMark(i, true);
        list.select(c.selected);
        LineTexts lines = CopiedLines(c.in);
        list.swapRange(c.first, c.count, lines);
        EXPECT_EQ(list.lines(), c.lines);
        EXPECT_EQ(lines.lines(), c.out);
        std::vector<bool> marks;
        for (int i = 0; i < list.count(); ++i)
            marks.push_back(list.mark(i));
        EXPECT_EQ(marks, c.marks);
        EXPECT_EQ(list.selected(), c.selectedAfter);
    }
}

// Edits at places near and far from one another, read back line by line and whole, against a
// plain vector of lines and marks: insertions wider than the room left, removals, rewrites,
// marks, changes taken back, the selection, and whole reads between them.
TEST(LineList, EditsAnywhereReadAsOnAPlainList)
{
    LineList list(true);
    std::vector<std::string> lines;
    std::vector<bool> marks;
    int selected = -1;
    for (int i = 0; i < 40; ++i)
        lines.push_back("line " + std::to_string(i));
    list.assign(lines);
    marks.assign(lines.size(), false);
    unsigned seed = 12345;
    const auto next = [&seed](int below) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(below));
    };
    int made = 0;
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        const int n = static_cast<int>(lines.size());
        switch (next(7)) {
        case 0: { // a few lines, or many, before any line or at the end
            const int at = next(n + 1);
            std::vector<std::string> in(static_cast<std::size_t>(next(5) == 0 ? 1 + next(200) : 1 + next(4)));
            for (std::string& line : in)
                line = "new " + std::to_string(made++);
            list.insert(at, in);
            lines.insert(lines.begin() + at, in.begin(), in.end());
            marks.insert(marks.begin() + at, in.size(), false);
            if (selected >= at)
                selected += static_cast<int>(in.size());
            break;
        }
        case 1: {
            if (n < 10)
                break;
            const int first = next(n);
            const int count = 1 + next(std::min(n - first, 60));
            list.removeRange(first, count);
            lines.erase(lines.begin() + first, lines.begin() + first + count);
            marks.erase(marks.begin() + first, marks.begin() + first + count);
            selected = selected >= first + count ? selected - count : selected >= first ? -1 : selected;
            break;
        }
        case 2:
            if (n > 0) {
                const int at = next(n);
                list.replace(at, "rewritten " + std::to_string(made));
                lines[static_cast<std::size_t>(at)] = "rewritten " + std::to_string(made++);
                marks[static_cast<std::size_t>(at)] = false;
            }
            break;
        case 3:
            if (n > 0) {
                const int at = next(n);
                const bool on = next(3) != 0;
                list.setMark(at, on);
                marks[static_cast<std::size_t>(at)] = on;
            }
            break;
        case 4: { // a change taken back: lines exchanged for as many, fewer or more
            if (n < 4)
                break;
            const int first = next(n - 2);
            const int count = 1 + next(2);
            std::vector<std::string> in(static_cast<std::size_t>(next(3) + 1));
            for (std::string& line : in)
                line = "back " + std::to_string(made++);
            const std::vector<std::string> expectedOut(lines.begin() + first, lines.begin() + first + count);
            LineTexts swapped = CopiedLines(in);
            list.swapRange(first, count, swapped);
            EXPECT_EQ(swapped.lines(), expectedOut);
            lines.erase(lines.begin() + first, lines.begin() + first + count);
            lines.insert(lines.begin() + first, in.begin(), in.end());
            marks.erase(marks.begin() + first, marks.begin() + first + count);
            marks.insert(marks.begin() + first, in.size(), false);
            const int added = static_cast<int>(in.size()) - count;
            selected = selected >= first + count ? selected + added : selected >= first ? -1 : selected;
            break;
        }
        case 5:
            selected = n > 0 ? next(n) : -1;
            list.select(selected);
            break;
        default:
            EXPECT_EQ(list.lines(), lines);
            break;
        }
        ASSERT_EQ(list.count(), static_cast<int>(lines.size()));
        std::vector<int> marked;
        for (int i = 0; i < list.count(); ++i) {
            ASSERT_EQ(list.at(i), lines[static_cast<std::size_t>(i)]) << "line " << i;
            ASSERT_EQ(list.mark(i), marks[static_cast<std::size_t>(i)]) << "line " << i;
            if (marks[static_cast<std::size_t>(i)])
                marked.push_back(i);
        }
        ASSERT_EQ(list.markedLines(), marked);
        ASSERT_EQ(list.selected(), selected);
    }
    EXPECT_EQ(list.lines(), lines);
    const LineList copy = list;
    EXPECT_EQ(copy.lines(), lines);
    EXPECT_EQ(copy.markedLines(), list.markedLines());
}

// The marked lines, first to last, whatever was done to the lines around them; none on a list
// without marks.
TEST(LineList, MarkedLinesFollowTheirLines)
{
    LineList list(true);
    list.assign({"a", "b", "c", "d", "e"});
    EXPECT_TRUE(list.markedLines().empty());
    list.setMark(4, true);
    list.setMark(1, true);
    EXPECT_EQ(list.markedLines(), (std::vector<int>{1, 4}));
    list.insert(2, std::vector<std::string>{"x", "y"});
    EXPECT_EQ(list.markedLines(), (std::vector<int>{1, 6}));
    list.removeRange(0, 2); // a marked line goes
    EXPECT_EQ(list.markedLines(), (std::vector<int>{4}));
    list.replace(4, "E");
    EXPECT_TRUE(list.markedLines().empty());
    list.setMark(0, true);
    list.assign({"f"});
    EXPECT_TRUE(list.markedLines().empty());
    LineList plain;
    plain.assign({"a", "b"});
    plain.insert(1, "x");
    plain.setMark(0, true);
    EXPECT_TRUE(plain.markedLines().empty());
}

// A block of a long tune's size comes from the heap the process keeps, not from a mapping of its
// own that freeing gives back to the system (and the next load faults in again).
TEST(Memory, LargeBlocksStayInTheProcess)
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Has to come before the allocation it is meant to affect. hblkhd is the number of bytes glibc
    // holds in blocks mapped on their own, so it stays the same when the block comes from the
    // heap.
    KeepFreedMemory();
    const std::size_t before = mallinfo2().hblkhd;
    constexpr std::size_t kBlock = 8u << 20; // three voices of 100,000 lines hold about this much
    const std::unique_ptr<char[]> block(new char[kBlock]);
    block[0] = 1;
    EXPECT_EQ(mallinfo2().hblkhd, before) << "an 8 MiB block was mapped on its own";
#else
    GTEST_SKIP() << "glibc's own allocator only";
#endif
}

TEST(Errors, WhatACommandLineProgramPrints)
{
    // The literal is split before the b, which is a hex digit and would be read as part of the
    // escape.
    const std::string controlPath = std::string("/tmp/a\x1b") + "b.mus"; // a terminal would obey the escape
    struct Case {
        const char* name;
        std::function<void()> fail;
        // Chooses between the path as it is and the form made for a terminal.
        bool terminalPaths;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"a path error for a terminal", [&] { throw FileOpenError(controlPath); }, true,
         FileOpenError(controlPath).terminalText()},
        {"a path error as it is", [&] { throw FileOpenError(controlPath); }, false, FileOpenError(controlPath).what()},
        {"an error of ours", [] { throw DivisionByZeroError(); }, true, DivisionByZeroError().what()},
        {"memory run out", [] { throw std::bad_alloc(); }, false, "Mémoire insuffisante"},
        {"anything else", [] { throw std::logic_error("boom"); }, false, "prog : boom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        try {
            c.fail();
        } catch (const std::exception&) {
            // The exception is not passed on: the function finds the one being handled, so it has
            // to be called from inside a catch block. The program's name is put before unknown
            // errors but not before ours or the memory message.
            text = CommandFailureText("prog", c.terminalPaths);
        }
        EXPECT_EQ(text, c.text);
    }
    // If both forms were equal, the first two cases could not tell which one was chosen.
    EXPECT_NE(FileOpenError(controlPath).terminalText(), FileOpenError(controlPath).what());
}

TEST(Errors, QuotingKeepsMessagesShortAndInert)
{
    const auto times = [](const std::string& part, int n) {
        std::string whole;
        for (int i = 0; i < n; ++i)
            whole += part;
        return whole;
    };
    const std::string eighty(80, 'a');
    struct Case {
        std::string in, text, path;
    };
    const Case cases[] = {
        {"O4:NO:DO  -0", "O4:NO:DO  -0", "O4:NO:DO  -0"},
        {"a\tb\x7F" "c\x1B[2J", "a\\x09b\\x7Fc\\x1B[2J", "a\\x09b\\x7Fc\\x1B[2J"},
        // Well-formed UTF-8 stays whole in a path; in a line every byte above 126 is escaped.
        {"chanson-\xC3\xA9t\xC3\xA9.txt", "chanson-\\xC3\\xA9t\\xC3\\xA9.txt", "chanson-\xC3\xA9t\xC3\xA9.txt"},
        {"\xE2\x99\xAA\xF0\x9F\x8E\xB5", "\\xE2\\x99\\xAA\\xF0\\x9F\\x8E\\xB5", "\xE2\x99\xAA\xF0\x9F\x8E\xB5"},
        // Latin-1, an overlong form, a cut sequence and a lone continuation byte are no UTF-8.
        {"\xE9t\xE9", "\\xE9t\\xE9", "\\xE9t\\xE9"},
        {"\xC0\xAF", "\\xC0\\xAF", "\\xC0\\xAF"},
        {"a\xE2\x99", "a\\xE2\\x99", "a\\xE2\\x99"},
        {"\xE2\x99z", "\\xE2\\x99z", "\\xE2\\x99z"},
        {"\x80", "\\x80", "\\x80"},
        // Eighty characters are kept whole; one more is cut with an ellipsis.
        {eighty, eighty, eighty},
        {eighty + "b", eighty + "…", eighty + "…"},
        // A path counts characters, not bytes: 80 two-byte letters fit; a line keeps 80 bytes.
        {times("\xC3\xA9", 80), times("\\xC3\\xA9", 40) + "…", times("\xC3\xA9", 80)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QuoteText(c.in));
        EXPECT_EQ(QuoteText(c.in), c.text);
        EXPECT_EQ(QuotePath(c.in), c.path);
    }
}
