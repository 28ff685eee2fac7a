#include "model/errors.h"
#include "test_support.h"
#include "vgm/flatten.h"
#include "render/play_commands.h"
#include "vgm/vgm_writer.h"

#include <gme/gme.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sys/resource.h>
#include <csignal>
#include <sys/stat.h>

using namespace sonorak;
using Texts = std::vector<std::string>;

namespace {

LineList List(const Texts& lines)
{
    LineList list;
    list.assign(lines);
    return list;
}

// Reads four bytes, lowest first. The top byte is cast before its shift because a value of 0x80 or
// more, shifted by 24 as a signed int, would not fit. There is no bounds check: offset + 4 must
// not pass the end of the file.
std::uint32_t Read32(const Bytes& file, std::size_t offset)
{
    return file[offset] | file[offset + 1] << 8 | file[offset + 2] << 16 | static_cast<std::uint32_t>(file[offset + 3]) << 24;
}

// The commands start at 0x40, right after the header, so the file must hold at least 64 bytes.
Bytes Stream(const Bytes& file)
{
    return Bytes(file.begin() + 0x40, file.end());
}

// One byte is one frame of waiting: 0x62 lasts 735 samples (1/60 s at 44.1 kHz) and 0x63 lasts 882
// (1/50 s).
Bytes Waits(int n, std::uint8_t wait = 0x62)
{
    // The parentheses matter: braces would build a list of the two values instead of n copies.
    // With n = 0 the result is empty.
    return Bytes(n, wait);
}

Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Decodes a rendered file with Game_Music_Emu at 44.1 kHz, mono left channel: its length, or
// `total` samples, played on past the end as far as the player goes.
std::vector<short> Decode(const Bytes& file, long total = -1)
{
    Music_Emu* emu = nullptr;
    EXPECT_EQ(gme_open_data(file.data(), static_cast<long>(file.size()), &emu, 44100), nullptr);
    gme_ignore_silence(emu, 1);
    EXPECT_EQ(gme_start_track(emu, 0), nullptr);
    std::vector<short> left;
    short buffer[2048];
    if (total < 0)
        total = Read32(file, 0x18);
    while (static_cast<long>(left.size()) < total && !gme_track_ended(emu)) {
        gme_play(emu, 2048, buffer);
        for (int i = 0; i < 2048; i += 2)
            left.push_back(buffer[i]);
    }
    gme_delete(emu);
    return left;
}

} // namespace

TEST(VgmWriter, HeaderOnlyAndStartingState)
{
    const LineList empty;
    const Bytes header = test::RenderVoices(empty, empty, empty, Tempo{0, false}); // no step: no division
    ASSERT_EQ(header.size(), 64u);
    const Bytes expected = {0x56, 0x67, 0x6D, 0x20, 60, 0, 0, 0, 0x50, 0x01, 0, 0, 0x99, 0x9E, 0x36, 0};
    EXPECT_EQ(Bytes(header.begin(), header.begin() + 16), expected);
    EXPECT_EQ(Read32(header, 0x18), 0u);
    EXPECT_EQ(Read32(header, 0x24), 60u);
    EXPECT_EQ(header[0x28], 3);
    EXPECT_EQ(header[0x29], 0);
    EXPECT_EQ(header[0x2A], 15);
    EXPECT_EQ(Read32(header, 0x34), 0x0Cu);
    for (std::size_t i : {0x10, 0x14, 0x1C, 0x20, 0x2C, 0x30, 0x38, 0x3C})
        EXPECT_EQ(Read32(header, i), 0u) << i;

    const LineList dash = List({"-"});
    const Bytes start = test::RenderVoices(dash, dash, dash, Tempo{120, false});
    ASSERT_EQ(start.size(), 71u);
    EXPECT_EQ(Read32(start, 4), 67u);
    EXPECT_EQ(Read32(start, 0x18), 5145u);
    EXPECT_EQ(Stream(start), Waits(7));
    const Bytes pal = test::RenderVoices(dash, dash, dash, Tempo{120, true});
    EXPECT_EQ(Stream(pal), Waits(6, 0x63));
    EXPECT_EQ(Read32(pal, 0x18), 6u * 882);
    EXPECT_EQ(Read32(pal, 0x24), 60u);
}

