// VGM import: songs rendered here and read back, files written byte by byte as a tracker writes
// them, and hostile files.
#include "editor/document.h"
#include "files/song_file.h"
#include "import/midi_import.h" // kMaxImportLines
#include "import/vgm_import.h"
#include "model/instrument.h"
#include "model/noise_line.h"
#include "model/note_line.h"
#include "render/console_render.h"
#include "chip/sn76489.h"
#include "test_support.h"
#include "vgm/vgm_reader.h"
#include "vgm/vgm_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <zlib.h>

using namespace sonorak;

namespace {

using Lines = std::vector<std::string>;

// ---- A VGM file written by hand ----

std::string Le32(std::uint32_t value)
{
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
    return out;
}

struct HandVgm {
    std::string stream;
    std::uint32_t samples = 0;
    std::uint32_t clock = chip::kClock;
    std::uint32_t rate = 60;
    std::size_t loopAt = 0; // offset in the stream + 1; 0 for none
    std::string extraHeader; // put at 0x10 onwards when given (other chips' clocks)

    void write(int byte) { stream += {'\x50', static_cast<char>(byte)}; }
    void tone(int channel, int period)
    {
        write(0x80 | channel << 5 | (period & 0x0F));
        write(period >> 4 & 0x3F);
    }
    void volume(int channel, int attenuation) { write(0x90 | channel << 5 | attenuation); }
    void noise(int control) { write(0xE0 | control); }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            stream += '\x62';
            samples += kVgmNtscFrameSamples;
        }
    }
    void markLoop() { loopAt = stream.size() + 1; }
    std::string file() const
    {
        std::string header(kVgmHeaderSize, '\0');
        const std::string body = stream + '\x66';
        const auto put = [&](std::size_t at, std::uint32_t v) { header.replace(at, 4, Le32(v)); };
        header.replace(0, 4, "Vgm ");
        put(0x04, static_cast<std::uint32_t>(kVgmHeaderSize + body.size() - 4));
        put(0x08, 0x150);
        put(0x0C, clock);
        put(0x18, samples);
        if (loopAt)
            put(0x1C, static_cast<std::uint32_t>(kVgmHeaderSize + loopAt - 1 - 0x1C));
        put(0x24, rate);
        header[0x28] = 3;
        header[0x2A] = 15;
        put(0x34, 0x0C);
        if (!extraHeader.empty())
            header.replace(0x10, extraHeader.size(), extraHeader);
        return header + body;
    }
};

