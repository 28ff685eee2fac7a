#include "codegen/console_drift.h"
#include "codegen/bank.h"
#include "codegen/misread_rows.h"
#include "codegen/module_image.h"
#include "codegen/module_size.h"
#include "editor/melody_rows.h"
#include "codegen/module.h"
#include "codegen/sound_data.h"
#include "files/song_file.h"
#include "files/text_file.h"
#include "model/errors.h"
#include "model/noise_line.h"
#include "model/note_line.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <random>

using namespace sonorak;
using Texts = std::vector<std::string>;

namespace {

const Tempo k120{120, false};

// The lines share one output list because a line adds one text or none: "*" adds nothing, so the
// 17 lines of kExample give 6 texts.
Texts Translate(const Texts& lines, int voice, const Tempo& tempo)
{
    Texts out;
    for (const std::string& line : lines)
        LineToSoundData(line, voice, tempo, out);
    return out;
}

const Texts kExample = [] {
    Texts lines{"O2:BL:MI  -5"};
    lines.insert(lines.end(), 7, "*");
    for (const char* l : {"O4:NO:DO  -0", "*", "*", "*", "O4:CR:##  -F", "*", "O3:DC:LA #-A", "O0:__:#=  -F", "-"})
        lines.emplace_back(l);
    return lines;
}();

// Assembles a module with sdasz80; returns its exit status and keeps the listing on failure.
int Assemble(const std::string& text, const std::string& name)
{
    // The directory must last until the log has been read, so tmp is held for the whole function.
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    const std::string source = dir + "/" + name + ".s";
    test::WriteFile(source, text);
    const int status = test::Run({"sdasz80", "-plosgff", dir + "/" + name + ".rel", source}, dir + "/log");
    if (status != 0)
        std::fprintf(stderr, "%s", test::ReadFile(dir + "/log").c_str());
    return status;
}

} // namespace

// The first byte has the voice number in its top two bits, plus 0x10 for the end byte. The second
// is the low byte of the period; the third holds the volume digit in its high nibble and the rest
// of the period in its low one, so 0xA7,0x52 is volume 5, period 0x2A7. The fourth is the length
// in frames: 60, 30, 15, then 7.5 cut to 7. With the second tempo field true the lengths start
// from 50 instead.
TEST(SoundData, WorkedExample)
{
    EXPECT_EQ(Translate(kExample, 1, k120),
              (Texts{".db 0x40,0xA7,0x52,0x3C", ".db 0x40,0xD6,0x00,0x1E", ".db 0x40,0x14,0xF7,0x0F",
                     ".db 0x40,0xF0,0xA0,0x07", ".db 0x40,0x14,0xF7,0x04", ".db 0x50"}));
    EXPECT_EQ(Translate(kExample, 3, k120),
              (Texts{".db 0xC0,0xA7,0x52,0x3C", ".db 0xC0,0xD6,0x00,0x1E", ".db 0xC0,0x14,0xF7,0x0F",
                     ".db 0xC0,0xF0,0xA0,0x07", ".db 0xC0,0x14,0xF7,0x04", ".db 0xD0"}));
    EXPECT_EQ(Translate(kExample, 1, Tempo{120, true}),
              (Texts{".db 0x40,0xA7,0x52,0x32", ".db 0x40,0xD6,0x00,0x19", ".db 0x40,0x14,0xF7,0x0C",
                     ".db 0x40,0xF0,0xA0,0x06", ".db 0x40,0x14,0xF7,0x03", ".db 0x50"}));
}