TEST(VgmWriter, NoteEvents)
{
    struct Case {
        Texts v1, v2, v3;
        Bytes events;
    };
    const Case cases[] = {
        {{"O4:NO:LA  -0"}, {"*"}, {"-"}, {0x50, 0x90, 0x50, 0x8F, 0x50, 0x07}},
        {{"-"}, {"O2:NO:##  -F"}, {}, {0x50, 0xBF, 0x50, 0xA4, 0x50, 0x71}},
        {{"-"}, {}, {"O0:__:#=  -3"}, {0x50, 0xD3, 0x50, 0xC4, 0x50, 0x71}},
        // Bit 7 of a data byte would latch another register: DO of octave 0 stays on its channel.
        {{"O0:BL:DO  -0"}, {}, {}, {0x50, 0x90, 0x50, 0x8C, 0x50, 0x55}},
        {{"-"}, {}, {"O4:NO:LA  -F"}, {0x50, 0xDF, 0x50, 0xCF, 0x50, 0x07}},
        {{"O4:NO:LA  - 7 "}, {}, {}, {0x50, 0x97, 0x50, 0x8F, 0x50, 0x07}}, // blanks around the digit
        {{"   "}, {" * "}, {" - "}, {}},
        {{"O4:DC:DO  -0"}, {"O4:DC:RE  -1"}, {"O4:DC:MI  -2"},
         {0x50, 0x90, 0x50, 0x86, 0x50, 0x0D, 0x50, 0xB1, 0x50, 0xAE, 0x50, 0x0B, 0x50, 0xD2, 0x50, 0xCA, 0x50, 0x0A}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v1.front());
        const Bytes file = test::RenderVoices(List(c.v1), List(c.v2), List(c.v3), Tempo{120, false});
        EXPECT_EQ(Stream(file), Cat(Waits(7), c.events));
        EXPECT_EQ(Read32(file, 4), file.size() - 4);
    }
}

TEST(VgmWriter, StepsFollowTheFirstList)
{
    const Bytes file = test::RenderVoices(List({"-", "-"}), List({"-", "-", "O4:NO:DO  -0"}), List({}), Tempo{120, false});
    EXPECT_EQ(Stream(file), Waits(14));
    const Bytes file2 = test::RenderVoices(List({"-", "O4:DC:DO  -0"}), List({}), List({}), Tempo{120, false});
    EXPECT_EQ(Stream(file2), Cat(Waits(14), {0x50, 0x90, 0x50, 0x86, 0x50, 0x0D}));
}

TEST(VgmWriter, WaitsPerStep)
{
    struct Case {
        long bpm;
        int ntsc, pal;
    };
    const Case cases[] = {{31, 15, 12},  {89, 15, 12},  {120, 7, 6},  {150, 5, 4},  {209, 5, 4}, {270, 4, 3},
                          {271, 3, 2},   {510, 2, 2},   {511, 2, 1},  {570, 1, 1},  {1469, 1, 1},
                          {1470, 1, 0},  {1769, 1, 0},  {1770, 0, 0}, {100000, 0, 0}};
    const LineList dash = List({"-"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpm);
        EXPECT_EQ(Stream(test::RenderVoices(dash, dash, dash, Tempo{c.bpm, false})), Waits(c.ntsc));
        EXPECT_EQ(Stream(test::RenderVoices(dash, dash, dash, Tempo{c.bpm, true})), Waits(c.pal, 0x63));
    }
}

// At 1,770 BPM and above a step lasts no frame: every line is written at the start, still step
// after step, and a song without a step has no tempo to check, with or without noise.
TEST(VgmWriter, StepsOfNoFrame)
{
    const Bytes file = test::RenderVoices(List({"O4:DC:DO  -0", "O4:DC:RE  -1"}), List({"-", "O4:DC:MI  -2"}), List({}),
                                          Tempo{1800, false});
    EXPECT_EQ(Stream(file), Bytes({0x50, 0x90, 0x50, 0x86, 0x50, 0x0D, 0x50, 0x91, 0x50, 0x8E, 0x50, 0x0B,
                                   0x50, 0xB2, 0x50, 0xAA, 0x50, 0x0A}));
    EXPECT_EQ(Read32(file, 0x18), 0u);
    Document doc;
    doc.tempo = Tempo{0, false};
    doc.voices[0].clear();
    doc.noise.assign({"B1:DC:BLAN-3"});
    MemorySink sink;
    EXPECT_EQ(RenderPattern(doc, sink), 0u);
    EXPECT_EQ(sink.bytes.size(), 64u);
}

