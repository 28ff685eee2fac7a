// The model of the console's BIOS sound routines, fact by documented fact, and what it makes of
// the editor's modules: with the exact tempo, the console plays what the editor plays, frame for
// frame.
#include "codegen/bank.h"
#include "codegen/module.h"
#include "codegen/sound_data.h"
#include "model/instrument.h"
#include "model/noise_line.h"
#include "model/note_line.h"
#include "model/note_range.h"
#include "model/tone_table.h"
#include "chip/sn76489.h"
#include "render/console_render.h"
#include "codegen/module_image.h"
#include "test_support.h"
#include "vgm/vgm_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <sstream>

using namespace sonorak;
using namespace sonorak::os7;
using Texts = std::vector<std::string>;

namespace {

// Two upper-case digits a byte, one blank between bytes. The cast to int matters, as a stream
// would write a std::uint8_t as a character.
std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    std::ostringstream out;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out << (i ? " " : "") << std::uppercase << std::hex << (bytes[i] < 16 ? "0" : "") << int(bytes[i]);
    return out.str();
}

// What PLAY_SONGS sends at each of `frames` frames after the songs are started.
std::vector<std::string> Frames(const Texts& module, int areas, std::vector<int> songs, int frames)
{
    // The songs are started before the first frame, in the order given; a song number counts from
    // 1 in the module's table.
    Console console(module, areas);
    for (const int song : songs)
        console.playIt(song);
    std::vector<std::string> sent;
    for (int f = 0; f < frames; ++f) {
        std::vector<std::uint8_t> bytes;
        console.frame(bytes);
        sent.push_back(Hex(bytes));
    }
    return sent;
}

// A module, the songs to start in it, and the bytes expected at each frame from the first on.
struct Fact {
    const char* name;
    Texts module;
    std::vector<int> songs;
    std::vector<std::string> frames; // "N x BYTES" repeats a frame N times
};

// "3 x 90 8F" becomes three entries of "90 8F"; a text without " x " stands for one frame.
std::vector<std::string> Expand(const std::vector<std::string>& frames)
{
    std::vector<std::string> out;
    for (const std::string& f : frames) {
        const auto x = f.find(" x ");
        const int n = x == std::string::npos ? 1 : std::stoi(f.substr(0, x));
        out.insert(out.end(), static_cast<std::size_t>(n), x == std::string::npos ? f : f.substr(x + 3));
    }
    return out;
}

// The module's song table: each entry gives a song's label and the address of the area it plays
// in.
Texts Table(std::initializer_list<const char*> entries)
{
    Texts lines{"_snd_table:"};
    for (const char* e : entries)
        lines.push_back(std::string(".dw ") + e);
    return lines;
}

Texts Join(Texts a, const Texts& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Attenuation 15, which is silence, for the three tones and the noise.
const char* const kOff = "9F BF DF FF";

} // namespace

TEST(Os7Sound, DocumentedFacts)
{
    const Texts oneArea = Table({"#s1,0x702b"});
    // A period is split over two bytes: 0x07F is sent as 8F (low four bits) and 07 (the rest),
    // after the attenuation byte 90. In the frequency sweep, 0x100 plays 1 frame, then 0x110 and
    // 0x120 play 2 each: 1 + (3 - 1) x 2 = 5 frames and two moves. In the first attenuation sweep
    // the values are 4, 6 and 8, and the 8 is held until the sixth frame.
    const Fact facts[] = {
        {"a plain note of 3 frames is sent 3 times, then the end byte silences its channel",
         Join({"s1:", ".db 0x40,0x7F,0x00,0x03", ".db 0x50"}, oneArea), {1},
         {"3 x 90 8F 07 BF DF FF", kOff, kOff}},
        {"duration 0 lasts 256 frames",
         Join({"s1:", ".db 0x80,0x7F,0x50,0x00", ".db 0x90"}, oneArea), {1},
         {"256 x 9F B5 AF 07 DF FF", kOff}},
        {"a rest sends attenuation 15, keeps the period's low byte and clears its high bits",
         Join({"s1:", ".db 0xC0,0x7F,0x21,0x02", ".db 0xE3", ".db 0xD0"}, oneArea), {1},
         {"2 x 9F BF D2 CF 17 FF", "3 x 9F BF DF CF 07 FF", kOff}},
        {"end and repeat restart the list with no silent frame",
         Join({"s1:", ".db 0x40,0x7F,0x00,0x01", ".db 0x40,0x0E,0x30,0x01", ".db 0x58"}, oneArea), {1},
         {"90 8F 07 BF DF FF", "93 8E 00 BF DF FF", "90 8F 07 BF DF FF", "93 8E 00 BF DF FF"}},
        {"noise: the control is sent only when it changes; type 2 is five bytes",
         Join({"s1:", ".db 0x00,0x00,0x25,0x01", ".db 0x02,0x25,0x03,0x12,0x22", ".db 0x10"}, oneArea), {1},
         {"9F BF DF F2 E5", "2 x 9F BF DF F2", "9F BF DF F3", kOff}},
        {"the last active area in memory order wins its channel; the other counts on unheard",
         Join({"a:", ".db 0x40,0x7F,0x00,0x04", ".db 0x40,0x0E,0x00,0x04", ".db 0x50", "b:",
               ".db 0x40,0x6A,0x00,0x02", ".db 0x50"},
              Table({"#a,0x702b", "#b,0x702b+10"})),
         {1, 2},
         {"2 x 90 8A 06 BF DF FF", "2 x 90 8F 07 BF DF FF", "4 x 90 8E 00 BF DF FF", kOff}},
        {"PLAY_IT of a song still playing is ignored",
         Join({"s1:", ".db 0x40,0x7F,0x00,0x02", ".db 0x40,0x0E,0x00,0x02", ".db 0x50"}, oneArea), {1, 1},
         {"2 x 90 8F 07 BF DF FF", "2 x 90 8E 00 BF DF FF", kOff}},
        {"a frequency sweep lasts FPSV + (NLEN - 1) x FPS frames and moves the period NLEN - 1 times",
         Join({"s1:", ".db 0x41,0x00,0x01,0x03,0x21,0x10", ".db 0x50"}, oneArea), {1},
         {"90 80 10 BF DF FF", "2 x 90 80 11 BF DF FF", "2 x 90 80 12 BF DF FF", kOff}},
        {"a period swept below 0 borrows from the attenuation: the data byte becomes a latch byte",
         Join({"s1:", ".db 0x41,0x10,0x00,0x03,0x11,0xF0", ".db 0x50"}, oneArea), {1},
         {"90 80 01 BF DF FF", "90 80 00 BF DF FF", "9F 80 BF BF DF FF", kOff}},
        {"an attenuation sweep changes ALEN - 1 times, then holds until the note ends",
         Join({"s1:", ".db 0x42,0x7F,0x40,0x06,0x23,0x11", ".db 0x50"}, oneArea), {1},
         {"94 8F 07 BF DF FF", "96 8F 07 BF DF FF", "4 x 98 8F 07 BF DF FF", kOff}},
        {"the attenuation wraps with no clamp: 15 + 1 is 0, the loudest",
         Join({"s1:", ".db 0x42,0x7F,0xF0,0x03,0x12,0x11", ".db 0x50"}, oneArea), {1},
         {"9F 8F 07 BF DF FF", "2 x 90 8F 07 BF DF FF", kOff}},
    };
    for (const Fact& fact : facts) {
        SCOPED_TRACE(fact.name);
        // The expected list also sets how many frames are run, so a fact has to include the silent
        // frames it wants checked.
        const std::vector<std::string> expected = Expand(fact.frames);
        EXPECT_EQ(Frames(fact.module, 2, fact.songs, static_cast<int>(expected.size())), expected);
    }
}