std::string Gzip(const std::string& bytes)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(bytes.size() + 1024, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The lines of a voice up to its "-", every line of a rest as "rest", the rests at the end left
// out: what the voice plays, line by line.
Lines Heard(const Lines& voice)
{
    Lines out;
    bool resting = false;
    for (const std::string& line : voice) {
        if (line == "-")
            break;
        if (line == "*") {
            out.push_back(resting ? "rest" : line);
            continue;
        }
        resting = ParseNoteName(WithoutInstrument(line)) == "##";
        out.push_back(resting ? "rest" : line);
    }
    while (!out.empty() && out.back() == "rest")
        out.pop_back();
    return out;
}

std::string RenderedPattern(const Document& doc)
{
    MemorySink sink;
    RenderPattern(doc, sink);
    return {sink.bytes.begin(), sink.bytes.end()};
}

// ---- Songs rendered here and read back ----

// A random voice whose every instrument is heard: long enough notes for each sweep to make a
// step, volumes where the sweep has room, periods a glissando can move.
Lines RandomVoice(std::mt19937& random, bool noise, int lines)
{
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    Lines out;
    while (static_cast<int>(out.size()) < lines) {
        const int duration = pick(0, 3);
        if (pick(0, 4) == 0) {
            const Lines rest = NoteLines(EntryRest, 4, duration, 15);
            out.insert(out.end(), rest.begin(), rest.end());
            continue;
        }
        const Instrument* instrument = &kInstruments[pick(0, noise ? 4 : kInstrumentCount - 1)];
        int volume = pick(0, 14);
        if (std::string(instrument->code) == "CLOC" && duration == 3)
            instrument = &kInstruments[0]; // a line is shorter than its first step
        if (std::string(instrument->code) == "CRES" && volume >= 7 && duration != 0)
            volume = pick(0, 6); // from silence, only a whole swell says where it goes
        Lines note = noise ? Lines{BuildNoiseLine(pick(0, 1), pick(0, 2), duration, volume)}
                           : NoteLines(pick(1, 12), pick(2, 6), duration, volume);
        note.resize(static_cast<std::size_t>(kDurations[duration].continuations) + 1, "*");
        note.front() = WithInstrument(note.front(), *instrument);
        out.insert(out.end(), note.begin(), note.end());
    }
    out.emplace_back("-");
    return out;
}

struct RoundTrip {
    long bpm;
    bool pal;
    unsigned seed;
};

class VgmRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(VgmRoundTrip, ASongRenderedHereComesBackWithItsNotesLengthsVolumesAndNoise)
{
    const RoundTrip c = GetParam();
    std::mt19937 random(c.seed);
    Document doc;
    doc.tempo = Tempo{c.bpm, c.pal, true};
    for (int v = 0; v < kVoiceLists; ++v)
        doc.voiceList(v).assign(RandomVoice(random, v == kNoiseVoice, 96));
    const VgmImportResult result = ImportVgm(RenderedPattern(doc));
    EXPECT_EQ(result.tempo.bpm, c.bpm);
    EXPECT_EQ(result.tempo.pal, c.pal);
    EXPECT_TRUE(result.tempo.exact);
    for (int v = 0; v < kVoiceLists; ++v) {
        SCOPED_TRACE("voice " + std::to_string(v + 1));
        const Lines got = Heard(result.voices[static_cast<std::size_t>(v)]);
        const Lines want = Heard(doc.voiceList(v).lines().strings());
        std::size_t same = 0;
        while (same < got.size() && same < want.size() && got[same] == want[same])
            ++same;
        EXPECT_EQ(same, std::max(got.size(), want.size()))
            << "first difference at line " << same + 1 << ": " << (same < got.size() ? got[same] : "(none)")
            << " for " << (same < want.size() ? want[same] : "(none)");
    }
    // The song as arranged into slots and rows plays as the file did, frame by frame.
    Document imported;
    ApplyVgmImport(imported, result);
    MemorySink melody;
    RenderMelody(imported, melody);
    const std::string source = RenderedPattern(doc);
    const auto heard = test::FrameStates(melody.bytes);
    const auto played = test::FrameStates(Bytes(source.begin(), source.end()));
    ASSERT_GE(heard.size(), played.size() - played.size() / 8); // the rests at the end may go
    for (std::size_t frame = 0; frame < std::min(heard.size(), played.size()); ++frame)
        ASSERT_TRUE(test::SoundsLike(heard[frame], played[frame])) << "frame " << frame;
    for (const VgmVoiceReport& voice : result.report.voices) {
        EXPECT_EQ(voice.approximateSweeps, 0);
        EXPECT_EQ(voice.envelopesByLine, 0);
        EXPECT_EQ(voice.offGrid, 0);
        EXPECT_EQ(voice.farNotes, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(RandomSongs, VgmRoundTrip,
                         ::testing::Values(RoundTrip{120, false, 1}, RoundTrip{90, false, 2}, RoundTrip{150, false, 3},
                                           RoundTrip{75, false, 4}, RoundTrip{120, true, 5}, RoundTrip{100, true, 6},
                                           RoundTrip{60, true, 7}, RoundTrip{133, false, 8}));

// ---- A file written the way a tracker writes one ----

// One latch and data per change, rows of 6 frames, a volume envelope per note.
HandVgm TrackerFile()
{
    HandVgm f;
    // Row 0: voice 1 LA 3 with the piano's decay (a step every 3 frames), voice 2 SOL 3 with a
    // small vibrato, a white noise hit with the pizz's (two steps a frame).
    f.tone(0, 254);
    f.volume(0, 0);
    f.tone(1, 285);
    f.volume(1, 4);
    f.noise(4);
    f.volume(3, 2);
    for (int frame = 1; frame < 24; ++frame) {
        f.frames(1);
        if (frame == 6) { // row 1: voice 3 RE 4 for a row
            f.tone(2, 190);
            f.volume(2, 6);
        }
        if (frame == 12)
            f.volume(2, 15);
        if (frame % 3 == 0)
            f.volume(0, frame / 3);
        f.tone(1, 285 + frame % 2);
        if (frame <= 6)
            f.volume(3, 2 + 2 * frame);
        if (frame == 12) { // row 2: periodic noise, flat
            f.noise(1);
            f.volume(3, 5);
        }
    }
    f.frames(1);
    // Row 4: DO 4, flat, voice 2 and the noise end.
    f.tone(0, 214);
    f.volume(0, 2);
    f.volume(1, 15);
    f.volume(3, 15);
    f.frames(12);
    f.volume(0, 15); // row 6: a note off
    f.frames(12);
    // Row 8: DO 4 again at its period already there, a tremolo no sweep fits, a frame up and a
    // frame down; two steps quieter from row 10.
    f.markLoop();
    for (int frame = 0; frame < 18; ++frame) {
        f.volume(0, (frame < 12 ? 3 : 9) + 2 * (frame % 2));
        f.frames(1);
    }
    f.volume(0, 15);
    f.frames(6);
    return f;
}

TEST(VgmImport, ATrackersFileBecomesTheLinesItsRowsSay)
{
    const VgmImportResult result = ImportVgm(TrackerFile().file());
    EXPECT_EQ(result.tempo.bpm, 150);
    EXPECT_DOUBLE_EQ(result.report.rowFrames, 6);
    EXPECT_EQ(result.voices[0], (Lines{"O3:NO:LA  -0/PIAN", "*", "*", "*", "O4:CR:DO  -2", "*", "O4:CR:##  -F", "*",
                                       "O4:CR:DO  -3", "*", "O4:DC:DO  -9", "O4:DC:##  -F", "-"}));
    EXPECT_EQ(result.voices[1], (Lines{"O3:NO:SOL -4", "*", "*", "*", "O3:BL:##  -F", "*", "*", "*", "*", "*", "*", "*",
                                       "-"}));
    EXPECT_EQ(result.voices[3], (Lines{"B0:CR:BLAN-2/PIZZ", "*", "B1:CR:PERI-5", "*", "O4:BL:##  -F", "*", "*", "*",
                                       "*", "*", "*", "*", "-"}));
    EXPECT_EQ(result.voices[2], (Lines{"O4:DC:##  -F", "O4:DC:RE  -6", "O4:BL:##  -F", "*", "*", "*", "*", "*", "*", "*",
                                       "O4:CR:##  -F", "*", "-"}));
    EXPECT_EQ(result.report.voices[0].sweeps, 1);
    EXPECT_EQ(result.report.voices[0].envelopesByLine, 1);
    EXPECT_EQ(result.report.loopLine, 8);
    // The arrangement is the one the MIDI import makes: slots the melody names, the lines whole.
    Document doc;
    ApplyVgmImport(doc, result);
    EXPECT_TRUE(doc.tempo.exact);
    EXPECT_EQ(doc.tempo.bpm, 150);
    EXPECT_EQ(doc.melodyList(0).lines().front(), "V1P1");
    // The rows are cut so that one starts at the loop's line 8.
    EXPECT_EQ(result.report.arrangement.sectionLines, 8);
    EXPECT_EQ(LoopRow(result.report), 1);
    EXPECT_EQ(doc.ending, MelodyEnding::loopAt(1));
}

TEST(VgmImport, TheFilesLoopBecomesTheMelodysLoopRowOrItsEnd)
{
    // A bar of LA 3, a bar of DO 4, rows of 6 frames; the loop at the second bar.
    for (const bool looped : {true, false}) {
        SCOPED_TRACE(looped ? "looped" : "played once");
        HandVgm f;
        for (int bar = 0; bar < 2; ++bar) {
            if (bar == 1 && looped)
                f.markLoop();
            for (int line = 0; line < 16; ++line) {
                f.tone(0, bar ? 214 : 254);
                f.volume(0, line % 2 ? 15 : 0);
                f.frames(6);
            }
        }
        const VgmImportResult result = ImportVgm(f.file());
        Document doc;
        ApplyVgmImport(doc, result);
        // The result let go of as it goes in makes the same song, its ending too.
        Document moved;
        ApplyVgmImport(moved, VgmImportResult(result));
        EXPECT_EQ(SongText(moved), SongText(doc));
        if (looped) { // the row the melody goes back to starts at the loop's line
            EXPECT_EQ(LoopRow(result.report) * result.report.arrangement.sectionLines, 16);
            EXPECT_EQ(doc.ending, MelodyEnding::loopAt(static_cast<int>(LoopRow(result.report))));
        } else {
            EXPECT_EQ(doc.ending, MelodyEnding::stop());
        }
    }
}

TEST(VgmImport, ACompressedFileReadsAsTheFileItself)
{
    const std::string file = TrackerFile().file();
    EXPECT_EQ(ImportVgm(Gzip(file)).voices, ImportVgm(file).voices);
    // Of several gzip members, as gzip -d reads them: their bytes joined.
    EXPECT_EQ(ImportVgm(Gzip(file.substr(0, 40)) + Gzip(file.substr(40))).voices, ImportVgm(file).voices);
}

// The Game Gear's stereo (0x4F dd) sends the channels left or right: the notes are the same.
TEST(VgmImport, TheGameGearsStereoIsPassedOver)
{
    HandVgm stereo = TrackerFile();
    stereo.stream.insert(0, "\x4F\xF0");
    stereo.stream.insert(stereo.stream.find('\x62') + 1, "\x4F\x0F"); // after the first frame's wait
    EXPECT_EQ(ImportVgm(stereo.file()).voices, ImportVgm(TrackerFile().file()).voices);
}

// The stream starts where the data offset says from version 1.50 on, and right after the 64-byte
// header before it or when the offset is 0: the same notes however the header is laid out.
TEST(VgmImport, TheStreamStartsWhereTheHeaderSaysForItsVersion)
{
    const std::string file = TrackerFile().file();
    const std::string stream = file.substr(kVgmHeaderSize);
    const auto laid = [&](std::uint32_t version, std::uint32_t offset, std::size_t padding) {
        std::string bytes = file.substr(0, kVgmHeaderSize) + std::string(padding, '\0') + stream;
        bytes.replace(0x04, 4, Le32(static_cast<std::uint32_t>(bytes.size() - 4)));
        bytes.replace(0x08, 4, Le32(version));
        bytes.replace(0x34, 4, Le32(offset));
        return bytes;
    };
    const struct {
        std::uint32_t version, offset;
        std::size_t padding;
    } layouts[] = {
        {0x171, 0xCC, 0xC0},     // a longer header: the stream at 0x100
        {0x151, 0x0C + 8, 8},    // eight bytes between the header and the stream
        {0x150, 0, 0},           // no offset: right after the header
        {0x110, 0x1000, 0},      // an offset before 1.50 is no offset
    };
    const auto writes = [](const std::string& bytes) {
        std::vector<std::pair<std::uint32_t, int>> out;
        const VgmLog log = ReadVgmLog(bytes);
        ChipWrite write;
        for (VgmWrites walk(log); walk.next(write);)
            out.emplace_back(write.sample, write.byte);
        return out;
    };
    const auto plain = writes(file);
    ASSERT_FALSE(plain.empty());
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.version);
        EXPECT_EQ(writes(laid(l.version, l.offset, l.padding)), plain);
    }
}

// What the file's timing and clock make of the same notes.
TEST(VgmImport, RowsRatesAndClocksGiveTheTempoAndThePitch)
{
    struct Case {
        const char* name;
        int rowFrames;
        std::uint32_t rate;
        std::uint32_t clock;
        int period; // at `clock`
        long bpm;
        bool pal;
        double speedError;
        const char* note;
    };
    const Case cases[] = {
        {"rows of 6 frames", 6, 60, chip::kClock, 254, 150, false, 0, "O3:DC:LA  -0"},
        // 128.57 BPM played at 129: the error said.
        {"rows of 7 frames", 7, 60, chip::kClock, 254, 129, false, (129 - 900.0 / 7) / (900.0 / 7), "O3:DC:LA  -0"},
        {"a PAL recording", 6, 50, chip::kClock, 254, 125, true, 0, "O3:DC:LA  -0"},
        // A 4 MHz chip plays period 284 as the console plays 254.
        {"another clock", 6, 60, 4000000, 284, 150, false, 0, "O3:DC:LA  -0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandVgm f;
        f.clock = c.clock;
        f.rate = c.rate;
        for (int row = 0; row < 8; ++row) {
            f.tone(0, c.period);
            f.volume(0, row % 2 ? 15 : 0);
            for (int i = 0; i < c.rowFrames; ++i) {
                f.stream += c.rate == 50 ? '\x63' : '\x62';
                f.samples += c.rate == 50 ? kVgmPalFrameSamples : kVgmNtscFrameSamples;
            }
        }
        const VgmImportResult result = ImportVgm(f.file());
        EXPECT_EQ(result.tempo.bpm, c.bpm);
        EXPECT_EQ(result.tempo.pal, c.pal);
        EXPECT_NEAR(result.report.speedError, c.speedError, 1e-9);
        EXPECT_EQ(Heard(result.voices[0]), (Lines{c.note, "rest", c.note, "rest", c.note, "rest", c.note}));
    }
}

TEST(VgmImport, NoiseAtTheRateOfASilentVoice3TakesTheNearestFixedRate)
{
    HandVgm f;
    f.tone(2, 60);   // near N/1024 (a period of 32 is N/1024, 64 N/2048): rate 2
    f.noise(4 | 3);  // white at tone 3's rate
    f.volume(3, 0);
    f.frames(6);
    f.volume(3, 15);
    f.tone(2, 254);
    f.volume(2, 3);  // tone 3 heard: the noise follows it, as on the chip
    f.noise(4 | 3);
    f.volume(3, 1);
    f.frames(6);
    const VgmImportResult result = ImportVgm(f.file());
    EXPECT_EQ(Heard(result.voices[3]), (Lines{"B2:DC:BLAN-0", "B3:DC:BLAN-1"}));
    EXPECT_EQ(result.report.voice3RateMapped, 1);
}

TEST(VgmImport, APeriodBetweenTwoNotesGoesToTheNearestAndIsReported)
{
    HandVgm f;
    f.tone(0, 247); // between LA 3 (254) and LA # 3 (240): 48 cents above LA 3
    f.volume(0, 0);
    f.frames(6);
    const VgmImportResult result = ImportVgm(f.file());
    EXPECT_EQ(Heard(result.voices[0]), Lines{"O3:DC:LA  -0"});
    EXPECT_EQ(result.report.voices[0].farNotes, 1);
    EXPECT_NEAR(result.report.voices[0].farthestCents, 1200 * std::log2(254.0 / 247), 1e-9);
}

// ---- Hostile files ----

struct Hostile {
    const char* name;
    std::function<std::string()> file;
    const char* reason; // a piece of the message
};

std::string Cut(std::string file, std::size_t size)
{
    file.resize(size);
    return file;
}

const Hostile kHostile[] = {
    {"not a VGM file", [] { return std::string("MThd\0\0\0\6", 8); }, "Ce n'est pas un fichier VGM"},
    {"cut in its header", [] { return Cut(TrackerFile().file(), 40); }, "coupé dans son en-tête"},
    {"cut in its stream", [] { return Cut(TrackerFile().file(), 100); }, "Le fichier VGM est coupé"},
    {"cut in a command",
     [] {
         HandVgm f;
         f.volume(0, 0);
         std::string file = f.file();
         file.pop_back(); // the end
         file.pop_back(); // the write's byte
         file.replace(4, 4, Le32(static_cast<std::uint32_t>(file.size() - 4)));
         return file;
     },
     "au milieu d'une commande"},
    {"a data byte before any latch",
     [] {
         HandVgm f;
         f.write(0x0F);
         f.volume(0, 0);
         return f.file();
     },
     "avant d'avoir choisi un registre"},
    {"waits past what the format counts",
     [] {
         HandVgm f;
         for (int i = 0; i < 65538; ++i)
             f.stream += "\x61\xFF\xFF";
         return f.file();
     },
     "dépassent ce que le format compte"},
    {"huge waits between two notes",
     [] {
         HandVgm f;
         f.tone(0, 254);
         f.volume(0, 0);
         f.frames(1);
         f.volume(0, 15);
         for (int i = 0; i < 40000; ++i)
             f.stream += "\x61\xFF\xFF";
         f.volume(0, 0);
         f.frames(1);
         return f.file();
     },
     "trop long"},
    {"no note", [] { return HandVgm().file(); }, "aucune note"},
    {"a YM2413 beside it",
     [] {
         HandVgm f;
         f.extraHeader = Le32(3579545);
         return f.file();
     },
     "YM2413"},
    {"two SN76489",
     [] {
         HandVgm f;
         f.clock = chip::kClock | 0x40000000;
         return f.file();
     },
     "deux SN76489"},
    {"no SN76489",
     [] {
         HandVgm f;
         f.clock = 0;
         return f.file();
     },
     "ne joue pas de SN76489"},
    {"a YM2612 write",
     [] {
         HandVgm f;
         f.stream += "\x52\x28\x00";
         return f.file();
     },
     "pour un autre circuit"},
    {"a write to a second SN76489",
     [] {
         HandVgm f;
         f.stream += "\x30\x9F";
         return f.file();
     },
     "second SN76489"},
    {"a damaged VGZ", [] { return Cut(Gzip(TrackerFile().file()), 30); }, "VGZ est endommagé"},
    // The loop point on no command: past the end, in the header, inside a write.
    {"a loop past the end",
     [] {
         HandVgm f = TrackerFile();
         f.loopAt = f.stream.size() + 100;
         return f.file();
     },
     "ne tombe sur aucune commande"},
    {"a loop in the header",
     [] {
         std::string file = TrackerFile().file();
         file.replace(0x1C, 4, Le32(0x08));
         return file;
     },
     "ne tombe sur aucune commande"},
    {"a loop inside a write",
     [] {
         HandVgm f = TrackerFile();
         f.loopAt = 2;
         return f.file();
     },
     "ne tombe sur aucune commande"},
    {"a VGZ that unpacks past 16 MiB",
     [] {
         HandVgm f;
         f.stream.assign(kMaxVgmBytes, '\x62');
         return Gzip(f.file());
     },
     "dépasse 16 Mio"},
    {"a VGM file over 16 MiB",
     [] {
         HandVgm f;
         f.stream.assign(kMaxVgmBytes, '\x62');
         return f.file();
     },
     "dépasse 16 Mio"},
};

TEST(VgmImport, HostileFilesAreRefusedWithTheirReason)
{
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.name);
        try {
            ImportVgm(h.file());
            ADD_FAILURE() << "accepted";
        } catch (const VgmFileError& error) {
            EXPECT_NE(std::string(error.what()).find(h.reason), std::string::npos) << error.what();
        }
    }
}

// The import refuses a song too long as soon as no grid could make it short enough: it never
// refuses one of the longest it takes. A note, then silence: the rows are 15 frames at most, and
// a file as long as 100,000 of them is taken, half a frame more refused. Notes on every other frame
// up to line 100,000, and frames off that grid: 2 % of them are taken, one more refused.
TEST(VgmImport, TheLongestSongsAreTakenAndALittleLongerRefused)
{
    const auto held = [](int frames) {
        HandVgm f;
        f.tone(0, 254);
        f.volume(0, 0);
        f.frames(30);
        f.volume(0, 15);
        f.stream.append(static_cast<std::size_t>(frames - 30), '\x62');
        f.samples += static_cast<std::uint32_t>(frames - 30) * kVgmNtscFrameSamples;
        return f.file();
    };
    // Tone 1 on every fourth frame for two: a start or an end on every other frame, to line
    // 100,000 of 2 frames; tone 2 struck on `off` odd frames, off the grid.
    const auto offGrid = [](int off) {
        HandVgm f;
        f.tone(0, 254);
        f.tone(1, 300);
        for (int i = 0; i < 50000; ++i) {
            f.volume(0, 0);
            if (i < off)
                f.volume(1, 15);
            f.frames(1);
            if (i < off)
                f.volume(1, 0);
            f.frames(1);
            f.volume(0, 15);
            f.frames(2);
        }
        return f.file();
    };
    const struct {
        const char* name;
        std::string file;
        bool taken;
    } cases[] = {{"silence to line 100,000", held(15 * kMaxImportLines + 7), true},
                 {"silence half a frame longer", held(15 * kMaxImportLines + 8), false},
                 {"2 % off the grid", offGrid(2040), true},
                 {"a frame more off the grid", offGrid(2041), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const VgmImportResult result = ImportVgm(c.file);
            EXPECT_TRUE(c.taken);
            EXPECT_EQ(result.report.arrangement.tuneLines, kMaxImportLines);
        } catch (const VgmFileError& error) {
            EXPECT_FALSE(c.taken);
            EXPECT_NE(std::string(error.what()).find("trop long"), std::string::npos) << error.what();
        }
    }
}

TEST(VgmImportProgram, WritesTheSongAndItsReportOrNothingWithTheReason)
{
    const test::TempDir tmp;
    const std::string dir = tmp.path();
    const std::string program = std::string(SONORAK_BIN_DIR) + "/sonorak-import";
    test::WriteFile(dir + "/tune.vgz", Gzip(TrackerFile().file()));
    ASSERT_EQ(test::Run({program, dir + "/tune.vgz", "-o", dir + "/tune.mus"}, dir + "/out", dir + "/err"), 0)
        << test::ReadFile(dir + "/err");
    EXPECT_EQ(test::ReadFile(dir + "/out").rfind("Tempo : 150 BPM (« Tempo précis »", 0), 0u) << test::ReadFile(dir + "/out");
    Document doc;
    LoadSongText(doc, test::ReadFile(dir + "/tune.mus"));
    EXPECT_EQ(doc.voiceList(0).lines().front(), "O3:NO:LA  -0/PIAN");

    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.name);
        test::WriteFile(dir + "/bad.vgm", h.file());
        EXPECT_EQ(test::Run({program, dir + "/bad.vgm", "-o", dir + "/bad.mus"}, dir + "/out", dir + "/err"), 1);
        EXPECT_NE(test::ReadFile(dir + "/err").find(h.reason), std::string::npos) << test::ReadFile(dir + "/err");
        EXPECT_NE(::access((dir + "/bad.mus").c_str(), F_OK), 0);
    }
    // The MIDI import's options do not apply to a VGM file.
    EXPECT_EQ(test::Run({program, dir + "/tune.vgz", "-o", dir + "/other.mus", "--no-drums"}, dir + "/out", dir + "/err"), 2);
    EXPECT_NE(::access((dir + "/other.mus").c_str(), F_OK), 0);
}