TEST(VgmWriter, FailuresWriteNothing)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    const std::string path = dir + "/tmp.vgm";
    test::WriteFile(path, "previous");
    const LineList dash = List({"-"});
    struct Case {
        Texts v1;
        long bpm;
    };
    // A volume of two digits has no attenuation of the chip's four bits: refused, as the sound
    // data refuses it.
    const Case cases[] = {{{"-"}, 30}, {{"-"}, -31}, {{"OX:NO:DO  -0"}, 120}, {{"O4:NO:DO  -G"}, 120},
                          {{"O4:NO:DOO -0"}, 120}, {{"O9:NO:DO  -0"}, 120}, {{"O4:NO:LA  -10"}, 120},
                          {{"O4:NO:LA  -1F"}, 120}, {{"O4:NO:LA  -FF"}, 120}, {{"O4:NO:LA  -00"}, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v1.front() + " " + std::to_string(c.bpm));
        EXPECT_THROW(GenerateVGM(List(c.v1), dash, dash, Tempo{c.bpm, false}, path), Error);
        EXPECT_EQ(test::ReadFile(path), "previous");
    }
    // A write that fails half way leaves the previous file whole.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &small);
    const LineList many = List(Texts(100, "-"));
    EXPECT_THROW(GenerateVGM(many, dash, dash, Tempo{120, false}, path), IoError);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(test::ReadFile(path), "previous");
    GenerateVGM(many, dash, dash, Tempo{120, false}, path);
    EXPECT_EQ(test::ReadFile(path).size(), 64u + 700);
    // A folder that does not exist: the input/output error.
    try {
        GenerateVGM(dash, dash, dash, Tempo{120, false}, dir + "/missing/tmp.vgm");
        FAIL();
    } catch (const IoError& e) {
        EXPECT_EQ(std::string(e.what()), "Erreur E/S 2");
    }
}

TEST(VgmWriter, NoSizeLimit)
{
    const LineList voice = List(Texts(20000, "O4:DC:DO  -0"));
    const Bytes file = test::RenderVoices(voice, voice, voice, Tempo{120, false});
    EXPECT_EQ(file.size(), 64u + 20000u * (7 + 18));
    EXPECT_EQ(Read32(file, 4), file.size() - 4);
}

TEST(VgmDecoded, PitchSilenceAndLength)
{
    for (const bool pal : {false, true}) {
        SCOPED_TRACE(pal);
        // One beat of LA octave 3, one beat of rest, one more beat of LA.
        Texts voice{"O3:NO:LA  -0", "*", "*", "*", "O3:NO:##  -F", "*", "*", "*", "O3:NO:LA  -0", "*", "*", "*"};
        const Bytes file = test::RenderVoices(List(voice), List({}), List({}), Tempo{120, pal});
        const std::vector<short> sound = Decode(file);
        const std::size_t total = Read32(file, 0x18);
        ASSERT_GE(sound.size(), total);
        const std::size_t step = total / voice.size();
        // The note starts after the first step; count rising zero crossings over the next three steps.
        const std::size_t from = step + step / 2, to = 4 * step;
        int crossings = 0;
        for (std::size_t i = from + 1; i < to; ++i)
            crossings += sound[i - 1] < 0 && sound[i] >= 0;
        const double hz = crossings * 44100.0 / static_cast<double>(to - from);
        EXPECT_NEAR(hz, 440.0, 4.4);
        // The rest sounds from the end of step 5 to the end of step 9: silent past its first step.
        short loudest = 0;
        for (std::size_t i = 6 * step; i < 8 * step + step / 2; ++i)
            loudest = std::max<short>(loudest, static_cast<short>(std::abs(sound[i])));
        EXPECT_LT(loudest, 200);
        EXPECT_EQ(total, voice.size() * (pal ? 6 * 882u : 7 * 735u));
    }
}