TEST(Os7Sound, SoundInitSendsTheOffBytesAndMarksTheAreas)
{
    // No song is started, so the areas hold no note and playing() is false even though the table
    // has an entry.
    const Console console(Join({"s1:", ".db 0x50"}, Table({"#s1,0x702b"})), 4);
    EXPECT_EQ(Hex(console.initBytes()), kOff);
    EXPECT_FALSE(console.playing());
}

namespace {

// A slot or voice list the chip can play (octaves 2 to 7), or the noise's: notes, rests and
// separators of every length, sometimes with an instrument, sometimes stretched by more
// continuation lines, sometimes opened by continuation lines, sometimes with a "-" inside,
// usually closed by "-".
Texts PlayableVoice(std::mt19937& random, bool noise = false)
{
    Texts lines;
    // Continuation lines before a first note have nothing to continue; both renderers must treat
    // them alike.
    if (random() % 6 == 0)
        lines.insert(lines.end(), 1 + random() % 3, "*");
    for (int notes = static_cast<int>(random() % 12); notes > 0; --notes) {
        // Entries 1 to 12 are notes, 13 the rest and 14 the separator. A noise voice replaces the
        // notes by noise lines but keeps the other two.
        const int entry = 1 + static_cast<int>(random() % 14), duration = static_cast<int>(random() % 4);
        const int volume = static_cast<int>(random() % 16);
        // Octaves start at 2 because all of octave 0 and part of octave 1 have periods the chip
        // cannot hold.
        std::string note = noise && entry <= 12
                               ? BuildNoiseLine(random() % 2 == 0, static_cast<int>(random() % 4), duration, volume)
                               : BuildNoteLine(entry, 2 + static_cast<int>(random() % 6), duration, volume);
        // The test for # leaves out the sharps as well as the rest and the separator, whose names
        // contain it too.
        if (random() % 3 == 0 && note.find('#') == std::string::npos)
            note = WithInstrument(note, kInstruments[random() % kInstrumentCount]);
        lines.push_back(note);
        // A note takes up lines according to its duration, such as NO followed by three "*" and CR
        // by one; what the next condition adds comes on top of these.
        lines.insert(lines.end(), ContinuationCount(ParseDuration(note)), "*");
        if (random() % 8 == 0)
            lines.insert(lines.end(), random() % 40, "*");
        if (random() % 12 == 0)
            lines.emplace_back("-");
    }
    // About one list in five is left open, so running off the end is tried as well.
    if (random() % 5 != 0)
        lines.emplace_back("-");
    return lines;
}

Document PlayableDocument(std::mt19937& random, const Tempo& tempo)
{
    Document doc;
    for (int v = 0; v < kVoiceLists; ++v)
        doc.voiceList(v).assign(PlayableVoice(random, v == kNoiseVoice));
    // About a quarter of the slots stay empty, and rows may still name them. Slots from kSlots on
    // hold noise.
    for (int slot = 0; slot < kAllSlots; ++slot)
        if (random() % 4 != 0)
            doc.slotList(slot).assign(PlayableVoice(random, slot >= kSlots));
    for (int v = 0; v < kVoiceLists; ++v)
        for (int r = static_cast<int>(random() % 8); r > 0; --r) {
            // Mixes a "-" and a text that names no slot among the rows. The others name one of the
            // first five slots of the voice's own block, few enough for a slot to come up again.
            // The lists may differ in length from voice to voice.
            const unsigned pick = random() % 8;
            doc.melodyList(v).append(pick == 0 ? "-" : pick == 1 ? "xx" : SlotName(v * kSlotsPerVoice + static_cast<int>(random() % 5)));
        }
    doc.tempo = tempo;
    return doc;
}

using test::FrameStates;
using test::SoundsLike;

// The frame where two renderings first sound different, or -1; a differing length counts
// from the shorter one's end.
long FirstDifference(const std::vector<chip::Registers>& x, const std::vector<chip::Registers>& y);
long FirstDifference(const Bytes& a, const Bytes& b)
{
    return FirstDifference(FrameStates(a), FrameStates(b));
}

// What the chip holds after each of `frames` frames of a console; `events[f]` runs just before
// frame f's NMI, so a sound it starts is heard from frame f.
using Event = std::function<void(Console&)>;
std::vector<chip::Registers> Played(Console& console, int frames, const std::map<int, Event>& events = {})
{
    chip::Registers registers;
    for (const std::uint8_t byte : console.initBytes())
        registers.write(byte);
    std::vector<chip::Registers> states;
    std::vector<std::uint8_t> sent;
    for (int f = 0; f < frames; ++f) {
        if (const auto event = events.find(f); event != events.end())
            event->second(console);
        sent.clear();
        console.frame(sent);
        for (const std::uint8_t byte : sent)
            registers.write(byte);
        states.push_back(registers);
    }
    return states;
}

// The melody started just before the first frame, after the power-up's writes.
const std::map<int, Event> kStartTheMelody{{0, [](Console& console) { console.startMelody(); }}};

// The frame states of a VGM file played as a player plays it: to the end, then `passes` - 1
// times more from the header's loop point (none when the file has no loop).
std::vector<chip::Registers> LoopedFrameStates(const Bytes& vgm, int passes)
{
    std::vector<chip::Registers> frames;
    chip::Registers registers;
    const std::uint32_t loop = VgmRead32(vgm.data() + kVgmLoopOffsetField);
    for (int pass = 0; pass < (loop ? passes : 1); ++pass) {
        const std::size_t from = pass == 0 ? kVgmHeaderSize : kVgmLoopOffsetField + loop;
        for (VgmWalk walk(vgm.data(), vgm.size(), from); !walk.done(); walk.next()) {
            if (walk.isWrite())
                registers.write(walk.written());
            else if (walk.command()[0] == kVgmWaitNtsc || walk.command()[0] == kVgmWaitPal)
                frames.push_back(registers);
        }
    }
    return frames;
}

// The first frame where two runs of frame states sound different, or -1; a differing length
// counts from the shorter one's end.
long FirstDifference(const std::vector<chip::Registers>& x, const std::vector<chip::Registers>& y)
{
    for (std::size_t f = 0; f < std::min(x.size(), y.size()); ++f)
        if (!SoundsLike(x[f], y[f]))
            return static_cast<long>(f);
    return x.size() == y.size() ? -1 : static_cast<long>(std::min(x.size(), y.size()));
}

// Melody rows of `doc` as lists of the three tone voices and the noise, row `row`.
void AppendRow(Document& to, const Document& from, int row)
{
    for (int v = 0; v < kVoiceLists; ++v) {
        const LineList& list = from.melodyList(v);
        to.melodyList(v).append(row < list.count() ? list.at(row) : std::string(kEmptyLine));
    }
}

} // namespace