TEST(SoundData, SingleLines)
{
    struct Case {
        const char* line;
        int voice;
        long bpm;
        Texts out;
    };
    // Lengths follow a whole number of beats a second: 90 BPM is 1.5, counts as 2 and gives the 30
    // frames of 120 BPM, while 31 BPM counts as 1 and gives 60. "*" and "-" have no length, so
    // they pass even at 30 BPM, where a note fails. Spaces around the volume digit are ignored.
    const Case cases[] = {
        {"O0:BL:DO  -0", 1, 120, {".db 0x40,0x5C,0x0D,0x3C"}},
        {"O7:DC:SI  -0", 1, 120, {".db 0x40,0x0E,0x00,0x07"}},
        {"O4:NO:##  -F", 1, 120, {".db 0x40,0x14,0xF7,0x1E"}},
        {"O4:NO:DO  -a", 2, 120, {".db 0x80,0xD6,0xa0,0x1E"}}, // the volume digit as written
        {"O4:NO:DO  - 3 ", 2, 120, {".db 0x80,0xD6,0x30,0x1E"}},
        {"O4:NO:DO  -0", 1, 90, {".db 0x40,0xD6,0x00,0x1E"}},
        {"O4:NO:DO  -0", 1, 31, {".db 0x40,0xD6,0x00,0x3C"}},
        {"*", 1, 30, {}},
        {"  -  ", 2, 30, {".db 0x90"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Translate({c.line}, c.voice, Tempo{c.bpm, false}), c.out);
    }
}

TEST(SoundData, FailuresKeepWhatWasWritten)
{
    struct Case {
        const char* line;
        long bpm;
        const char* message;
    };
    // 30 BPM is exactly half a beat a second and counts as 0, so it divides by zero just as 0
    // does. A digit that cannot be read gives an error quoting that character; readable but wrong
    // fields, such as octave 8 or a two-digit volume, give one quoting the whole line.
    const Case cases[] = {
        {"O4:NO:DO  -0", 30, "Division flottante par zéro"},
        {"O4:NO:DO  -0", 0, "Division flottante par zéro"},
        {"OX:NO:DO  -0", 120, "'X' n'est pas une valeur entière correcte"},
        {"O4:NO:DO  -G", 120, "'G' n'est pas une valeur entière correcte"},
        {"O4:NO:DO  -1F", 120, "La ligne 'O4:NO:DO  -1F' n'est pas une note valide"},
        {"O4:NO:DOO -0", 120, "La ligne 'O4:NO:DOO -0' n'est pas une note valide"},
        {"O8:NO:DO  -0", 120, "La ligne 'O8:NO:DO  -0' n'est pas une note valide"},
        {"O4:XX:DO  -0", 120, "La ligne 'O4:XX:DO  -0' n'est pas une note valide"},
        {"", 120, "'' n'est pas une valeur entière correcte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Texts out;
        try {
            // RE and "-" add one text each and "*" none, so the list holds 2 before the failing
            // line; still finding 2 afterwards shows that the failing line left nothing behind.
            for (const char* line : {"O4:NO:RE  -0", "-", "*"})
                LineToSoundData(line, 1, Tempo{120, false}, out);
            LineToSoundData(c.line, 1, Tempo{c.bpm, false}, out);
            FAIL() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(out.size(), 2u);
    }
    Texts out;
    // -31 BPM rounds to -1 and not to 0, so it is refused with an error type of its own.
    EXPECT_THROW(LineToSoundData("O4:NO:DO  -0", 1, Tempo{-31, false}, out), TempoError);
}

TEST(PatternCode, Blocks)
{
    Document doc;
    Texts memo{"old"};
    GeneratePatternCode(doc, memo);
    EXPECT_EQ(memo, (Texts{"voix1:", ".db 0x50", "voix2:", ".db 0x90", "voix3:", ".db 0xD0"}));
    doc.voices[0].assign(kExample);
    // An empty voice gives its label alone, and voice 3, which lacks a "-", gets no end byte:
    // these blocks follow the list as it stands, unlike the slots of a module, which are closed in
    // either case.
    doc.voices[1].clear();
    doc.voices[2].assign({"O4:DC:DO  -0"});
    GeneratePatternCode(doc, memo);
    EXPECT_EQ(memo, (Texts{"voix1:", ".db 0x40,0xA7,0x52,0x3C", ".db 0x40,0xD6,0x00,0x1E", ".db 0x40,0x14,0xF7,0x0F",
                           ".db 0x40,0xF0,0xA0,0x07", ".db 0x40,0x14,0xF7,0x04", ".db 0x50", "voix2:",
                           "voix3:", ".db 0xC0,0xD6,0x00,0x07"}));
    // A failure keeps the blocks written before it; the later voices are missing.
    doc.tempo.bpm = 30;
    doc.voices[0].assign({"-"});
    doc.voices[1].assign({"-", "O4:DC:DO  -0"});
    EXPECT_THROW(GeneratePatternCode(doc, memo), DivisionByZeroError);
    EXPECT_EQ(memo, (Texts{"voix1:", ".db 0x50", "voix2:", ".db 0x90"}));
}

namespace {

// A generation made whole, and made again handing its lines over as they come: the lines, the
// pieces (their sizes) and what was left, and the error each one ended with.
struct HandedOver {
    Texts whole, pieces, left;
    std::vector<std::size_t> sizes;
    std::string wholeError, piecesError;
};

HandedOver HandOverRun(const std::function<void(Texts& memo, const HandOver& handOver)>& generate)
{
    HandedOver run;
    try {
        generate(run.whole, {});
    } catch (const Error& e) {
        run.wholeError = e.what();
    }
    try {
        generate(run.left, [&](Texts& lines) {
            run.sizes.push_back(lines.size());
            run.pieces.insert(run.pieces.end(), lines.begin(), lines.end());
            lines.clear();
        });
    } catch (const Error& e) {
        run.piecesError = e.what();
    }
    return run;
}

} // namespace

// Handed over as they come, the lines are those of one whole generation, in order, in pieces of
// at least kHandOverLines, with an exact tempo or not; on a failing line, the pieces and what is
// left are the lines before it, and a hand-over that throws stops the generation there.
TEST(PatternCode, HandedOverInPiecesAsItGoes)
{
    Document doc;
    for (int v = 0; v < kVoices; ++v) {
        Texts voice;
        for (int n = 0; n < 900; ++n) {
            const Texts note = NoteLines(1 + (n + v) % 12, 2 + n % 4, (n + v) % 4, n % 16);
            voice.insert(voice.end(), note.begin(), note.end());
        }
        voice.push_back("-");
        doc.voices[static_cast<std::size_t>(v)].assign(voice);
    }
    struct Case {
        const char* name;
        bool exact;
        int badLine; // in voice 2, or -1
    };
    for (const Case& c : {Case{"plain", false, -1}, Case{"exact tempo", true, -1}, Case{"failing", false, 2001},
                          Case{"failing, exact tempo", true, 2001}}) {
        SCOPED_TRACE(c.name);
        Document case_doc = doc;
        case_doc.tempo.exact = c.exact;
        if (c.badLine >= 0)
            case_doc.voices[1].replace(c.badLine, "O4:NO:XX  -0");
        HandedOver run = HandOverRun([&](Texts& memo, const HandOver& handOver) {
            GeneratePatternCode(case_doc, memo, handOver);
        });
        EXPECT_EQ(run.piecesError, run.wholeError);
        EXPECT_EQ(c.badLine >= 0, !run.wholeError.empty());
        ASSERT_GE(run.sizes.size(), 2u);
        for (const std::size_t size : run.sizes)
            EXPECT_GE(size, kHandOverLines);
        EXPECT_LT(run.left.size(), kHandOverLines);
        run.pieces.insert(run.pieces.end(), run.left.begin(), run.left.end());
        EXPECT_EQ(run.pieces, run.whole);
    }
    struct Stop {};
    int calls = 0;
    Texts memo;
    EXPECT_THROW(GeneratePatternCode(doc, memo, [&](Texts&) { ++calls; throw Stop{}; }), Stop);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(memo.size(), kHandOverLines);
}

// Handed over as they come, the melody's rows come in pieces too, each of at least kHandOverLines,
// and a failing line ends the pieces where it ends the whole module, with the same error; with
// "Tempo précis" or not.
TEST(Module, HandedOverWithItsMelodyAndUpToAFailingLine)
{
    struct Case {
        const char* name;
        bool exact;
        bool failing; // a line of V2P1 is no note
    };
    for (const Case& c : {Case{"plain", false, false}, Case{"exact tempo", true, false}, Case{"failing", false, true},
                          Case{"failing, exact tempo", true, true}}) {
        SCOPED_TRACE(c.name);
        Document doc;
        doc.tempo.exact = c.exact;
        Texts slot(300, "O4:DC:DO  -0");
        slot.push_back("-");
        doc.patterns[0].assign(slot);
        doc.patterns[kSlotsPerVoice].assign(slot);
        if (c.failing)
            doc.patterns[kSlotsPerVoice].replace(150, "O4:NO:XX  -0");
        for (int row = 0; row < 600; ++row) {
            doc.melody[0].append("V1P1");
            doc.melody[1].append(row % 2 ? "V2P1" : "-");
        }
        HandedOver run = HandOverRun([&](Texts& memo, const HandOver& handOver) { WriteModule(doc, memo, handOver); });
        EXPECT_EQ(run.piecesError, run.wholeError);
        EXPECT_EQ(c.failing, !run.wholeError.empty());
        ASSERT_FALSE(run.sizes.empty());
        for (const std::size_t size : run.sizes)
            EXPECT_GE(size, kHandOverLines);
        // What is left is less than a piece, and after the last row the end of the table.
        EXPECT_LT(run.left.size(), kHandOverLines + 2);
        run.pieces.insert(run.pieces.end(), run.left.begin(), run.left.end());
        EXPECT_EQ(run.pieces, run.whole);
    }
}

TEST(Module, WorkedExampleIsByteExact)
{
    Document doc;
    LoadSong(doc, test::DataPath("worked_example.mus"));
    Texts memo;
    GenerateModule(doc, memo);
    EXPECT_EQ(JoinLines(memo), test::ReadFile(test::DataPath("worked_example.s")));
    // Generating pads the shorter melody lists with "-" up to the longest, in the document itself.
    // The second run finds them equal, so neither the lists nor the text may grow.
    EXPECT_EQ(doc.melody[1].lines(), (Texts{"V2P1", "-"}));
    EXPECT_EQ(doc.melody[2].lines(), (Texts{"-", "-"}));
    Texts again;
    GenerateModule(doc, again);
    EXPECT_EQ(again, memo);
    EXPECT_EQ(doc.melody[2].count(), 2);
    EXPECT_EQ(Assemble(JoinLines(memo), "worked"), 0);
}

TEST(Module, EmptyDocument)
{
    Document doc;
    for (LineList& v : doc.voices)
        v.clear();
    Texts memo;
    GenerateModule(doc, memo);
    Texts expected{".module sounds", ".globl  _snd_table", ".globl  _Melodie", ".area _CODE", "vide:", ".db 0x50", "_snd_table:"};
    // Melody rows number the slots from 2 for V1P1, V3P4 being 15, so V3P5 follows as 16. The
    // table keeps its sixteen entries even when no slot has data; they then point to vide.
    expected.insert(expected.end(), 16, ".dw #vide,0x702b");
    expected.emplace_back("_Melodie:");
    expected.emplace_back(".dw _Melodie");
    EXPECT_EQ(memo, expected);
}

TEST(Module, MelodyRows)
{
    // With the exact tempo a row lasts the frames of its longest slot's lines without their "-"
    // (V1P1: 4 lines, 30 frames at 120 BPM; V2P1: 8 lines, 60; V2P3: 2 lines, 15), and counts
    // only the voices it names a sound for.
    struct Case {
        const char* v1;
        const char* v2;
        const char* v3;
        Texts rows;
        Texts exactRows;
    };
    // The top two bits of the first .db byte hold the number of voices less one, the low bits the
    // slot index plus 2: V2P3 is slot 7, so 0x49 is 0x40 + 9, and V3P2, slot 11, follows as 0x0d.
    // Without the exact tempo the length is 7 frames a line with the "-" counted: the 3 lines of
    // V2P3 give 0x15, which is 21.
    const Case cases[] = {
        {"-", "V2P3", "V3P2", {".dw 0x0015", ".db 0x49,0x0d"}, {".dw 0x000F", ".db 0x49,0x0d"}},
        {"-", "-", "V3P4", {".dw 0x0000", ".db 0x0f"}, {".dw 0x0000", ".db 0x0f"}},
        {"V1P5", "V2P5", "V3P1", {".dw 0x0000", ".db 0x86,0x0b,0x0c"}, {".dw 0x0000", ".db 0x86,0x0b,0x0c"}},
        {"V1P1", "-", "V3P5", {".dw 0x0023", ".db 0x42"}, {".dw 0x001E", ".db 0x02"}},
        {"junk", "V2P1", "-", {".dw 0x003F", ".db 0x4,0x07"}, {".dw 0x003C", ".db 0x07"}},
        {"V2P1", "-", "-", {".dw 0x0000", ".db 0x0"}, {}},
        {"-", "-", "-", {}, {}}, // no voice: the row is left out
    };
    for (const Case& c : cases) {
        for (const bool exact : {false, true}) {
            SCOPED_TRACE(std::string(c.v1) + c.v2 + c.v3 + (exact ? " exact" : ""));
            Document doc;
            LoadSong(doc, test::DataPath("worked_example.mus"));
            doc.patterns[7].assign({"O4:DC:DO  -0", "*", "-"}); // V2P3, 3 lines
            doc.melody[0].assign({c.v1});
            doc.melody[1].assign({c.v2});
            doc.melody[2].assign({c.v3});
            doc.tempo.exact = exact;
            Texts memo;
            GenerateModule(doc, memo);
            // The rows lie between this label and the closing .dw _Melodie, so both ends are cut
            // off before comparing.
            const auto melody = std::find(memo.begin(), memo.end(), "_Melodie:");
            EXPECT_EQ(Texts(melody + 1, memo.end() - 1), exact ? c.exactRows : c.rows);
        }
    }
}

TEST(Module, TheTableEndsWhereTheTuneGoesNext)
{
    // The worked example's melody with a third row that names no voice (left out of the table).
    const Texts row0{".dw 0x003F", ".db 0x42,0x07"}, row1{".dw 0x0023", ".db 0x02"};
    struct Case {
        const char* what;
        MelodyEnding ending;
        Texts table; // from "_Melodie:" on
    };
    auto table = [](std::initializer_list<Texts> parts) {
        Texts lines{"_Melodie:"};
        for (const Texts& part : parts)
            lines.insert(lines.end(), part.begin(), part.end());
        return lines;
    };
    const Case cases[] = {
        {"no mark: back to the first row", MelodyEnding(), table({row0, row1, {".dw _Melodie"}})},
        {"loop to the second row", MelodyEnding::loopAt(1),
         table({row0, {"_Melodie_boucle:"}, row1, {".dw _Melodie_boucle"}})},
        {"loop to the first row", MelodyEnding::loopAt(0),
         table({{"_Melodie_boucle:"}, row0, row1, {".dw _Melodie_boucle"}})},
        {"loop to a row left out: on the end word, so the tune ends", MelodyEnding::loopAt(2),
         table({row0, row1, {"_Melodie_boucle:", ".dw _Melodie_boucle"}})},
        {"loop past the last row: the same", MelodyEnding::loopAt(40),
         table({row0, row1, {"_Melodie_boucle:", ".dw _Melodie_boucle"}})},
        {"the tune ends", MelodyEnding::stop(), table({row0, row1, {"_Melodie_fin:", ".dw _Melodie_fin"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        LoadSong(doc, test::DataPath("worked_example.mus"));
        doc.melody[0].append("-");
        doc.ending = c.ending;
        Texts memo;
        GenerateModule(doc, memo);
        const auto melody = std::find(memo.begin(), memo.end(), "_Melodie:");
        EXPECT_EQ(Texts(melody, memo.end()), c.table);
        EXPECT_EQ(Assemble(JoinLines(memo), "ending"), 0);
        const ModuleImage image = AssembleModule(memo, 0x8000);
        // The end word is an address within the table, at or before itself.
        const std::uint16_t end = static_cast<std::uint16_t>(0x8000 + image.bytes.size() - 2);
        const std::uint16_t target = static_cast<std::uint16_t>(image.bytes[end - 0x8000] | image.bytes[end - 0x7FFF] << 8);
        EXPECT_GE(target, image.labels.at("_Melodie"));
        EXPECT_LE(target, end);
    }
}

TEST(Module, EverySlotEndsWithItsEndByte)
{
    // A slot without its closing "-" would let the BIOS play on into the next slot's data.
    Document doc;
    doc.patterns[5].assign({"O4:NO:DO  -0", "*", "*", "*"}); // V2P1
    doc.patterns[6].assign({"O4:NO:DO  -0", "*", "*", "*", "-"});
    Texts memo;
    GenerateModule(doc, memo);
    const auto block = std::find(memo.begin(), memo.end(), "V2P1:");
    ASSERT_NE(block, memo.end());
    EXPECT_EQ(Texts(block, block + 7),
              (Texts{"V2P1:", ".db 0x80,0xD6,0x00,0x1E", ".db 0x90", "V2P2:", ".db 0x80,0xD6,0x00,0x1E", ".db 0x90", "vide:"}));

    // Once: lines after the last "-" that write nothing add no second end byte; a "-" inside the
    // slot still ends its sound there, and the data after it gets its own.
    struct Case {
        const char* name;
        Texts lines;
        Texts block; // after the label
    };
    const Case cases[] = {
        {"a dash, then a continuation line", {"-", "*"}, {".db 0x90"}},
        {"a note, a dash, continuation lines", {"O4:DC:DO  -0", "-", "*", "*"}, {".db 0x80,0xD6,0x00,0x07", ".db 0x90"}},
        {"continuation lines only", {"*", "*"}, {".db 0x90"}},
        {"a dash inside", {"O4:DC:DO  -0", "-", "O4:DC:RE  -0"},
         {".db 0x80,0xD6,0x00,0x07", ".db 0x90", ".db 0x80,0xBE,0x00,0x07", ".db 0x90"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document one;
        one.patterns[5].assign(c.lines);
        GenerateModule(one, memo);
        const auto label = std::find(memo.begin(), memo.end(), "V2P1:");
        const auto vide = std::find(memo.begin(), memo.end(), "vide:");
        ASSERT_LT(label, vide);
        EXPECT_EQ(Texts(label + 1, vide), c.block);
    }
}

// With "Tempo précis" the sound data of a slot closes itself: the module adds no second end byte,
// whether the slot ends with "-" or not, and each slot's block has its end byte once, last.
TEST(Module, WithTheExactTempoEachSlotEndsOnce)
{
    Document doc;
    doc.tempo = Tempo{100, false, true};
    doc.patterns[0].assign({"O4:NO:DO  -0", "*"});
    doc.patterns[5].assign({"O4:NO:DO  -0", "*", "-"});
    doc.patterns[10].assign({"-", "O4:DC:RE  -0", "-", "*"});
    doc.noisePatterns[0].assign({BuildNoiseLine(true, 1, 1, 0), "*"});
    Texts memo;
    GenerateModule(doc, memo);
    for (const int slot : {0, 5, 10, 15}) {
        SCOPED_TRACE(SlotName(slot));
        const auto label = std::find(memo.begin(), memo.end(), SlotName(slot) + ":");
        ASSERT_NE(label, memo.end());
        const auto next = std::find_if(label + 1, memo.end(), [](const std::string& line) { return line.back() == ':'; });
        const std::string end = EndByteLine(SlotVoice(slot) + 1);
        EXPECT_EQ(std::count(label + 1, next, end), 1);
        EXPECT_EQ(*(next - 1), end);
    }
}

// The module handed over in pieces as its slots' lines come is the module written whole, and the
// size counted piece by piece is the whole module's assembled size: slots longer than a piece,
// for each way a slot ends, a hand-over falling on each of their last lines, with and without
// "Tempo précis".
TEST(Module, HandedOverInPiecesAndCountedSoIsTheWholeModule)
{
    const Texts endings[] = {{"-", "*"}, {"O4:DC:DO  -0", "-", "*", "*"}, {"*", "*"}, {"-", "O4:DC:RE  -0"}, {}};
    for (const Tempo tempo : {Tempo{120, false}, Tempo{100, false, true}}) {
        for (const Texts& ending : endings) {
            for (std::size_t notes = kHandOverLines - 12; notes <= kHandOverLines; ++notes) {
                SCOPED_TRACE(std::to_string(tempo.exact) + " " + std::to_string(notes) + " " + JoinLines(ending));
                Document doc;
                doc.tempo = tempo;
                Texts lines;
                for (std::size_t n = 0; n < notes; ++n)
                    lines.push_back(n % 3 ? "O4:DC:DO  -0" : "O3:DC:SOL -5");
                lines.insert(lines.end(), ending.begin(), ending.end());
                doc.patterns[0].assign(lines);
                doc.noisePatterns[1].assign(lines.size() > 1 ? Texts{BuildNoiseLine(true, 1, 3, 0), "-"} : Texts{});
                doc.melody[0].assign({"V1P1", "V1P1"});
                doc.noiseMelody.assign({"-", "V4P2"});
                Texts whole;
                WriteModule(doc, whole);
                Texts pieces;
                Texts rest;
                WriteModule(doc, rest, [&](Texts& piece) {
                    pieces.insert(pieces.end(), piece.begin(), piece.end());
                    piece.clear();
                });
                pieces.insert(pieces.end(), rest.begin(), rest.end());
                EXPECT_EQ(pieces, whole);
                EXPECT_EQ(ModuleBytes(doc), AssembleModule(whole, 0).bytes.size());
            }
        }
    }
}

TEST(SoundData, ExactTempo)
{
    // At 100 BPM a line lasts 9 frames: line i starts at round(9 i). Notes last the frames of
    // their own lines whatever their code; "-" takes no time; continuation lines before the first
    // note are a rest; a note of more than 255 frames is split; one end byte closes the list.
    const Tempo exact{100, false, true};
    struct Case {
        const char* name;
        Texts lines;
        Texts data;
    };
    const Case cases[] = {
        {"durations by lines", {"O4:NO:DO  -0", "*", "*", "*", "O4:DC:RE  -3", "*", "O0:__:#=  -F", "-"},
         {".db 0x40,0xD6,0x00,0x24", ".db 0x40,0xBE,0x30,0x12", ".db 0x40,0x14,0xF7,0x09", ".db 0x50"}},
        {"dashes take no time", {"O4:DC:DO  -0", "-", "*", "-", "O4:DC:RE  -0"},
         {".db 0x40,0xD6,0x00,0x12", ".db 0x40,0xBE,0x00,0x09", ".db 0x50"}},
        {"a leading rest, no closing dash", {"*", "*", "O4:DC:DO  -0"},
         {".db 0x40,0x14,0xF7,0x12", ".db 0x40,0xD6,0x00,0x09", ".db 0x50"}},
        // Instruments: an attenuation sweep is a note of type 2, a glissando one of type 1 whose
        // step count stops the period at 1 (LA 4, period 127, step -2: 63 changes at most), then
        // the note holds; the steps of a downward glide stop at 1023.
        {"a decay", {"O4:NO:DO  -3/PIAN", "*", "*", "*"}, {".db 0x42,0xD6,0x30,0x24,0x1D,0x33", ".db 0x50"}},
        // A decay whose steps miss 15 ends where its next change would come, then holds silent
        // on its period; a note shorter than its decay is cut as before.
        {"a decay short of 15", {"O4:NO:DO  -4/PIZZ", "*", "*", "*"},
         {".db 0x42,0xD6,0x40,0x06,0x26,0x11", ".db 0x40,0xD6,0xF0,0x1E", ".db 0x50"}},
        {"a decay longer than its note", {"O4:DC:DO  -0/PIAN"}, {".db 0x42,0xD6,0x00,0x09,0x1F,0x33", ".db 0x50"}},
        {"a glissando up", {"O4:BL:LA  -0/GLMO", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*", "*"},
         {".db 0x41,0x7F,0x00,0x40,0x11,0xFE", ".db 0x40,0x01,0x00,0x50", ".db 0x50"}},
        {"a glissando down", {"O1:NO:LA  -0/GLDE", "*", "*", "*"}, {".db 0x41,0xF9,0x03,0x04,0x11,0x02", ".db 0x40,0xFF,0x03,0x20", ".db 0x50"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineList list;
        list.assign(c.lines);
        Texts out;
        AppendVoiceSoundData(list, 1, exact, out);
        EXPECT_EQ(Texts(out.begin() + 1, out.end()), c.data);
    }
    LineList longNote;
    longNote.assign(Texts{"O4:BL:DO  -0"});
    longNote.insert(-1, Texts(40, "*")); // 41 lines at 31 BPM: round(41 x 29.03) = 1190 frames, 4 x 255 + 170
    Texts out;
    AppendVoiceSoundData(longNote, 2, Tempo{31, false, true}, out);
    EXPECT_EQ(out, (Texts{"voix2:", ".db 0x80,0xD6,0x00,0xFF", ".db 0x80,0xD6,0x00,0xFF", ".db 0x80,0xD6,0x00,0xFF",
                          ".db 0x80,0xD6,0x00,0xFF", ".db 0x80,0xD6,0x00,0xAA", ".db 0x90"}));
}

TEST(Module, FailsAfterPaddingOnATempoWithoutBeats)
{
    Document doc;
    doc.melody[0].assign({"V1P1", "V1P1"});
    doc.tempo.bpm = 30;
    Texts memo;
    // The slots are empty, so their data needs no division. The error comes with the melody rows,
    // after the padding and the table but before the _Melodie: label.
    EXPECT_THROW(GenerateModule(doc, memo), DivisionByZeroError);
    EXPECT_EQ(doc.melody[2].count(), 2);
    EXPECT_EQ(memo.back(), ".dw #vide,0x702b");
    // A note in a slot fails earlier: the memo is started afresh and stops at the end byte of the
    // "-" before that note, with no table.
    doc.patterns[2].assign({"-", "O4:NO:DO  -0"});
    EXPECT_THROW(GenerateModule(doc, memo), DivisionByZeroError);
    EXPECT_EQ(memo.back(), ".db 0x50");
    EXPECT_EQ(memo[memo.size() - 2], "V1P3:");
}

TEST(Module, FullTuneAssembles)
{
    Document doc;
    const char* notes[] = {"DO  ", "RE #", "SOL#", "LA  ", "SI  ", "##  "};
    const char* codes[] = {"BL", "NO", "CR", "DC"};
    for (int slot = 0; slot < kSlots; ++slot) {
        Texts lines;
        // Four notes in a row use the four codes once each and take 8 + 4 + 2 + 1 = 15 lines, so a
        // slot has 150 lines of notes plus the separator and the "-".
        for (int n = 0; n < 40; ++n) {
            const int c = (slot + n) % 4;
            lines.push_back(std::string("O") + char('0' + n % 8) + ":" + codes[c] + ":" + notes[(slot * 3 + n) % 6] + "-" +
                            "0123456789ABCDEF"[n % 16]);
            const int extra[] = {7, 3, 1, 0};
            lines.insert(lines.end(), extra[c], "*");
        }
        lines.emplace_back("O0:__:#=  -F");
        lines.emplace_back("-");
        doc.patterns[slot].assign(lines);
    }
    for (int row = 0; row < 300; ++row)
        for (int v = 0; v < kVoices; ++v)
            doc.melody[v].append((row + v) % 7 == 0 ? "-" : SlotName(v * 5 + (row + v) % 5));
    for (const Tempo tempo : {Tempo{120, false}, Tempo{31, true}, Tempo{2000, false}}) {
        doc.tempo = tempo;
        Texts memo;
        GenerateModule(doc, memo);
        EXPECT_EQ(Assemble(JoinLines(memo), "full" + std::to_string(tempo.bpm)), 0);
    }
}

TEST(Module, RowLongerThanAWordIsRefused)
{
    // Tempo 31 gives 15 frames a step: 4,369 steps are 65,535 frames, one more does not fit .dw.
    for (const int lines : {4369, 4370}) {
        SCOPED_TRACE(lines);
        Document doc;
        doc.tempo.bpm = 31;
        doc.patterns[6].assign(Texts(static_cast<std::size_t>(lines), "O4:DC:DO  -0")); // V2P2
        // Once the lists are padded, row 2 is "-" in all three and is left out of the text, yet
        // the error says row 3: it counts the rows of the list, from 1.
        doc.melody[1].assign({"V2P1", "-", "V2P2"});
        Texts memo;
        if (lines == 4369) {
            GenerateModule(doc, memo);
            EXPECT_EQ(memo[memo.size() - 3], ".dw 0xFFFF");
            continue;
        }
        try {
            GenerateModule(doc, memo);
            FAIL();
        } catch (const MelodyRowTooLongError& e) {
            EXPECT_STREQ(e.what(), "La ligne 3 de la mélodie dure 65550 trames : sa longueur (.dw) en tient au plus 65535");
        }
    }
}

TEST(SoundData, ErrorsNameTheListAndLine)
{
    Document doc;
    doc.voices[1].assign({"O4:NO:DO  -0", "*", "OX:NO:DO  -0"});
    doc.patterns[14].assign({"-", "O4:NO:DOO -0"});
    Texts memo;
    try {
        GeneratePatternCode(doc, memo);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.place(), "VOIX2, ligne 3");
        EXPECT_STREQ(e.what(), "'X' n'est pas une valeur entière correcte"); // the text stays the box's
    }
    try {
        // VOIX2 still holds its bad line, but the error must name the slot, since a module is
        // built from the slots.
        GenerateModule(doc, memo);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.place(), "V3P5, ligne 2");
    }
}

namespace {

// `count` notes of duration `code` ("NO" is four lines), then `closing` "-" lines.
Texts Notes(int count, const std::string& code, int closing = 1)
{
    const int continuations = code == "BL" ? 7 : code == "NO" ? 3 : code == "CR" ? 1 : 0;
    Texts lines;
    for (int i = 0; i < count; ++i) {
        lines.push_back("O4:" + code + ":DO  -0");
        lines.insert(lines.end(), static_cast<std::size_t>(continuations), "*");
    }
    lines.insert(lines.end(), static_cast<std::size_t>(closing), "-");
    return lines;
}

Texts WithLeading(Texts lines, const Texts& after)
{
    lines.insert(lines.end(), after.begin(), after.end());
    return lines;
}

Texts Section(const Texts& module, const std::string& label)
{
    const auto first = std::find(module.begin(), module.end(), label + ":");
    if (first == module.end())
        return {};
    auto last = std::find_if(first + 1, module.end(), [](const std::string& l) { return !l.empty() && l.back() == ':'; });
    return Texts(first + 1, last);
}

// Two songs: the worked example and a song of its own, plus a copy of one of the worked
// example's slots under another name (its notes stored once).
Bank TwoSongsTwoEffects()
{
    Bank bank;
    BankSong title{"titre", {}};
    LoadSong(title.doc, test::DataPath("worked_example.mus"));
    BankSong level{"niveau", {}};
    level.doc.patterns[2].assign({"O4:NO:DO  -0", "*", "*", "*", "-"}); // V1P3 = titre's V1P1
    level.doc.patterns[12].assign({"O5:CR:SOL -1", "*", "-"});          // V3P3
    level.doc.noisePatterns[0].assign({"B1:CR:BLAN-2", "*", "-"});       // BP1
    level.doc.melody[0].assign({"V1P3", "-"});
    level.doc.melody[2].assign({"V3P3", "V3P3"});
    level.doc.noiseMelody.assign({"-", "BP1"});
    bank.songs = {title, level};
    bank.effects = {BankEffect("tir", 0, {"O5:DC:DO  -0", "O5:DC:MI  -2", "-"}),
                    BankEffect("boum", kNoiseVoice, {"B0:CR:BLAN-0", "*", "-"})};
    return bank;
}

} // namespace

// At 120 BPM a line lasts 7 frames and a "NO" note 30 on the console, 2 more than its four lines;
// a melody row lasts its longest slot's lines, its "-" included, and the console then starts the
// next row whatever still plays.
TEST(ConsoleDrift, SaysWhetherTheVoicesDriftApartOrTheRowCutsThem)
{
    struct Case {
        const char* name;
        std::vector<std::vector<Texts>> rows; // per row, the slot of each tone voice ({} for none)
        std::string warning;
    };
    const std::string keeps = " ; « Tempo précis » les garde entières";
    const std::string apart = " ; « Tempo précis » supprime ce décalage";
    const std::vector<Case> cases = {
        {"16 bars in three voices of equal length: 1,920 frames in a row of 1,799",
         {{Notes(64, "NO"), Notes(64, "NO"), Notes(64, "NO")}},
         "Sur la console, la ligne 1 de la mélodie coupe ses notes 121 trames avant leur fin" + keeps},
        {"drift apart, the row long enough", {{Notes(4, "NO", 2), Notes(16, "DC")}},
         "Sur la console, les voix de la ligne 1 de la mélodie se décalent de 8 trames" + apart},
        {"drift apart and cut", {{Notes(4, "NO"), Notes(16, "DC")}},
         "Sur la console, les voix de la ligne 1 de la mélodie se décalent de 8 trames et la ligne coupe leurs "
         "notes 1 trame avant leur fin ; « Tempo précis » supprime ce décalage et les garde entières"},
        {"the worst row is told", {{Notes(1, "NO", 2), Notes(4, "DC", 2)}, {Notes(8, "BL"), Notes(8, "BL")}},
         "Sur la console, la ligne 2 de la mélodie coupe ses notes 25 trames avant leur fin" + keeps},
        {"one voice, late but not cut, drifts from nothing", {{Notes(1, "NO", 2), {}, {}}}, ""},
        {"notes that keep the step", {{Notes(16, "DC"), Notes(16, "DC"), Notes(16, "DC")}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        doc.tempo = k120;
        for (std::size_t row = 0; row < c.rows.size(); ++row)
            for (std::size_t v = 0; v < c.rows[row].size(); ++v) {
                const int slot = SlotOf(static_cast<int>(v), static_cast<int>(row) + 1);
                doc.patterns[static_cast<std::size_t>(slot)].assign(c.rows[row][v]);
                doc.melody[v].append(c.rows[row][v].empty() ? "-" : SlotName(slot));
            }
        EXPECT_EQ(ConsoleDriftWarning(doc, NoteScope::Slots), c.warning);
        doc.tempo.exact = true;
        EXPECT_EQ(ConsoleDriftWarning(doc, NoteScope::Slots), "");
    }
}

// A voice plays on when the next row leaves it alone ("-", an empty slot): only the row that
// starts it again cuts its notes, the tune starting again or looping included, as the console's
// melody routine plays them. V1P1 lasts 1,920 frames in a row of 1,799; V1P2 and V2P1 are one
// "NO" note, rows of 35 frames; V1P3 is empty.
TEST(ConsoleDrift, OnlyARowThatStartsTheVoiceAgainCutsIt)
{
    struct Case {
        const char* name;
        Texts voice1, voice2;
        MelodyEnding ending;
        std::string warning;
    };
    const std::string cut = "Sur la console, la ligne 1 de la mélodie coupe ses notes ";
    const std::string keeps = " trames avant leur fin ; « Tempo précis » les garde entières";
    const Case cases[] = {
        {"started again at once", {"V1P1", "V1P2"}, {"-", "-"}, MelodyEnding::stop(), cut + "121" + keeps},
        {"left to play on by \"-\", the tune ending", {"V1P1", "-"}, {"-", "V2P1"}, MelodyEnding::stop(), ""},
        {"left to play on by an empty slot", {"V1P1", "V1P3"}, {"-", "V2P1"}, MelodyEnding::stop(), ""},
        {"played on over a row, then started again", {"V1P1", "-", "V1P2"}, {"-", "V2P1", "-"}, MelodyEnding::stop(),
         cut + "86" + keeps},
        {"played on over a row, then the tune starts again", {"V1P1", "-"}, {"-", "V2P1"}, MelodyEnding{},
         cut + "86" + keeps},
        {"the last row, the tune ending", {"V1P2", "V1P1"}, {"-", "-"}, MelodyEnding::stop(), ""},
        {"the last row, looping to itself", {"V1P2", "V1P1"}, {"-", "-"}, MelodyEnding::loopAt(1),
         "Sur la console, la ligne 2 de la mélodie coupe ses notes 121" + keeps},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        doc.tempo = k120;
        doc.patterns[0].assign(Notes(64, "NO"));
        doc.patterns[1].assign(Notes(1, "NO"));
        doc.patterns[kSlotsPerVoice].assign(Notes(1, "NO"));
        doc.melody[0].assign(c.voice1);
        doc.melody[1].assign(c.voice2);
        doc.ending = c.ending;
        EXPECT_EQ(ConsoleDriftWarning(doc, NoteScope::Slots), c.warning);
    }
}

// The voice lists play to their ends on the console: nothing cuts them, only drift tells.
TEST(ConsoleDrift, ThePatternsVoicesOnlyDriftApart)
{
    struct Case {
        Texts voices[3];
        std::string warning;
    };
    const Case cases[] = {
        {{Notes(64, "NO"), Notes(64, "NO"), Notes(64, "NO")}, ""},
        {{Notes(4, "NO"), Notes(16, "DC"), Notes(8, "CR")},
         "Sur la console, les voix de la pattern se décalent de 8 trames ; « Tempo précis » supprime ce décalage"},
        {{Notes(4, "NO"), {"-"}, {"-"}}, ""},
        // Continuation lines before any note take two steps in the editor and no time on the console.
        {{WithLeading({"*", "*"}, Notes(4, "NO")), Notes(16, "DC"), {"-"}},
         "Sur la console, les voix de la pattern se décalent de 6 trames ; « Tempo précis » supprime ce décalage"},
    };
    for (const Case& c : cases) {
        Document doc;
        doc.tempo = k120;
        for (int v = 0; v < 3; ++v)
            doc.voices[static_cast<std::size_t>(v)].assign(c.voices[v]);
        SCOPED_TRACE(c.warning);
        EXPECT_EQ(ConsoleDriftWarning(doc, NoteScope::Voices), c.warning);
    }
}

TEST(Bank, OneSongIsTheSongsOwnModule)
{
    Bank bank;
    bank.songs.push_back({"titre", {}});
    LoadSong(bank.songs[0].doc, test::DataPath("worked_example.mus"));
    const BankModule made = GenerateBank(bank, "SOUNDS_H");
    EXPECT_EQ(JoinLines(made.module), test::ReadFile(test::DataPath("worked_example.s")));
    EXPECT_EQ(made.areas, 4);
    EXPECT_NE(std::find(made.header.begin(), made.header.end(), "extern const unsigned char Melodie[];"), made.header.end());
    EXPECT_NE(std::find(made.header.begin(), made.header.end(), "#define SONG_titre 1"), made.header.end());
    // The sizes: vide's byte, V1P1's 5, V2P1's 5; the empty slots play vide's and count nothing.
    ASSERT_EQ(made.sounds.size(), 16u);
    EXPECT_EQ(made.sounds[0].bytes, 1u);
    EXPECT_EQ(made.sounds[1].bytes, 5u);
    EXPECT_EQ(made.sounds[2].bytes, 0u);
    EXPECT_EQ(made.sounds[6].bytes, 5u);
    EXPECT_EQ(made.bytes, 5u + 5 + 1 + 16 * 4 + (2 + 2) + (2 + 1) + 2);
}

TEST(Bank, SongsAndEffectsInOneTable)
{
    const BankModule made = GenerateBank(TwoSongsTwoEffects(), "SOUNDS_H");
    const Texts& m = made.module;
    EXPECT_EQ(Assemble(JoinLines(m), "bank"), 0);
    // Areas: vide, voices 1, 2, 3 and the noise (some song plays each), then one per effect.
    EXPECT_EQ(made.areas, 7);
    EXPECT_EQ(m[1], "; 7 zones de son de 10 octets et l'octet de fin : 71 octets de RAM, de 0x702b à 0x7071");
    EXPECT_EQ(Section(m, "_snd_table"), (Texts{".dw #vide,0x702b", ".dw #titre_V1P1,0x702b+10", ".dw #titre_V2P1,0x702b+20",
                                               ".dw #niveau_V3P3,0x702b+30", ".dw #niveau_BP1,0x702b+40",
                                               ".dw #tir_fx,0x702b+50", ".dw #boum_fx,0x702b+60"}));
    // niveau's V1P3 holds titre's V1P1 on the same voice: the same sound, stored once.
    EXPECT_TRUE(Section(m, "niveau_V1P3").empty());
    EXPECT_EQ(Section(m, "_Melodie_titre"), (Texts{".dw 0x003F", ".db 0x42,0x03", ".dw 0x0023", ".db 0x02", ".dw _Melodie_titre"}));
    // Row 2 plays only the noise: its sound opens the row, in six bits.
    EXPECT_EQ(Section(m, "_Melodie_niveau"),
              (Texts{".dw 0x0023", ".db 0x42,0x04", ".dw 0x0015", ".db 0x44,0x05", ".dw _Melodie_niveau"}));
    for (const char* line : {"#define SND_AREAS 7", "#define SONG_titre 1", "#define SONG_niveau 2", "#define SOUND_tir 6",
                             "#define SOUND_boum 7", "extern const unsigned char Melodie_titre[];",
                             "extern const unsigned char Melodie_niveau[];", "#ifndef SOUNDS_H"})
        EXPECT_NE(std::find(made.header.begin(), made.header.end(), line), made.header.end()) << line;
    EXPECT_EQ(made.sounds[5].owner, "tir");
    EXPECT_EQ(made.sounds[5].bytes, 9u);
}

TEST(Bank, EachSongsTableEndsAsItsSongSays)
{
    Bank bank = TwoSongsTwoEffects();
    bank.songs[0].doc.ending = MelodyEnding::loopAt(1);
    bank.songs[1].doc.ending = MelodyEnding::stop();
    const Texts& m = GenerateBank(bank, "SOUNDS_H").module;
    EXPECT_EQ(Assemble(JoinLines(m), "bank_endings"), 0);
    const auto from = [&](const char* label, std::size_t lines) {
        const auto at = std::find(m.begin(), m.end(), label);
        return at == m.end() ? Texts{} : Texts(at, at + static_cast<long>(std::min<std::size_t>(lines, m.end() - at)));
    };
    EXPECT_EQ(from("_Melodie_titre:", 7), (Texts{"_Melodie_titre:", ".dw 0x003F", ".db 0x42,0x03", "_Melodie_titre_boucle:",
                                                 ".dw 0x0023", ".db 0x02", ".dw _Melodie_titre_boucle"}));
    EXPECT_EQ(from("_Melodie_niveau:", 7), (Texts{"_Melodie_niveau:", ".dw 0x0023", ".db 0x42,0x04", ".dw 0x0015",
                                                  ".db 0x44,0x05", "_Melodie_niveau_fin:", ".dw _Melodie_niveau_fin"}));
}

TEST(Bank, RamBaseAndAreas)
{
    Bank bank = TwoSongsTwoEffects();
    bank.ramBase = 0x7100;
    const BankModule made = GenerateBank(bank, "S");
    EXPECT_EQ(Section(made.module, "_snd_table")[6], ".dw #boum_fx,0x7100+60");
    EXPECT_EQ(made.module[1], "; 7 zones de son de 10 octets et l'octet de fin : 71 octets de RAM, de 0x7100 à 0x7146");
    // A song that plays only voice 2 needs vide's area and one more; its effect comes after.
    Bank small;
    small.songs.push_back({"a", {}});
    small.songs[0].doc.patterns[5].assign({"O4:NO:DO  -0", "*", "*", "*", "-"});
    small.songs[0].doc.melody[1].assign({"V2P1"});
    small.effects.emplace_back("b", 2, std::vector<std::string>{"O4:DC:DO  -0", "-"});
    EXPECT_EQ(Section(GenerateBank(small, "S").module, "_snd_table"),
              (Texts{".dw #vide,0x702b", ".dw #a_V2P1,0x702b+10", ".dw #b_fx,0x702b+20"}));
}

TEST(Bank, SoundNumbersPastFifteenAndTheBiosLimit)
{
    // Effects of one note each: sound 1 is vide, the effects 2 on, every one on its own area.
    auto bankOf = [](int effects, unsigned base) {
        Bank bank;
        bank.ramBase = base;
        bank.songs.push_back({"s", {}});
        bank.songs[0].doc.patterns[0].assign({"O4:NO:DO  -0", "-"});
        bank.songs[0].doc.patterns[5].assign({"O4:NO:RE  -0", "-"});
        bank.songs[0].doc.melody[0].assign({"V1P1"});
        bank.songs[0].doc.melody[1].assign({"V2P1"});
        for (int e = 0; e < effects; ++e) {
            const std::string volume(1, "0123456789ABCDEF"[e % 16]);
            bank.effects.emplace_back(
                "e" + std::to_string(e), e % 4,
                Texts{e % 4 == kNoiseVoice ? "B0:DC:BLAN-" + volume : "O" + std::to_string(1 + e % 7) + ":DC:DO  -" + volume, "-"});
        }
        return bank;
    };
    // Ten songs of two sounds: the last one's row names sounds 20 and 21, in six bits.
    Bank songs;
    for (int k = 0; k < 10; ++k) {
        Bank one = bankOf(0, 0x702b);
        one.songs[0].name = "s" + std::to_string(k);
        const std::string volume(1, "0123456789"[k]);
        one.songs[0].doc.patterns[0].assign({"O4:NO:DO  -" + volume, "-"});
        one.songs[0].doc.patterns[5].assign({"O4:NO:RE  -" + volume, "-"});
        songs.songs.push_back(one.songs[0]);
    }
    const BankModule ten = GenerateBank(songs, "S");
    EXPECT_EQ(Section(ten.module, "_Melodie_s9"), (Texts{".dw 0x000E", ".db 0x54,0x15", ".dw _Melodie_s9"}));
    EXPECT_EQ(Section(ten.module, "_Melodie_s1"), (Texts{".dw 0x000E", ".db 0x44,0x05", ".dw _Melodie_s1"}));

    const BankModule most = GenerateBank(bankOf(58, 0x7000), "S"); // 1 + 2 + 58 = 61 sounds
    EXPECT_EQ(most.sounds.size(), 61u);
    EXPECT_EQ(Assemble(JoinLines(most.module), "most"), 0);
    try {
        GenerateBank(bankOf(59, 0x7000), "S");
        FAIL() << "62 sounds";
    } catch (const BankError& error) {
        EXPECT_STREQ(error.what(), "La banque compte plus de 61 sons, le plus que le BIOS sache jouer (la table s'arrête à « e58 »)");
    }
    // 61 areas from 0x702b end past the 1 KiB of RAM.
    EXPECT_THROW(GenerateBank(bankOf(58, 0x7200), "S"), BankError);
}

TEST(Bank, RefusedBanks)
{
    struct Case {
        const char* name;
        std::function<void(Bank&)> change;
        const char* message;
    } cases[] = {
        {"empty", [](Bank& b) { b = Bank{}; }, "La banque ne contient ni chanson ni effet"},
        {"name", [](Bank& b) { b.effects[0].name = "2x"; },
         "« 2x » ne peut pas nommer un son : une lettre, puis des lettres, des chiffres ou « _ », 40 caractères au plus"},
        {"underscore first", [](Bank& b) { b.songs[0].name = "_a"; }, nullptr},
        {"not ASCII", [](Bank& b) { b.songs[0].name = "t\xC3\xA9"; }, nullptr},
        {"twice", [](Bank& b) { b.effects[1].name = "titre"; }, "Le nom « titre » est donné à deux sons de la banque"},
        {"a loop label", [](Bank& b) { b.songs[1].name = "titre_fin"; },
         "Les chansons « titre » et « titre_fin » donneraient deux fois l'étiquette _Melodie_titre_fin"},
        {"no lines", [](Bank& b) { b.effects[0].lines.clear(); }, "L'effet « tir » n'a aucune ligne"},
        {"RAM", [](Bank& b) { b.ramBase = 0x6fff; },
         "L'adresse de RAM 0x6fff n'est pas dans la RAM de la console (0x7000 à 0x73ff)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bank bank = TwoSongsTwoEffects();
        c.change(bank);
        try {
            GenerateBank(bank, "S");
            ADD_FAILURE() << "accepted";
        } catch (const BankError& error) {
            if (c.message) {
                EXPECT_STREQ(error.what(), c.message);
            }
        }
    }
    EXPECT_TRUE(IsSoundName("a_1"));
    EXPECT_FALSE(IsSoundName(std::string(41, 'a')));
    EXPECT_EQ(HeaderGuard("out/sounds.h"), "SOUNDS_H");
    EXPECT_EQ(HeaderGuard("1.h"), "SOUNDS_1_H");
}

TEST(MisreadRows, RowsCountingAVoiceWithoutASoundByte)
{
    // Without the exact tempo the table counts every voice that is not "-": a row that counts two
    // voices or more, one of them without a sound byte ("V3P5", a name that is no slot), is
    // misread; a voice alone without one reads as sound 0, which the routine passes over.
    struct Case {
        const char* name;
        std::array<Texts, kVoices> melody;
        bool exact;
        std::string warning;
    };
    const std::string right = " ; « Tempo précis » l'écrit juste";
    const Case cases[] = {
        {"V3P5 after another voice", {Texts{"V1P1"}, Texts{"-"}, Texts{"V3P5"}}, false,
         "Sur la console, la ligne 1 de la mélodie est mal lue (« V3P5 » de la voix 3 n'y a pas de numéro de son)" + right},
        {"a first voice naming no slot", {Texts{"-", "xx"}, Texts{"-", "V2P1"}, Texts{"-", "-"}}, false,
         "Sur la console, la ligne 2 de la mélodie est mal lue (« xx » de la voix 1 n'est pas une de ses patterns)" + right},
        {"another voice's slot", {Texts{"V2P1"}, Texts{"V2P1"}, Texts{}}, false,
         "Sur la console, la ligne 1 de la mélodie est mal lue (« V2P1 » de la voix 1 n'est pas une de ses patterns)" + right},
        {"several rows, the first named", {Texts{"V1P1", "V1P1", "V1P1"}, Texts{"-", "zz\x01", "-"}, Texts{"V3P5", "-", "V3P5"}}, false,
         "Sur la console, 3 lignes de la mélodie sont mal lues, la première la ligne 1 (« V3P5 » de la voix 3 n'y a "
         "pas de numéro de son) ; « Tempo précis » les écrit justes"},
        {"V3P5 alone", {Texts{"-"}, Texts{"-"}, Texts{"V3P5"}}, false, ""},
        {"a name alone", {Texts{"xx"}, Texts{}, Texts{}}, false, ""},
        {"slots only", {Texts{"V1P1"}, Texts{"V2P1"}, Texts{"V3P4"}}, false, ""},
        {"the exact tempo writes them right", {Texts{"V1P1"}, Texts{"xx"}, Texts{"V3P5"}}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        for (int slot = 0; slot < kSlots; ++slot)
            doc.patterns[static_cast<std::size_t>(slot)].assign(Notes(1, "NO"));
        for (int v = 0; v < kVoices; ++v)
            doc.melody[static_cast<std::size_t>(v)].assign(c.melody[static_cast<std::size_t>(v)]);
        doc.tempo.exact = c.exact;
        EXPECT_EQ(MisreadRowsWarning(doc), c.warning);
    }
}

TEST(MisreadRows, AreTheRowsWhoseBytesTheRoutineReadsOtherwise)
{
    // The module's _Melodie read as the console routine reads it (a length, the count in bits 7-6
    // of the first byte and the first sound in bits 5-0, a byte for each further sound), against
    // the sounds the rows mean: the first row read otherwise is the first row told misread.
    std::mt19937 random(40);
    const char* const names[] = {"-", "-", "xx", "V1P1", "V1P5", "V2P2", "V2P5", "V3P1", "V3P4", "V3P5"};
    int misread = 0;
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(trial);
        Document doc;
        for (int slot = 0; slot < kSlots; ++slot)
            doc.patterns[static_cast<std::size_t>(slot)].assign(Notes(1 + static_cast<int>(random() % 3), "CR"));
        for (int v = 0; v < kVoices; ++v)
            for (int r = static_cast<int>(random() % 6); r > 0; --r)
                doc.melody[static_cast<std::size_t>(v)].append(names[random() % 10]);
        const MelodyRows rows(doc);
        const long stepFrames = StepFrames(doc.tempo);
        Texts module;
        GenerateModule(doc, module);
        const ModuleImage image = AssembleModule(module, 0x8000);
        // Where each row of the table starts, as written: after its length and its bytes.
        std::vector<std::size_t> written;
        for (auto line = std::find(module.begin(), module.end(), "_Melodie:") + 1; line + 1 < module.end(); line += 2)
            written.push_back((written.empty() ? image.labels.at("_Melodie") - image.origin : written.back()) + 2 +
                              static_cast<std::size_t>(std::count(line[1].begin(), line[1].end(), ',') + 1));
        const auto byte = [&](std::size_t at) { return at < image.bytes.size() ? image.bytes[at] : 0xFF; };
        std::size_t at = image.labels.at("_Melodie") - image.origin;
        int firstOtherwise = -1;
        std::size_t tableRow = 0;
        for (int row = 0; row < rows.count() && firstOtherwise < 0; ++row) {
            std::vector<int> meant;
            for (int v = 0; v < kVoices; ++v)
                if (rows.counts(row, v) && rows.sound(row, v) >= 0)
                    meant.push_back(rows.sound(row, v) + 2);
            if (meant.empty() && !rows.counts(row, 0) && !rows.counts(row, 1) && !rows.counts(row, 2))
                continue; // a row without a voice is left out of the table
            const long frames = byte(at) | byte(at + 1) << 8;
            const int first = byte(at + 2), count = (first >> 6) + 1;
            std::vector<int> read;
            if ((first & 0x3F) != 0)
                read.push_back(first & 0x3F);
            for (int i = 1; i < count; ++i)
                read.push_back(byte(at + 2 + static_cast<std::size_t>(i)));
            at += 2 + static_cast<std::size_t>(count);
            if (read != meant || frames != rows.frames(row, stepFrames) || at != written[tableRow++])
                firstOtherwise = row;
        }
        const std::vector<MisreadRow> told = MisreadMelodyRows(doc);
        EXPECT_EQ(told.empty() ? -1 : told.front().row, firstOtherwise);
        misread += firstOtherwise >= 0;
    }
    EXPECT_GT(misread, 40); // the draw makes both kinds of tune
    EXPECT_LT(misread, 360);
}