TEST(VgmDecoded, PastTheEndTheLoopComesAgain)
{
    // An intro of one beat of LA 3 (440 Hz), a loop of one beat of LA 4 (880 Hz): Game_Music_Emu
    // goes on past the end with the loop, twice over; without the loop it has nothing more.
    const auto hertz = [](const std::vector<short>& sound, std::size_t from, std::size_t to) {
        int crossings = 0;
        for (std::size_t i = from + 1; i < std::min(to, sound.size()); ++i)
            crossings += sound[i - 1] < 0 && sound[i] >= 0;
        return crossings * 44100.0 / static_cast<double>(to - from);
    };
    for (const bool exact : {false, true}) {
        SCOPED_TRACE(exact);
        Document doc;
        doc.tempo = Tempo{120, false, exact};
        doc.patterns[0].assign({"O3:NO:LA  -0", "*", "*", "*", "-"});
        doc.patterns[1].assign({"O4:NO:LA  -0", "*", "*", "*", "-"});
        doc.melody[0].assign({"V1P1", "V1P2"});
        MemorySink plain;
        RenderMelody(doc, plain);
        doc.ending = MelodyEnding::stop();
        MemorySink once;
        RenderMelody(doc, once);
        EXPECT_EQ(once.bytes, plain.bytes); // a file plays once: a tune that ends is today's file
        EXPECT_EQ(Read32(plain.bytes, 0x1C), 0u);
        doc.ending = MelodyEnding::loopAt(1);
        MemorySink looped;
        const std::uint64_t samples = RenderMelody(doc, looped);
        // The header says where, and the stream ends with the end command, where players turn back.
        ASSERT_EQ(looped.bytes.size(), plain.bytes.size() + 1);
        EXPECT_EQ(looped.bytes.back(), 0x66);
        const std::uint32_t loopSamples = Read32(looped.bytes, 0x20);
        ASSERT_EQ(loopSamples * 2, samples);
        // The loop point is the second row's first byte: after the first row's waits and writes
        // (with the exact tempo, the four "off" writes, and the silence at its end).
        EXPECT_EQ(Read32(looped.bytes, 0x1C) + 0x1C, exact ? 0x40u + 8 + 6 + 30 + 2 : 0x40u + 28 + 6);

        const std::vector<short> sound = Decode(looped.bytes, static_cast<long>(samples + 2 * loopSamples));
        ASSERT_EQ(sound.size() >= samples + 2 * loopSamples, true);
        const std::size_t beat = loopSamples, in = beat / 4; // past the first step and its note
        EXPECT_NEAR(hertz(sound, in, beat - in / 2), 440.0, 4.4);
        for (int pass = 1; pass <= 3; ++pass)
            EXPECT_NEAR(hertz(sound, pass * beat + in, (pass + 1) * beat - in / 2), 880.0, 8.8) << pass;
        const std::vector<short> ended = Decode(plain.bytes, static_cast<long>(samples + 2 * loopSamples));
        short loudest = 0;
        for (std::size_t i = samples + in; i < ended.size(); ++i)
            loudest = std::max<short>(loudest, static_cast<short>(std::abs(ended[i])));
        EXPECT_LT(loudest, 200);
    }
}

TEST(VgmDecoded, TheNoiseChannelAndTheDecays)
{
    // A beat of white noise at N/1024, a beat of silence (volume 15), a beat of periodic noise
    // with the "Pizz" decay: Game_Music_Emu hears the first and the last start, and the decay dies.
    for (const bool exact : {false, true}) {
        SCOPED_TRACE(exact);
        Document doc;
        doc.noise.assign({"B1:NO:BLAN-0", "*", "*", "*", "B1:NO:BLAN-F", "*", "*", "*", "B2:NO:PERI-0/PIZZ", "*", "*", "*"});
        doc.voices[0].assign(Texts(12, "*"));
        doc.tempo = Tempo{120, false, exact};
        MemorySink vgm;
        RenderPattern(doc, vgm);
        // The chip writes: attenuation then noise control, the control only when it changes.
        const Bytes stream = Stream(vgm.bytes);
        const auto count = [&](std::uint8_t b) {
            int n = 0;
            for (std::size_t i = 0; i + 1 < stream.size(); i += stream[i] == 0x50 ? 2 : 1)
                n += stream[i] == 0x50 && stream[i + 1] == b;
            return n;
        };
        EXPECT_EQ(count(0xE5), 1); // white, N/1024: once for the first two notes
        EXPECT_EQ(count(0xE2), 1); // periodic, N/2048
        const std::vector<short> sound = Decode(vgm.bytes);
        const std::size_t beat = Read32(vgm.bytes, 0x18) / 3;
        const auto loudest = [&](std::size_t from, std::size_t to) {
            short peak = 0;
            for (std::size_t i = from; i < std::min(to, sound.size()); ++i)
                peak = std::max<short>(peak, static_cast<short>(std::abs(sound[i])));
            return peak;
        };
        const std::size_t offset = exact ? 0 : beat / 4; // in steps, a line sounds after its wait
        EXPECT_GT(loudest(offset + beat / 8, offset + beat / 2), 2000);
        EXPECT_LT(loudest(offset + beat + beat / 4, offset + 2 * beat - beat / 8), 200);
        const short attack = loudest(offset + 2 * beat + 10, offset + 2 * beat + beat / 8);
        EXPECT_GT(attack, 2000);
        // Pizz from 0 stops at 14 after 7 frames, and the note falls silent at the 8th.
        EXPECT_LT(loudest(offset + 2 * beat + beat / 2, offset + 3 * beat - beat / 16), 20);
    }
}