TEST(Console, WithTheExactTempoPlaysWhatTheEditorPlaysFrameForFrame)
{
    // One generator serves the whole sweep, so each tempo and rate gets a different song while a
    // run with the same build repeats exactly.
    std::mt19937 random(21);
    for (const bool pal : {false, true}) {
        for (long bpm = 31; bpm <= 600; ++bpm) {
            SCOPED_TRACE((pal ? "PAL " : "") + std::to_string(bpm) + " BPM");
            // The third field asks for the exact tempo, on which the equality of the two
            // renderings depends.
            Document doc = PlayableDocument(random, Tempo{bpm, pal, true});
            MemorySink console, editor;
            RenderConsoleMelody(doc, console);
            RenderMelody(doc, editor);
            // ASSERT leaves at the first tempo that differs, and the value reported is the frame
            // where the two part.
            ASSERT_EQ(FirstDifference(console.bytes, editor.bytes), -1) << "melody";
            MemorySink consolePattern, editorPattern;
            RenderConsolePattern(doc, consolePattern);
            RenderPattern(doc, editorPattern);
            ASSERT_EQ(FirstDifference(consolePattern.bytes, editorPattern.bytes), -1) << "pattern";
        }
    }
}

TEST(Console, SixteenBeatsLastSixteenBeatsToTheFrame)
{
    for (const bool pal : {false, true}) {
        for (long bpm = 31; bpm <= 600; ++bpm) {
            SCOPED_TRACE((pal ? "PAL " : "") + std::to_string(bpm) + " BPM");
            Document doc;
            Texts beats;
            // Each beat is a NO and its three continuation lines, 64 lines in all.
            for (int beat = 0; beat < 16; ++beat)
                beats.insert(beats.end(), {"O4:NO:LA  -0", "*", "*", "*"});
            doc.voices[0].assign(beats);
            doc.tempo = Tempo{bpm, pal, true};
            MemorySink vgm;
            RenderConsolePattern(doc, vgm);
            const double seconds = static_cast<double>(FrameStates(vgm.bytes).size()) / (pal ? 50 : 60);
            // The bound is one frame over the whole length, so rounding must not build up from
            // note to note. At 120 BPM, 16 beats last 8 seconds, or 480 frames at 60 Hz. Counting
            // 31 BPM as one beat a second would give 16 seconds where about 31 are due.
            EXPECT_NEAR(seconds, 16 * 60.0 / static_cast<double>(bpm), 1.0 / (pal ? 50 : 60));
        }
    }
}

TEST(ConsoleRoutine, CompilesAndLinksWithAGeneratedModule)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    const std::string console = SONORAK_CONSOLE_DIR;
    std::mt19937 random(5);
    Document doc = PlayableDocument(random, Tempo{120, false, true});
    TextLines module;
    GenerateModule(doc, module);
    test::WriteFile(dir + "/module.s", JoinLines(module));
    const std::vector<std::vector<std::string>> steps = {
        {"sdcc", "-mz80", "-c", "-I" + console, "-o", dir + "/sonorak_melody.rel", console + "/sonorak_melody.c"},
        {"sdcc", "-mz80", "-c", "-I" + console, "-o", dir + "/main.rel", console + "/example/main.c"},
        {"sdasz80", "-o", dir + "/crt0.rel", console + "/example/crt0.s"},
        {"sdasz80", "-o", dir + "/module.rel", dir + "/module.s"},
        {"sdcc", "-mz80", "--no-std-crt0", "--code-loc", "0x8030", "--data-loc", "0x7060", "-o", dir + "/game.ihx",
         dir + "/crt0.rel", dir + "/main.rel", dir + "/sonorak_melody.rel", dir + "/module.rel"},
        // The image of the 32 KiB from 0x8000: makebin's buffer holds the whole address space.
        {"makebin", "-s", "65536", "-o", "32768", dir + "/game.ihx", dir + "/game.rom"},
    };
    for (const auto& step : steps)
        ASSERT_EQ(test::Run(step, dir + "/log"), 0) << step.back() << "\n" << test::ReadFile(dir + "/log");
    const std::string map = test::ReadFile(dir + "/game.map");
    for (const char* symbol : {"_melody_nmi", "_melody_start", "_Melodie", "_snd_table", "_nmi"})
        EXPECT_NE(map.find(symbol), std::string::npos) << symbol;
    const std::string rom = test::ReadFile(dir + "/game.rom");
    ASSERT_EQ(rom.size(), 32768u);
    EXPECT_EQ(rom.substr(0, 2), "\x55\xAA");
    // The BIOS jumps to 0x8021 on the NMI: a "jp" must stand there, after RST 38h's three bytes.
    EXPECT_EQ(static_cast<unsigned char>(rom[0x1E]), 0xEDu); // reti
    EXPECT_EQ(static_cast<unsigned char>(rom[0x21]), 0xC3u); // jp nmi
    // The console preview holds the module where this cartridge does: its tables at the very
    // addresses the linker gave them ("     0000826D  _snd_table  sounds").
    const ModuleImage image = AssembleModule(module, kModuleOrigin);
    for (const char* symbol : {"_snd_table", "_Melodie"}) {
        SCOPED_TRACE(symbol);
        const std::size_t at = map.find(std::string("  ") + symbol + " ");
        ASSERT_NE(at, std::string::npos);
        const std::size_t start = map.rfind("0000", at);
        ASSERT_NE(start, std::string::npos);
        EXPECT_EQ(std::stoul(map.substr(start, 8), nullptr, 16), image.labels.at(symbol))
            << "kModuleOrigin is where the example cartridge links the module: see the map";
    }
    // And the cartridge's bytes are the preview's: the module, then unprogrammed 0xFF to the end.
    const std::size_t at = kModuleOrigin - kCartridge;
    EXPECT_EQ(rom.substr(at, image.bytes.size()), std::string(image.bytes.begin(), image.bytes.end()));
    EXPECT_EQ(rom.substr(at + image.bytes.size()), std::string(rom.size() - at - image.bytes.size(), '\xFF'));
}