TEST(VgmImportProgram, MemoryWithinSixteenTimesTheFile)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory takes far more address space than any limit here";
#endif
    // One note held through a tremolo, its attenuation 0 and 2 on alternate frames: an envelope
    // of 200,000 steps that no sweep fits, written line by line.
    HandVgm tremolo;
    tremolo.tone(0, 0x20E);
    for (int frame = 0; frame < 200000; ++frame) {
        tremolo.volume(0, frame % 2 * 2);
        tremolo.frames(1);
    }
    // A note struck every sixth frame, 40,000 times: notes many and short.
    HandVgm struck;
    struck.tone(0, 0x20E);
    for (int i = 0; i < 40000; ++i) {
        struck.volume(0, 0);
        struck.frames(3);
        struck.volume(0, 15);
        struck.frames(3);
    }
    // A song rendered here with every voice as long as the import takes: the most lines for its bytes.
    std::mt19937 random(7);
    Document doc;
    doc.tempo = Tempo{150, false, true};
    for (int v = 0; v < kVoiceLists; ++v)
        doc.voiceList(v).assign(RandomVoice(random, v == kNoiseVoice, kMaxImportLines - 1000));
    const std::string rendered = RenderedPattern(doc);
    // The largest file read, a note struck on every other frame: a song far too long, which is
    // refused as such, not for want of memory.
    HandVgm dense;
    dense.tone(0, 0x20E);
    while (dense.stream.size() + 6 < kMaxVgmBytes - kVgmHeaderSize - 1) {
        dense.volume(0, 0);
        dense.frames(1);
        dense.volume(0, 15);
        dense.frames(1);
    }
    const std::string denseFile = dense.file();
    // Every voice held through a million frames, never silent, its attenuation moving every third
    // frame: four envelopes as long as the file, cut into sweeps as far as they go, then written
    // line by line.
    HandVgm envelopes;
    for (int channel = 0; channel < 3; ++channel)
        envelopes.tone(channel, 0x20E);
    envelopes.noise(4);
    for (int step = 0; step < 333333; ++step) {
        for (int channel = 0; channel < 4; ++channel)
            envelopes.volume(channel, step % 2 * 6);
        envelopes.frames(3);
    }
    const std::string envelopesFile = envelopes.file();
    // Every voice a new note on every frame up to the most lines a voice may have: each tone's
    // period moved in its low four bits alone (one write), the noise's rate changed, nine bytes a
    // line for four voices of new notes.
    HandVgm quad;
    for (int channel = 0; channel < 3; ++channel) {
        quad.tone(channel, 0x20);
        quad.volume(channel, 0);
    }
    quad.noise(4);
    quad.volume(3, 0);
    for (int line = 0; line < kMaxImportLines - 10; ++line) {
        for (int channel = 0; channel < 3; ++channel)
            quad.write(0x80 | channel << 5 | (line + channel) % 2 * 8);
        quad.noise(4 + line % 3);
        quad.frames(1);
    }
    const std::string quadFile = quad.file();
    // A melody of 495 rows of 128 lines as the console plays it, at 900 BPM in tempo bands: a
    // frame a line, every line of every voice a new note, the volumes written again at every
    // frame, and the lines drifting off the rows, so the import finds no section twice and keeps
    // the whole tune in one slot a voice.
    const auto pick = [&](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
    Document console;
    console.tempo = Tempo{900, false, false};
    for (int slot = 0; slot < kAllSlots; ++slot) {
        if (slot == SlotOf(2, 5))
            continue; // V3P5 has no form in the melody table
        Lines lines;
        for (int line = 0; line < 128; ++line)
            lines.push_back(SlotVoice(slot) == kNoiseVoice ? BuildNoiseLine(pick(2), pick(3), 3, pick(15))
                                                           : BuildNoteLine(pick(12) + 1, pick(4) + 2, 3, pick(15)));
        lines.emplace_back("-");
        console.slotList(slot).assign(lines);
    }
    for (int v = 0; v < kVoiceLists; ++v) {
        Lines rows;
        for (int row = 0; row < 495; ++row)
            rows.push_back(SlotName(SlotOf(v, pick(kRowSlots[static_cast<std::size_t>(v)]) + 1)));
        console.melodyList(v).assign(rows);
    }
    MemorySink consoleSink;
    os7::RenderConsoleMelody(console, consoleSink);
    const std::string consoleFile(consoleSink.bytes.begin(), consoleSink.bytes.end());
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    const struct {
        const char* name;
        std::string file;  // as written
        std::size_t bytes; // its size as read: a VGZ counts unpacked
        const char* refusal; // what sonorak-import says when it refuses the file
    } cases[] = {{"tremolo.vgm", tremolo.file(), tremolo.file().size(), nullptr},
                 {"struck.vgm", struck.file(), struck.file().size(), nullptr},
                 {"tremolo.vgz", Gzip(tremolo.file()), tremolo.file().size(), nullptr},
                 {"rendered.vgm", rendered, rendered.size(), nullptr},
                 {"envelopes.vgm", envelopesFile, envelopesFile.size(), nullptr},
                 {"quad.vgm", quadFile, quadFile.size(), nullptr},
                 {"console.vgm", consoleFile, consoleFile.size(), nullptr},
                 {"dense.vgm", denseFile, denseFile.size(), "Le morceau importé serait trop long"},
                 {"dense.vgz", Gzip(denseFile), denseFile.size(), "Le morceau importé serait trop long"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(dir + "/" + c.name, c.file);
        ::unlink((dir + "/out.mus").c_str());
        const int status = test::Run({"prlimit", "--as=" + std::to_string((16u << 20) + 16 * c.bytes),
                                      std::string(SONORAK_BIN_DIR) + "/sonorak-import", dir + "/" + c.name, "-o", dir + "/out.mus"},
                                     dir + "/out", dir + "/err");
        if (c.refusal) {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(test::ReadFile(dir + "/err").find(c.refusal), 0u) << test::ReadFile(dir + "/err");
            EXPECT_NE(::access((dir + "/out.mus").c_str(), F_OK), 0);
            continue;
        }
        ASSERT_EQ(status, 0) << test::ReadFile(dir + "/err");
        Document doc;
        LoadSongText(doc, test::ReadFile(dir + "/out.mus"));
        EXPECT_GT(doc.voiceList(0).lines().size(), 1u);
    }
}

} // namespace