// Only a line that is exactly "-" is dropped; " -" with a space is kept, as is "*". What the
// target already holds stays in front.
TEST(Flatten, AppendNonEmptyLines)
{
    LineList target = List({"x"});
    AppendNonEmptyLines(List({"a", "-", " -", "*", "-"}), target);
    EXPECT_EQ(target.lines(), (Texts{"x", "a", " -", "*"}));
}

TEST(Flatten, RowsAlignAndPad)
{
    Document doc;
    doc.patterns[0].assign({"O4:NO:DO  -0", "*", "*", "*", "-"}); // V1P1
    doc.patterns[6].assign({"O4:CR:RE  -0", "*", "-"});           // V2P2
    doc.patterns[4].assign({"O4:DC:MI  -0", "-"});                // V1P5
    doc.patterns[5].assign({"O4:DC:FA  -0"});                     // V2P1
    doc.melody[0].assign({"V1P1", "V2P1", "V1P5", "-"});
    doc.melody[1].assign({"V2P2", "V2P1"});
    FlattenMelody(doc);
    for (const LineList& m : doc.melody)
        EXPECT_EQ(m.count(), 4);
    EXPECT_EQ(doc.flattened[0].lines(), (Texts{"O4:NO:DO  -0", "*", "*", "*", "-", "O4:DC:MI  -0"}));
    EXPECT_EQ(doc.flattened[1].lines(), (Texts{"O4:CR:RE  -0", "*", "-", "-", "O4:DC:FA  -0", "-"}));
    EXPECT_EQ(doc.flattened[2].lines(), Texts(6, "-"));
    const Texts before = doc.flattened[0].lines().strings();
    FlattenMelody(doc);
    EXPECT_EQ(doc.flattened[0].lines(), before);
    EXPECT_EQ(doc.melody[0].count(), 4);
}

TEST(Flatten, EmptyMelodyGivesTheHeaderAlone)
{
    Document doc;
    doc.melody[0].assign({"V1P1", "V1P1"});
    doc.melody[2].assign({"-"});
    FlattenMelody(doc);
    EXPECT_EQ(doc.melody[1].lines(), (Texts{"-", "-"}));
    EXPECT_EQ(doc.melody[2].lines(), (Texts{"-", "-"}));
    EXPECT_TRUE(doc.flattened[0].empty());
    EXPECT_EQ(test::RenderVoices(doc.flattened[0], doc.flattened[1], doc.flattened[2], doc.tempo).size(), 64u);
}

TEST(Player, PlayCommandsWriteTheFileThenStartThePlayer)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    struct Recording : PlayerStarter {
        std::vector<std::string> started; // the folders the player was started in
        Bytes tune;                       // what it was given to play from memory
        Timeline timeline;                // and where its lines sound
        void startPlayer(const os::WorkFolder& work, const Bytes& bytes, const Timeline& lines) override
        {
            started.push_back(work.path());
            tune = bytes;
            timeline = lines;
        }
    } player;
    const os::WorkFolder work(dir);
    Document doc;
    // The length given is the header's sample count: one step of 7 frames of 735 samples.
    EXPECT_EQ(PlayPattern(doc, work, player), 7u * 735);
    EXPECT_EQ(player.started, Texts{dir});
    // The timeline the rendering recorded: its one step, heard after its wait block.
    ASSERT_EQ(player.timeline.steps.size(), 1u);
    EXPECT_EQ(player.timeline.steps[0].sample, 7u * 735);
    EXPECT_EQ(player.timeline.steps[0].voices[0].line, 0);
    EXPECT_EQ(player.timeline.samples, 7u * 735);
    EXPECT_EQ(test::ReadFile(dir + "/tmp.vgm").size(), 71u);
    EXPECT_EQ(std::string(player.tune.begin(), player.tune.end()), test::ReadFile(dir + "/tmp.vgm"));
    EXPECT_EQ(PlayMelody(doc, work, player), 0u); // an empty melody: the header alone, and the player starts
    EXPECT_EQ(player.started, (Texts{dir, dir}));
    EXPECT_EQ(test::ReadFile(dir + "/tmp.vgm").size(), 64u);
    doc.tempo.bpm = 30; // a failed rendering starts no player and keeps the file
    EXPECT_THROW(PlayPattern(doc, work, player), DivisionByZeroError);
    EXPECT_EQ(player.started.size(), 2u);
    EXPECT_EQ(test::ReadFile(dir + "/tmp.vgm").size(), 64u);
}