TEST(Console, ReadsUnprogrammedRomPastTheModule)
{
    // A list without its end byte at the very end of the module runs on into what the cartridge
    // holds after it: 0xFF, which the BIOS reads as rests of 31 frames on tone 3 (a zero would
    // be a loud noise note). The table first, so nothing of the module follows the note.
    const Texts module = Join(Table({"#s1,0x702b"}), {"s1:", ".db 0x40,0x7F,0x00,0x02"});
    EXPECT_EQ(Frames(module, 1, {1}, 2 + 62), Expand({"2 x 90 8F 07 BF DF FF", "62 x 9F BF DF CF 07 FF"}));
}

TEST(ConsoleRoutine, PlaysTheIntroOnceThenLoopsOrEnds)
{
    // Five rows on voice 1, each a slot of one held note of its own pitch (V1P1 .. V1P5, 4 lines,
    // 30 frames at 120 BPM, exact tempo): which pitch sounds at the start of each row tells the
    // rows the routine plays.
    const char* const notes[] = {"DO  ", "RE  ", "MI  ", "FA  ", "SOL "};
    Document doc;
    doc.tempo = Tempo{120, false, true};
    for (int p = 0; p < 5; ++p) {
        doc.patterns[p].assign({std::string("O4:NO:") + notes[p] + "-0", "*", "*", "*", "-"});
        doc.melody[0].append(SlotName(p));
    }
    constexpr int kRow = 30;
    struct Case {
        const char* what;
        MelodyEnding ending;
        std::vector<int> rows; // the slot heard at each row start, -1 silence
    };
    const Case cases[] = {
        {"no mark: every row again", MelodyEnding(), {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0}},
        {"an intro of two rows, a loop of three", MelodyEnding::loopAt(2), {0, 1, 2, 3, 4, 2, 3, 4, 2, 3, 4}},
        {"a loop of the last row", MelodyEnding::loopAt(4), {0, 1, 2, 3, 4, 4, 4, 4, 4, 4, 4}},
        {"a tune that ends", MelodyEnding::stop(), {0, 1, 2, 3, 4, -1, -1, -1, -1, -1, -1}},
        {"a loop past the last row ends too", MelodyEnding::loopAt(9), {0, 1, 2, 3, 4, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.ending = c.ending;
        TextLines module;
        WriteModule(doc, module);
        Console console(module, kSongAreas);
        console.startMelody();
        chip::Registers chip;
        std::vector<int> heard;
        std::vector<bool> playing;
        for (int frame = 0; frame < kRow * static_cast<int>(c.rows.size()); ++frame) {
            std::vector<std::uint8_t> sent;
            console.frame(sent);
            for (const std::uint8_t byte : sent)
                chip.write(byte);
            if (frame % kRow == 1) { // the row's first note has been sent
                int slot = -1;
                for (int p = 0; p < 5; ++p)
                    if (chip.attenuation(0) == 0 && chip.period(0) == TonePeriod(ParseNoteName(doc.patterns[p].at(0)), 4))
                        slot = p;
                heard.push_back(slot);
                playing.push_back(console.melodyPlaying());
            }
        }
        EXPECT_EQ(heard, c.rows);
        // melody_playing() turns false with the end of the last row, and only for a tune that ends.
        for (std::size_t row = 0; row < c.rows.size(); ++row)
            EXPECT_EQ(playing[row], c.rows[row] >= 0) << row;
    }
}

TEST(Console, TheIntroOnceAndTheLoopThreeTimesAsTheMelodyVgmLoops)
{
    // Songs of an intro of two rows and a loop of three: the console's routine played for the
    // intro and three passes of the loop, against the melody VGM played on from its header's loop
    // point, frame for frame (the exact tempo, where the two agree); and, at every tempo, the
    // looped VGM against the VGM of the rows written out three times, without a loop.
    std::mt19937 random(36);
    for (int round = 0; round < 60; ++round) {
        const bool exact = round % 2 == 0;
        SCOPED_TRACE("round " + std::to_string(round) + (exact ? ", exact" : ""));
        Document doc = PlayableDocument(random, Tempo{90 + round * 7, round % 3 == 0, exact});
        for (int v = 0; v < kVoiceLists; ++v) {
            Texts rows;
            for (int r = 0; r < 5; ++r)
                rows.push_back(random() % 6 == 0 ? "-" : SlotName(v * kSlotsPerVoice + static_cast<int>(random() % 4)));
            doc.melodyList(v).assign(rows);
        }
        if (round % 4 == 1) {
            // Without noise or instruments: a wait block a line, as the editor writes it.
            doc.noiseMelody.clear();
            for (int slot = 0; slot < kSlots; ++slot) {
                Texts lines = doc.slotList(slot).lines().strings();
                for (std::string& line : lines)
                    line = std::string(WithoutInstrument(line));
                doc.slotList(slot).assign(lines);
            }
        }
        doc.ending = MelodyEnding::loopAt(2);
        MemorySink vgm;
        RenderMelody(doc, vgm);
        const std::vector<chip::Registers> looped = LoopedFrameStates(vgm.bytes, 3);

        Document written = doc;
        written.ending = MelodyEnding();
        for (int v = 0; v < kVoiceLists; ++v)
            written.melodyList(v).clear();
        for (const int row : {0, 1, 2, 3, 4, 2, 3, 4, 2, 3, 4})
            AppendRow(written, doc, row);
        MemorySink reference;
        RenderMelody(written, reference);
        const std::vector<chip::Registers> expected = FrameStates(reference.bytes);
        ASSERT_EQ(FirstDifference(looped, expected), -1) << looped.size() << " frames against " << expected.size();
        // The loop is the last three rows' length.
        Document loopRows = written;
        for (int v = 0; v < kVoiceLists; ++v)
            loopRows.melodyList(v).assign(Texts{std::string(written.melodyList(v).at(2)), std::string(written.melodyList(v).at(3)), std::string(written.melodyList(v).at(4))});
        MemorySink loopOnly;
        EXPECT_EQ(VgmRead32(vgm.bytes.data() + kVgmLoopSamplesField), RenderMelody(loopRows, loopOnly));

        if (!exact)
            continue;
        // The console's own rendering loops at the same row, one frame later: a row's first
        // frame still sends what the row before left, so the file holds one frame past the pass
        // (the loop row's first after the last row) and loops from the frame after. Three passes
        // of it are the console's.
        MemorySink preview;
        RenderConsoleMelody(doc, preview);
        std::vector<chip::Registers> previewed = LoopedFrameStates(preview.bytes, 3);
        ASSERT_EQ(previewed.size(), looped.size() + 1);
        previewed.pop_back();
        EXPECT_EQ(FirstDifference(previewed, looped), -1);
        TextLines module;
        WriteModule(doc, module);
        Console console(module, kSongAreas);
        const std::vector<chip::Registers> played = Played(console, static_cast<int>(looped.size()), kStartTheMelody);
        EXPECT_EQ(FirstDifference(played, looped), -1);
        EXPECT_TRUE(console.melodyPlaying());
    }
}

TEST(Console, TheConsolesLoopHearsItsNoiseAsTheFirstTime)
{
    // The intro and the loop row play one noise, the last row another: the BIOS writes the noise
    // control only when it changes, so the loop row's is written after the last row on the console
    // but not the first time; the console's rendering holds that write in its frame past the
    // pass, and plays the loop's noise as the console does.
    Document doc;
    doc.tempo = Tempo{120, false, true};
    doc.noisePatterns[0].assign({"B0:NO:BLAN-0", "*", "*", "*", "-"});
    doc.noisePatterns[1].assign({"B1:NO:PERI-0", "*", "*", "*", "-"});
    doc.noiseMelody.assign({"BP1", "BP1", "BP2"});
    doc.ending = MelodyEnding::loopAt(1);
    MemorySink preview;
    RenderConsoleMelody(doc, preview);
    const std::vector<chip::Registers> previewed = LoopedFrameStates(preview.bytes, 3);
    TextLines module;
    WriteModule(doc, module);
    Console console(module, kSongAreas);
    const std::vector<chip::Registers> played = Played(console, static_cast<int>(previewed.size()), kStartTheMelody);
    ASSERT_GT(played.size(), 3u * 30);
    EXPECT_EQ(FirstDifference(previewed, played), -1);
    // White noise at N/512 in the loop row, periodic at N/1024 in the last, and white again in the
    // loop row after it.
    const std::size_t pass = FrameStates(preview.bytes).size(); // a pass and the frame after it
    ASSERT_EQ(pass, 91u);
    EXPECT_EQ(previewed[40].noise(), 4);
    EXPECT_EQ(previewed[70].noise(), 1);
    EXPECT_EQ(previewed[pass + 10].noise(), 4);
}

TEST(Console, ATuneThatEndsFallsSilentAndStopsPlaying)
{
    std::mt19937 random(37);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Document doc = PlayableDocument(random, Tempo{120, false, true});
        doc.melody[0].assign({"V1P1", "V1P2"});
        doc.patterns[0].assign({"O4:NO:DO  -0", "*", "*", "*", "-"});
        doc.ending = MelodyEnding::stop();
        MemorySink vgm;
        const std::uint64_t samples = RenderMelody(doc, vgm);
        EXPECT_EQ(VgmRead32(vgm.bytes.data() + kVgmLoopOffsetField), 0u); // nothing to loop
        TextLines module;
        WriteModule(doc, module);
        Console console(module, kSongAreas);
        console.startMelody();
        const std::uint64_t frames = samples / kVgmNtscFrameSamples;
        chip::Registers chip;
        for (std::uint64_t f = 0; f < frames + 600; ++f) {
            std::vector<std::uint8_t> sent;
            console.frame(sent);
            for (const std::uint8_t byte : sent)
                chip.write(byte);
            // Playing through the last row, then never again; silent from the end on.
            ASSERT_EQ(console.melodyPlaying(), f + 1 < frames) << f;
            if (f >= frames) {
                for (int c = 0; c < chip::kChannels; ++c)
                    ASSERT_EQ(chip.attenuation(c), chip::kSilent) << f;
            }
        }
    }
}

TEST(Console, ARepeatedSlotStillPlayingStartsAgain)
{
    // Without the exact tempo, 8 "CR" notes (8 x 15 = 120 frames) in a row of 17 lines x 7 = 119
    // frames: the slot still plays when the next row starts it again. The BIOS would ignore that
    // PLAY_IT; the routine frees the area first, so the second row is heard from its first note.
    Document doc;
    Texts slot;
    for (int i = 0; i < 8; ++i)
        slot.insert(slot.end(), {i == 0 ? "O4:CR:DO  -0" : "O4:CR:RE  -0", "*"});
    slot.emplace_back("-");
    doc.patterns[0].assign(slot);
    doc.melody[0].assign({"V1P1", "V1P1"});
    MemorySink vgm;
    RenderConsoleMelody(doc, vgm);
    const std::vector<chip::Registers> frames = FrameStates(vgm.bytes);
    ASSERT_EQ(frames.size(), 2u * 119);
    const int doPeriod = frames[0].period(0);
    EXPECT_EQ(frames[119].period(0), doPeriod);   // the second row starts on its first note
    EXPECT_EQ(frames[119].attenuation(0), 0);
    EXPECT_NE(frames[119 + 15].period(0), doPeriod); // and goes on with the others
    EXPECT_EQ(frames[2 * 119 - 1].attenuation(0), 0);
}

TEST(Console, EveryDecayEndsSilent)
{
    // A whole note held far longer than any decay, then a loud note: for every decay, from every
    // volume, on a tone voice and on the noise, the console and the editor both bring the channel
    // down step by step, never louder, to 15 before the next note (Pizz from 4 used to hold 14).
    for (const bool exact : {false, true}) {
        for (const Instrument& instrument : kInstruments) {
            if (instrument.step <= 0)
                continue;
            for (int volume = 0; volume < 16; ++volume) {
                for (const int voice : {0, kNoiseVoice}) {
                    SCOPED_TRACE(std::string(instrument.name) + " from " + std::to_string(volume) + " on voice " +
                                 std::to_string(voice) + (exact ? ", exact" : ""));
                    const std::string first = voice == kNoiseVoice ? BuildNoiseLine(true, 1, 0, volume)
                                                                    : BuildNoteLine(1, 4, 0, volume);
                    Texts lines{WithInstrument(first, instrument)};
                    lines.insert(lines.end(), 31, "*");
                    lines.push_back(voice == kNoiseVoice ? BuildNoiseLine(false, 2, 0, 0) : BuildNoteLine(3, 4, 0, 0));
                    lines.insert(lines.end(), {"*", "-"});
                    Document doc;
                    doc.voiceList(voice).assign(lines);
                    if (voice == kNoiseVoice) // voice 1's lines time the pattern
                        doc.voices[0].assign(Texts(lines.size(), "*"));
                    doc.tempo = Tempo{31, false, exact};
                    // Where the decay is over: its silence, or its last change, which lands on 15.
                    const AttenuationSweep sweep = SweepOf(instrument, volume);
                    const std::size_t over = static_cast<std::size_t>(sweep.silentAt > 0 ? sweep.silentAt : sweep.changes * sweep.period);
                    MemorySink console, editor;
                    RenderConsolePattern(doc, console);
                    RenderPattern(doc, editor);
                    for (const Bytes* vgm : {&console.bytes, &editor.bytes}) {
                        SCOPED_TRACE(vgm == &console.bytes ? "console" : "editor");
                        const std::vector<chip::Registers> frames = FrameStates(*vgm);
                        // The two notes told apart by their period, or the noise's by its control.
                        const auto pitch = [&](const chip::Registers& state) {
                            return voice == kNoiseVoice ? state.noise() : state.period(voice);
                        };
                        std::size_t f = 0;
                        while (f < frames.size() && pitch(frames[f]) != (voice == kNoiseVoice ? 5 : 0xD6))
                            ++f;
                        ASSERT_LT(f, frames.size()) << "the note is never heard";
                        const std::size_t start = f;
                        EXPECT_EQ(frames[start].attenuation(voice), volume);
                        for (++f; f < frames.size() && pitch(frames[f]) == pitch(frames[start]); ++f)
                            ASSERT_GE(frames[f].attenuation(voice), frames[f - 1].attenuation(voice)) << "frame " << f;
                        ASSERT_LT(f, frames.size()) << "the next note is never heard";
                        // The note lasts 120 frames at least (the longest a line's code gives),
                        // as long as the longest decay.
                        ASSERT_GE(f - start, 120u);
                        ASSERT_LE(over, 120u);
                        if (start + over < f) {
                            EXPECT_EQ(frames[start + over].attenuation(voice), 15);
                        }
                        EXPECT_EQ(frames[f - 1].attenuation(voice), start + over < f ? 15 : 14);
                    }
                }
            }
        }
    }
}

TEST(Console, OctaveZerosHighNotesLatchTheRegisterTheirTipNames)
{
    // DO to SOL# of octave 0 in each tone voice, played by the BIOS: right after the note's three
    // bytes, the chip holds the stray latch's value in the register StrayLatchOf names, and the
    // note's own period register got only its low four bits.
    const char* const names[] = {"DO", "DO #", "RE", "RE #", "MI", "FA", "FA #", "SOL", "SOL#"};
    for (int voice = 0; voice < chip::kToneChannels; ++voice) {
        for (int entry = 1; entry <= 9; ++entry) {
            SCOPED_TRACE(std::string(names[entry - 1]) + " in voice " + std::to_string(voice + 1));
            Texts module{"s1:"};
            LineToSoundData(BuildNoteLine(entry, 0, 0, 0), voice + 1, Tempo{}, module);
            module.emplace_back(EndByteLine(voice + 1));
            module = Join(module, Table({"#s1,0x702b"}));
            Console console(module, 1);
            console.playIt(1);
            std::vector<std::uint8_t> sent;
            console.frame(sent);
            // Each idle voice before it sends one byte, its "off" latch.
            const std::size_t end = static_cast<std::size_t>(voice) + 3;
            ASSERT_GE(sent.size(), end);
            chip::Registers chip;
            for (std::size_t i = 0; i < end; ++i)
                chip.write(sent[i]);
            const int period = TonePeriod(names[entry - 1], 0);
            const std::optional<StrayLatch> stray = StrayLatchOf(period);
            ASSERT_TRUE(stray.has_value());
            const int got = stray->attenuation ? chip.attenuation(stray->channel) : chip.period(stray->channel) & 0x0F;
            EXPECT_EQ(got, stray->value);
            EXPECT_EQ(chip.latched(), stray->attenuation ? chip::AttenuationRegister(stray->channel)
                                                         : chip::PeriodRegister(stray->channel));
            if (stray->channel != voice || stray->attenuation) {
                EXPECT_EQ(chip.period(voice), period & 0x0F); // the high bits stayed as they were: 0
            }
        }
    }
}

namespace {


// Whether channel `c` sounds the same in both: its attenuation, and its period (noise control)
// when heard.
bool ChannelLike(const chip::Registers& a, const chip::Registers& b, int c)
{
    if (a.attenuation(c) != b.attenuation(c))
        return false;
    if (a.attenuation(c) == chip::kSilent)
        return true;
    return c == chip::kNoiseChannel ? a.noise() == b.noise() : a.period(c) == b.period(c);
}

// A melody on voice 1 and the noise whose notes change every line, for 60 lines.
Document Scale()
{
    Document doc;
    Texts tones, drums;
    const char* names[] = {"DO  ", "RE  ", "MI  ", "FA  ", "SOL ", "LA  ", "SI  "};
    for (int i = 0; i < 60; ++i) {
        tones.push_back(std::string("O4:DC:") + names[i % 7] + "-" + "0123"[i % 4]);
        drums.push_back(std::string("B") + "012"[i % 3] + ":DC:" + (i % 2 ? "BLAN" : "PERI") + "-" + "0123"[i % 4]);
    }
    tones.emplace_back("-");
    drums.emplace_back("-");
    doc.patterns[0].assign(tones);
    doc.noisePatterns[0].assign(drums);
    doc.melody[0].assign({"V1P1"});
    doc.noiseMelody.assign({"BP1"});
    doc.tempo = Tempo{120, false, true};
    return doc;
}

// The number of the sound that `owner` ("tir", "gamme V1P1") plays.
int SoundOf(const BankModule& bank, const std::string& owner)
{
    for (const BankSound& sound : bank.sounds)
        if (sound.owner == owner)
            return sound.number;
    ADD_FAILURE() << owner;
    return 0;
}

BankEffect Effect(const std::string& name, int voice, const Texts& lines)
{
    return BankEffect(name, voice, lines, Tempo{120, false, false});
}

// The scale, a shot of three notes on voice 1 and an explosion of two on the noise.
Bank ScaleShotAndExplosion()
{
    Bank bank;
    bank.songs.push_back({"gamme", Scale()});
    bank.effects = {Effect("tir", 0, {"O5:DC:DO  -0", "O5:DC:MI  -2", "O6:DC:SOL -4", "-"}),
                    Effect("boum", kNoiseVoice, {"B0:DC:BLAN-0", "B2:DC:PERI-1", "-"})};
    return bank;
}

} // namespace

TEST(Bank, EverySongSoundsAsItsOwnModuleFrameForFrame)
{
    std::mt19937 random(35);
    for (int round = 0; round < 20; ++round) {
        Bank bank;
        for (int s = 0; s < 3; ++s) {
            Document doc = PlayableDocument(random, Tempo{60 + static_cast<long>(random() % 400), random() % 2 == 0, true});
            // The song's own module has no sound number for V3P5 in a row (a bank has): leave it out.
            Texts voice3 = test::Lines(doc.melody[2]);
            std::replace(voice3.begin(), voice3.end(), std::string("V3P5"), std::string("V3P4"));
            doc.melody[2].assign(voice3);
            bank.songs.push_back({"chanson" + std::to_string(s), doc});
        }
        bank.effects.push_back(Effect("tir", 0, {"O5:DC:DO  -0", "-"}));
        const BankModule made = GenerateBank(bank, "S");
        // Each song alone, two passes, then all three one after the other on one console: a
        // song started cuts the last one off.
        Console banked(made.module, made.areas);
        std::map<int, Event> queue;
        std::vector<chip::Registers> expected;
        for (const BankSong& song : bank.songs) {
            SCOPED_TRACE(std::to_string(round) + " " + song.name);
            TextLines own;
            WriteModule(song.doc, own);
            Console alone(own, kSongAreas);
            const int frames = static_cast<int>(2 * alone.melodyFrames());
            alone.startMelody();
            const std::vector<chip::Registers> reference = Played(alone, frames);
            Console fresh(made.module, made.areas);
            fresh.startSong(fresh.address("_Melodie_" + song.name));
            const std::vector<chip::Registers> heard = Played(fresh, frames);
            for (int f = 0; f < frames; ++f)
                ASSERT_TRUE(SoundsLike(heard[static_cast<std::size_t>(f)], reference[static_cast<std::size_t>(f)])) << "frame " << f;
            const std::uint16_t table = banked.address("_Melodie_" + song.name);
            queue[static_cast<int>(expected.size())] = [table](Console& c) { c.startSong(table); };
            expected.insert(expected.end(), reference.begin(), reference.end());
        }
        const std::vector<chip::Registers> heard = Played(banked, static_cast<int>(expected.size()), queue);
        for (std::size_t f = 0; f < expected.size(); ++f)
            // Every channel as each song alone; the noise at tone 3's rate then takes tone 3's
            // period as the last song left it when tone 3 is silent, where a fresh console has 0.
            for (int channel = 0; channel < chip::kChannels; ++channel)
                ASSERT_TRUE(ChannelLike(heard[f], expected[f], channel)) << "one after the other, frame " << f;
    }
}

TEST(Bank, AnEffectTakesItsChannelForExactlyItsFrames)
{
    const Bank bank = ScaleShotAndExplosion();
    const BankModule made = GenerateBank(bank, "S");
    const long dc = FrameCount("DC", bank.effects[0].tempo);
    const struct {
        int sound, channel;
        long frames;
        int start;
    } cases[] = {{SoundOf(made, "tir"), 0, 3 * dc, 1}, {SoundOf(made, "tir"), 0, 3 * dc, 40},
                 {SoundOf(made, "boum"), chip::kNoiseChannel, 2 * dc, 0}, {SoundOf(made, "boum"), chip::kNoiseChannel, 2 * dc, 57}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sound) + " at " + std::to_string(c.start));
        Console melody(made.module, made.areas), effect(made.module, made.areas), both(made.module, made.areas);
        const std::uint16_t table = melody.address("_Melodie_gamme");
        melody.startSong(table);
        both.startSong(table);
        effect.playSound(c.sound);
        const int frames = 150;
        const std::vector<chip::Registers> alone = Played(melody, frames), shot = Played(effect, frames),
                                           heard = Played(both, frames, {{c.start, [&](Console& k) { k.playSound(c.sound); }}});
        for (int f = 0; f < frames; ++f) {
            const auto& h = heard[static_cast<std::size_t>(f)];
            const bool effectHeard = f >= c.start && f < c.start + c.frames;
            for (int channel = 0; channel < chip::kChannels; ++channel) {
                const auto& want = effectHeard && channel == c.channel ? shot[static_cast<std::size_t>(f - c.start)]
                                                                       : alone[static_cast<std::size_t>(f)];
                ASSERT_TRUE(ChannelLike(h, want, channel)) << "frame " << f << ", channel " << channel;
            }
        }
        // The melody's own note differs from the effect's on those frames: the effect was heard.
        EXPECT_FALSE(ChannelLike(heard[static_cast<std::size_t>(c.start)], alone[static_cast<std::size_t>(c.start)], c.channel));
    }
}