TEST(Player, LengthGivenIsTheLengthWritten)
{
    struct Case {
        const char* name;
        bool melody, console, pal;
    };
    const Case cases[] = {
        {"pattern", false, false, false},        {"melody", true, false, false},
        {"console pattern", false, true, false}, {"console melody", true, true, true},
    };
    const test::TempDir tmp;
    const os::WorkFolder work(tmp.path());
    struct : PlayerStarter {
        void startPlayer(const os::WorkFolder&, const Bytes&, const Timeline&) override {}
    } player;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        doc.voices[0].assign({"O4:NO:DO  -0", "*", "*", "*", "-", "O3:DC:LA  -2"});
        doc.patterns[0].assign({"O4:NO:MI  -0", "*", "-"});
        doc.melody[0].assign({"V1P1", "V1P1", "V1P1"});
        doc.tempo.pal = c.pal;
        const std::uint64_t samples = c.melody ? PlayMelody(doc, work, player, c.console)
                                               : PlayPattern(doc, work, player, c.console);
        const std::string file = test::ReadFile(work.workFile());
        ASSERT_GE(file.size(), kVgmSamplesField + 4);
        EXPECT_GT(samples, 0u);
        EXPECT_EQ(samples, VgmRead32(reinterpret_cast<const std::uint8_t*>(file.data()) + kVgmSamplesField));
        // "Jouer la Melodie" pads the melody lists; "Jouer la Pattern" leaves them.
        EXPECT_EQ(doc.melody[1].lines(), c.melody ? Texts(3, "-") : Texts{});
    }
}

TEST(WorkFolder, HandsOutAbsolutePathsInItsFolder)
{
    const test::TempDir tmp;
    struct Case {
        std::string given, folder;
    };
    // A trailing slash and "." or ".." parts are folded away, so different spellings of one folder
    // give the same path. The test never creates "sub".
    const Case cases[] = {
        {tmp.path(), tmp.path()},
        {tmp.path() + "/", tmp.path()},
        {tmp.path() + "/./sub/..", tmp.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const os::WorkFolder work(c.given);
        EXPECT_EQ(work.path(), c.folder);
        EXPECT_EQ(work.workFile(), c.folder + "/tmp.vgm");
    }
    // A relative folder and the default are taken from the current folder when made, and stay
    // what they were when the current folder changes.
    std::filesystem::create_directory(tmp.path() + "/here");
    test::WorkingFolder cd(tmp.path());
    const os::WorkFolder current, relative("here");
    // Were the paths worked out only when asked for, they would now come out as "/tmp.vgm" and
    // "/here/tmp.vgm".
    test::WorkingFolder away("/");
    EXPECT_EQ(current.workFile(), tmp.path() + "/tmp.vgm");
    EXPECT_EQ(relative.workFile(), tmp.path() + "/here/tmp.vgm");
}

TEST(VgmLength, RefusedBeforeRenderingPastWhatTheFormatHolds)
{
    struct Case {
        const char* name;
        std::size_t firstList; // pattern: lines of "-" in the first list; 0 for the melody case
        int rows;              // melody rows naming a slot of 1,000 notes
        long bpm;
        bool refused;
    };
    // 7 waits of 735 samples a step at tempo 120: 834,784 steps hold in 2^32 - 1 samples.
    // At tempo 1,770 no step waits: 715,827 rows of 1,000 notes fill 4 GiB - 1 bytes within 1,231.
    const Case cases[] = {
        {"samples just within", 834784, 0, 120, false},
        {"samples one step over", 834785, 0, 120, true},
        {"bytes just within", 0, 715827, 1770, false},
        {"bytes one row over", 0, 715828, 1770, true},
        {"the 134 KB song: 20,000 rows of a 1,000-line slot", 0, 20000, 120, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        doc.tempo = Tempo{c.bpm, false};
        doc.voices[0].assign(Texts(c.firstList, "-"));
        doc.patterns[0].assign(Texts(1000, "O4:DC:DO  -0"));
        doc.melody[0].assign(Texts(static_cast<std::size_t>(c.rows), "V1P1"));
        const test::TempDir tmp;
        const std::string& dir = tmp.path();
        try {
            const bool melody = c.firstList == 0;
            const RenderingSize size = melody ? CheckRendering(Score(doc), doc.tempo)
                                              : CheckRendering(Score(doc.voices[0], doc.voices[1], doc.voices[2]), doc.tempo);
            EXPECT_FALSE(c.refused);
            EXPECT_LE(size.samples, 0xFFFFFFFFu);
            EXPECT_LE(size.bytes, 0xFFFFFFFFu);
            if (!melody) { // small enough to render: the sample count has not wrapped
                const Bytes file = test::RenderVoices(doc.voices[0], doc.voices[1], doc.voices[2], doc.tempo);
                EXPECT_EQ(Read32(file, 0x18), 4294963680u);
                EXPECT_EQ(file.size(), size.bytes);
            }
        } catch (const RenderingTooLongError& e) {
            EXPECT_TRUE(c.refused);
            EXPECT_NE(std::string(e.what()).find("Rendu trop long pour un fichier VGM : "), std::string::npos);
            // Nothing is created.
            VgmFile file(dir + "/x.vgm", WriteFailure::Io);
            if (c.firstList == 0)
                EXPECT_THROW(RenderMelody(doc, file), RenderingTooLongError);
            else
                EXPECT_THROW(RenderPattern(doc, file), RenderingTooLongError);
        }
        EXPECT_NE(::access((dir + "/x.vgm").c_str(), F_OK), 0);
    }
    Document doc;
    doc.patterns[0].assign(Texts(1000, "O4:DC:DO  -0"));
    doc.melody[0].assign(Texts(20000, "V1P1"));
    try {
        CheckRendering(Score(doc), doc.tempo);
        FAIL();
    } catch (const RenderingTooLongError& e) {
        EXPECT_STREQ(e.what(), "Rendu trop long pour un fichier VGM : 102900000000 échantillons et 260000064 octets, "
                               "au plus 4294967295 de chaque");
    }
}

TEST(VgmErrors, FirstInPlayingOrderWithItsPlace)
{
    struct Case {
        const char* name;
        Texts voice1, voice3;
        Texts slot1, slot11; // V1P1, V3P1
        Texts melody1, melody3;
        std::string place;
    };
    const Case cases[] = {
        {"pattern: an earlier step wins over voice order", {"-", "-", "OX:NO:DO  -0"}, {"-", "O4:NO:DOO -0"}, {}, {}, {}, {},
         "VOIX3, ligne 2"},
        {"pattern: same step, voice 1 first", {"-", "OX:NO:DO  -0"}, {"-", "O4:NO:DOO -0"}, {}, {}, {}, {},
         "VOIX1, ligne 2"},
        {"pattern: past the first list's end is never played", {"-"}, {"-", "O4:NO:DOO -0"}, {}, {}, {}, {}, ""},
        {"melody: the slot's own line number, dashes counted", {}, {}, {"-", "O4:NO:DO  -0", "-", "OX:NO:DO  -0"},
         {"O4:NO:DO  -0", "*", "*", "O4:NO:DOO -0"}, {"-", "V1P1"}, {"-", "V3P1"}, "V1P1, ligne 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        doc.voices[0].assign(c.voice1);
        doc.voices[2].assign(c.voice3);
        doc.patterns[0].assign(c.slot1);
        doc.patterns[10].assign(c.slot11);
        doc.melody[0].assign(c.melody1);
        doc.melody[2].assign(c.melody3);
        // Declared outside the try so that it survives it. It stays empty when rendering succeeds,
        // which is what the case with an unplayed bad line expects.
        std::string place;
        try {
            MemorySink sink;
            const Bytes& file = sink.bytes;
            if (c.melody1.empty())
                RenderPattern(doc, sink);
            else
                RenderMelody(doc, sink);
            EXPECT_GT(file.size(), 64u);
        } catch (const Error& e) {
            place = e.place();
        }
        EXPECT_EQ(place, c.place);
    }
}