TEST(Bank, TwoEffectsOnOneChannelAndStoppedSounds)
{
    Bank bank;
    bank.songs.push_back({"gamme", Scale()});
    // "long" comes first in the bank, so its area comes before "court"'s: "court" wins.
    bank.effects = {Effect("long", 0, {"O2:DC:DO  -0", "O2:DC:RE  -0", "O2:DC:MI  -0", "O2:DC:FA  -0", "O2:DC:SOL -0",
                                       "O2:DC:LA  -0", "-"}),
                    Effect("court", 0, {"O6:DC:DO  -1", "O6:DC:RE  -1", "-"})};
    const BankModule made = GenerateBank(bank, "S");
    const int longSound = SoundOf(made, "long"), shortSound = SoundOf(made, "court");
    const long dc = FrameCount("DC", bank.effects[0].tempo);
    const int frames = 120;
    auto solo = [&](int sound) {
        Console c(made.module, made.areas);
        c.playSound(sound);
        return Played(c, frames);
    };
    Console plain(made.module, made.areas);
    plain.startSong(plain.address("_Melodie_gamme"));
    const std::vector<chip::Registers> melody = Played(plain, frames), longAlone = solo(longSound), shortAlone = solo(shortSound);
    struct Heard {
        int from, to;                                // frames [from, to)
        const std::vector<chip::Registers>* source; // what channel 0 plays
        int offset;                                  // source frame = frame - offset
    };
    const struct {
        const char* name;
        std::map<int, Event> events;
        std::vector<Heard> heard;
    } cases[] = {
        {"the later area started later",
         {{10, [&](Console& c) { c.playSound(longSound); }}, {13, [&](Console& c) { c.playSound(shortSound); }}},
         {{0, 10, &melody, 0}, {10, 13, &longAlone, 10}, {13, 13 + static_cast<int>(2 * dc), &shortAlone, 13},
          {13 + static_cast<int>(2 * dc), 10 + static_cast<int>(6 * dc), &longAlone, 10}, {10 + static_cast<int>(6 * dc), frames, &melody, 0}}},
        {"the earlier area started later",
         {{10, [&](Console& c) { c.playSound(shortSound); }}, {13, [&](Console& c) { c.playSound(longSound); }}},
         {{0, 10, &melody, 0}, {10, 10 + static_cast<int>(2 * dc), &shortAlone, 10},
          {10 + static_cast<int>(2 * dc), 13 + static_cast<int>(6 * dc), &longAlone, 13}, {13 + static_cast<int>(6 * dc), frames, &melody, 0}}},
        // A sound stopped gives its channel back at once: to the effect under it, then the music.
        {"stopped",
         {{10, [&](Console& c) { c.playSound(longSound); }}, {12, [&](Console& c) { c.playSound(shortSound); }},
          {14, [&](Console& c) { c.stopSound(shortSound); }}, {20, [&](Console& c) { c.stopSound(longSound); }}},
         {{0, 10, &melody, 0}, {10, 12, &longAlone, 10}, {12, 14, &shortAlone, 12}, {14, 20, &longAlone, 10}, {20, frames, &melody, 0}}},
        // A song stopped: its channels fall silent at once, an effect plays on.
        {"song stopped",
         {{10, [&](Console& c) { c.playSound(longSound); }}, {12, [&](Console& c) { c.stopSong(); }}},
         {{0, 10, &melody, 0}, {10, 10 + static_cast<int>(6 * dc), &longAlone, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Console console(made.module, made.areas);
        console.startSong(console.address("_Melodie_gamme"));
        const std::vector<chip::Registers> heard = Played(console, frames, c.events);
        for (const Heard& part : c.heard)
            for (int f = part.from; f < part.to; ++f)
                ASSERT_TRUE(ChannelLike(heard[static_cast<std::size_t>(f)], (*part.source)[static_cast<std::size_t>(f - part.offset)], 0))
                    << "frame " << f;
    }
    // After the song stopped, only the effect: every other channel silent, and channel 0 once it ends.
    Console stopped(made.module, made.areas);
    stopped.startSong(stopped.address("_Melodie_gamme"));
    const std::vector<chip::Registers> heard = Played(stopped, frames, {{12, [](Console& c) { c.stopSong(); }}});
    EXPECT_NE(heard[11].attenuation(chip::kNoiseChannel), chip::kSilent);
    for (int f = 12; f < frames; ++f)
        for (int channel = 0; channel < chip::kChannels; ++channel)
            ASSERT_EQ(heard[static_cast<std::size_t>(f)].attenuation(channel), chip::kSilent) << f;
    EXPECT_FALSE(stopped.soundPlaying(SoundOf(made, "gamme V1P1")));
}

TEST(Bank, TheConsolePreviewOfASongWithItsEffects)
{
    const Bank bank = ScaleShotAndExplosion();
    const BankModule made = GenerateBank(bank, "S");
    const long dc = FrameCount("DC", bank.effects[0].tempo);
    // The preview is the console driven by hand: the song, the shot at 40 and 41, the explosion at 5.
    MemorySink preview;
    os7::RenderConsoleBank(bank, "gamme", {{40, "tir"}, {5, "boum"}, {41, "tir"}}, preview);
    Console console(made.module, made.areas);
    const std::uint16_t table = console.address("_Melodie_gamme");
    console.startSong(table);
    const int frames = static_cast<int>(console.melodyFrames(table));
    const std::vector<chip::Registers> expected =
        Played(console, frames, {{5, [&](Console& c) { c.playSound(SoundOf(made, "boum")); }},
                                 {40, [&](Console& c) { c.playSound(SoundOf(made, "tir")); }},
                                 {41, [&](Console& c) { c.playSound(SoundOf(made, "tir")); }}});
    const std::vector<chip::Registers> heard = FrameStates(preview.bytes);
    ASSERT_EQ(heard.size(), expected.size());
    for (std::size_t f = 0; f < heard.size(); ++f)
        ASSERT_TRUE(SoundsLike(heard[f], expected[f])) << f;
    // An effect alone lasts its notes; one started past the song's end is heard to its end.
    MemorySink alone, late;
    os7::RenderConsoleBank(bank, "", {{0, "tir"}}, alone);
    EXPECT_EQ(FrameStates(alone.bytes).size(), static_cast<std::size_t>(3 * dc));
    os7::RenderConsoleBank(bank, "gamme", {{static_cast<std::uint64_t>(frames) + 10, "boum"}}, late);
    EXPECT_EQ(FrameStates(late.bytes).size(), static_cast<std::size_t>(frames + 10 + 2 * dc));
    MemorySink none;
    EXPECT_THROW(os7::RenderConsoleBank(bank, "gamme", {{0, "pan"}}, none), InvalidLineError);
    EXPECT_THROW(os7::RenderConsoleBank(bank, "niveau", {}, none), InvalidLineError);
}
