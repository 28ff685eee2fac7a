// MIDI import: files built here byte by byte, and files written by abc2midi from ABC tunes.
#include "codegen/module.h"
#include "files/song_file.h"
#include "files/text_file.h"
#include "import/midi_import.h"
#include "model/errors.h"
#include "test_support.h"
#include "vgm/flatten.h"
#include "vgm/vgm_writer.h"

#include <gtest/gtest.h>

#include <sstream>

#include <cstdint>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

using namespace sonorak;

namespace {

using Lines = std::vector<std::string>;

// ---- A Standard MIDI File, written by hand ----

struct Event {
    std::uint32_t delta;
    std::vector<int> bytes;
};

Event On(std::uint32_t delta, int channel, int key, int velocity = 64)
{
    return {delta, {0x90 | (channel - 1), key, velocity}};
}
Event Off(std::uint32_t delta, int channel, int key) { return {delta, {0x80 | (channel - 1), key, 0}}; }
Event Cc(std::uint32_t delta, int channel, int controller, int value)
{
    return {delta, {0xB0 | (channel - 1), controller, value}};
}
Event Bend(std::uint32_t delta, int channel) { return {delta, {0xE0 | (channel - 1), 0, 0x50}}; }
Event SetTempo(std::uint32_t delta, int microseconds)
{
    return {delta, {0xFF, 0x51, 3, microseconds >> 16 & 0xFF, microseconds >> 8 & 0xFF, microseconds & 0xFF}};
}

std::string Big(std::uint32_t value, int width)
{
    std::string out;
    for (int i = width - 1; i >= 0; --i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
    return out;
}

std::string Track(const std::vector<Event>& events)
{
    std::string data;
    for (const Event& e : events) {
        std::string vlq(1, static_cast<char>(e.delta & 0x7F));
        for (std::uint32_t d = e.delta >> 7; d; d >>= 7)
            vlq.insert(vlq.begin(), static_cast<char>(0x80 | (d & 0x7F)));
        data += vlq;
        for (const int b : e.bytes)
            data += static_cast<char>(b);
    }
    data += std::string("\x00\xFF\x2F\x00", 4);
    return "MTrk" + Big(static_cast<std::uint32_t>(data.size()), 4) + data;
}

constexpr int kQuarter = 96; // ticks per quarter note in the files below; a sixteenth is 24

std::string Smf(const std::vector<std::vector<Event>>& tracks, int format = 1, int division = kQuarter)
{
    std::string out = "MThd" + Big(6, 4) + Big(static_cast<std::uint32_t>(format), 2) +
                      Big(static_cast<std::uint32_t>(tracks.size()), 2) + Big(static_cast<std::uint32_t>(division), 2);
    for (const auto& t : tracks)
        out += Track(t);
    return out;
}

// ---- Expected voices ----

// Note lines, each followed by the continuation lines of its duration, and the closing "-".
Lines Voice(std::initializer_list<const char*> notes)
{
    Lines out;
    for (const char* note : notes) {
        out.emplace_back(note);
        const std::string code = std::string(note).substr(3, 2);
        const int more = code == "BL" ? 7 : code == "NO" ? 3 : code == "CR" ? 1 : 0;
        out.insert(out.end(), static_cast<std::size_t>(more), "*");
    }
    out.emplace_back("-");
    return out;
}

ImportOptions Channels(int a, int b = 0, int c = 0, int volume = -1)
{
    ImportOptions o;
    o.reduce = false;
    o.channels = {a, b, c};
    o.volume = volume;
    return o;
}

ImportOptions Reduce(int volume = -1)
{
    ImportOptions o;
    o.volume = volume;
    return o;
}

const std::string kNoVoice = "(aucun canal) : notes écrites 0, replacées sur la grille 0, déplacées d'octave 0";

struct Case {
    const char* name;
    std::string midi;
    ImportOptions options;
    std::array<Lines, 3> voices;
    Lines report; // checked when given
};

const Case kCases[] = {
    {"a melody with every length and a rest, after a leading rest",
     Smf({{On(kQuarter, 1, 60), Off(96, 1, 60), On(0, 1, 62), Off(48, 1, 62), On(0, 1, 64), Off(24, 1, 64),
           On(48, 1, 65), Off(192, 1, 65), On(0, 1, 67), Off(384, 1, 67)}}),
     Reduce(),
     {Voice({"O3:NO:##  -F", "O3:NO:DO  -6", "O3:CR:RE  -6", "O3:DC:MI  -6", "O3:CR:##  -F", "O3:BL:FA  -6",
             "O3:BL:SOL -6", "O3:BL:SOL -6"}),
      Voice({}), Voice({})},
     {"Tempo : 120 BPM", "Voix 1 (canal 1) : notes écrites 5, replacées sur la grille 0, déplacées d'octave 0",
      "Voix 2 " + kNoVoice, "Voix 3 " + kNoVoice, "Notes abandonnées : 0 (accords 0, trop courtes 0)"}},

    {"two channels, one per voice, in the order chosen; the third voice left empty",
     Smf({{SetTempo(0, 600000)}, {On(0, 1, 64), Off(96, 1, 64)}, {On(0, 2, 48, 127), Off(192, 2, 48)}}),
     Channels(2, 1),
     {Voice({"O2:BL:DO  -0"}), Voice({"O3:NO:MI  -6", "O3:NO:##  -F"}), Voice({})},
     {"Tempo : 100 BPM",
      "Voix 1 (canal 2) : notes écrites 1, replacées sur la grille 0, déplacées d'octave 0, abandonnées 0 (accords 0, trop courtes 0)",
      "Voix 2 (canal 1) : notes écrites 1, replacées sur la grille 0, déplacées d'octave 0, abandonnées 0 (accords 0, trop courtes 0)",
      "Voix 3 " + kNoVoice + ", abandonnées 0 (accords 0, trop courtes 0)"}},

    {"a chord in one channel keeps the highest; a lower note still sounding comes back; one covered whole is dropped",
     Smf({{On(0, 1, 60), On(0, 1, 64), On(0, 1, 67), On(0, 1, 57), Off(48, 1, 67), Off(0, 1, 57), Off(48, 1, 64),
           Off(96, 1, 60)}}),
     Channels(1),
     {Voice({"O3:CR:SOL -6", "O3:CR:MI  -6", "O3:NO:DO  -6"}), Voice({}), Voice({})},
     {"Tempo : 120 BPM",
      "Voix 1 (canal 1) : notes écrites 3, replacées sur la grille 0, déplacées d'octave 0, abandonnées 1 (accords 1, trop courtes 0)",
      "Voix 2 " + kNoVoice + ", abandonnées 0 (accords 0, trop courtes 0)",
      "Voix 3 " + kNoVoice + ", abandonnées 0 (accords 0, trop courtes 0)"}},

    {"four notes struck together: the highest, the lowest, then from the top",
     Smf({{On(0, 1, 72), On(0, 1, 64), On(0, 1, 67), On(0, 2, 60), Off(96, 1, 72), Off(0, 1, 64), Off(0, 1, 67),
           Off(0, 2, 60)}}),
     Reduce(),
     {Voice({"O4:NO:DO  -6"}), Voice({"O3:NO:SOL -6"}), Voice({"O3:NO:DO  -6"})},
     {"Tempo : 120 BPM", "Voix 1 (canal 1) : notes écrites 1, replacées sur la grille 0, déplacées d'octave 0",
      "Voix 2 (canal 1) : notes écrites 1, replacées sur la grille 0, déplacées d'octave 0",
      "Voix 3 (canal 2) : notes écrites 1, replacées sur la grille 0, déplacées d'octave 0",
      "Notes abandonnées : 1 (accords 1, trop courtes 0)"}},

    {"a sounding note keeps its voice; a chord of three fills the voices from the top",
     Smf({{On(0, 1, 57), On(96, 2, 76), Off(96, 1, 57), Off(0, 2, 76), On(0, 2, 74), Off(96, 2, 74),
           On(0, 1, 60), On(0, 1, 55), On(0, 2, 64), Off(48, 1, 60), Off(0, 1, 55), Off(0, 2, 64)}}),
     Reduce(),
     {Voice({"O2:BL:LA  -6", "O4:NO:RE  -6", "O3:CR:MI  -6"}),
      Voice({"O4:NO:##  -F", "O4:NO:MI  -6", "O4:NO:##  -F", "O3:CR:DO  -6"}),
      Voice({"O2:BL:##  -F", "O2:NO:##  -F", "O2:CR:SOL -6"})},
     {}},

    {"the drums of channel 10 are left out of the reduction",
     Smf({{On(0, 10, 36, 127), On(0, 1, 60), Off(96, 10, 36), Off(0, 1, 60), On(0, 10, 38), Off(96, 10, 38)}}),
     Reduce(),
     {Voice({"O3:NO:DO  -6"}), Voice({}), Voice({})},
     {"Tempo : 120 BPM", "Voix 1 (canal 1) : notes écrites 1, replacées sur la grille 0, déplacées d'octave 0",
      "Voix 2 " + kNoVoice, "Voix 3 " + kNoVoice, "Notes abandonnées : 0 (accords 0, trop courtes 0)"}},

    {"the sustain pedal holds a released note; striking the key again ends it",
     Smf({{Cc(0, 1, 64, 127), On(0, 1, 60), Off(24, 1, 60), On(24, 1, 60), Off(24, 1, 60), Cc(72, 1, 64, 0),
           On(0, 1, 62), Off(24, 1, 62)}}),
     Channels(1),
     {Voice({"O3:CR:DO  -6", "O3:NO:DO  -6", "O3:DC:RE  -6"}), Voice({}), Voice({})},
     {}},

    {"notes off the grid go to the nearest sixteenth; a note too short takes one only where there is room",
     Smf({{On(10, 1, 60), Off(90, 1, 60), On(0, 1, 62), Off(5, 1, 62), On(45, 1, 64), On(20, 1, 65), Off(2, 1, 65),
           Off(68, 1, 64)}}),
     Channels(1),
     {Voice({"O3:NO:DO  -6", "O3:DC:RE  -6", "O3:DC:##  -F", "O3:NO:MI  -6"}), Voice({}), Voice({})},
     {"Tempo : 120 BPM",
      "Voix 1 (canal 1) : notes écrites 3, replacées sur la grille 3, déplacées d'octave 0, abandonnées 1 (accords 0, trop courtes 1)",
      "Voix 2 " + kNoVoice + ", abandonnées 0 (accords 0, trop courtes 0)",
      "Voix 3 " + kNoVoice + ", abandonnées 0 (accords 0, trop courtes 0)"}},

    {"notes out of the chip's range move by whole octaves",
     Smf({{On(0, 1, 30), Off(96, 1, 30), On(0, 1, 127), Off(96, 1, 127), On(0, 1, 45), Off(96, 1, 45),
           On(0, 1, 119), Off(96, 1, 119)}}),
     Reduce(),
     {Voice({"O2:NO:FA #-6", "O7:NO:SOL -6", "O1:NO:LA  -6", "O7:NO:SI  -6"}), Voice({}), Voice({})},
     {"Tempo : 120 BPM", "Voix 1 (canal 1) : notes écrites 4, replacées sur la grille 0, déplacées d'octave 2",
      "Voix 2 " + kNoVoice, "Voix 3 " + kNoVoice, "Notes abandonnées : 0 (accords 0, trop courtes 0)"}},

    {"velocity with the channel volume and the expression at each note's start",
     Smf({{Cc(0, 1, 7, 64), On(0, 1, 60, 127), Off(24, 1, 60), Cc(0, 1, 11, 64), On(0, 1, 60, 127), Off(24, 1, 60),
           Cc(0, 1, 7, 0), On(0, 1, 60, 127), Cc(0, 1, 7, 127), Cc(0, 1, 11, 127), Off(24, 1, 60),
           On(0, 1, 60, 127), Off(24, 1, 60)}}),
     Reduce(),
     {Voice({"O3:DC:DO  -6", "O3:DC:DO  -C", "O3:DC:DO  -E", "O3:DC:DO  -0"}), Voice({}), Voice({})},
     {}},

    {"one volume for every note",
     Smf({{On(0, 1, 60, 1), Off(24, 1, 60), On(0, 1, 60, 127), Off(24, 1, 60)}}),
     Reduce(15),
     {Voice({"O3:DC:DO  -F", "O3:DC:DO  -F"}), Voice({}), Voice({})},
     {}},

    {"the first tempo is the import's; later changes and pitch bends are counted, the grid stays in ticks",
     Smf({{SetTempo(0, 500000), SetTempo(96, 250000), SetTempo(96, 250000), SetTempo(96, 400000)},
           {On(0, 1, 60), Bend(10, 1), Bend(10, 1), Off(76, 1, 60), On(0, 1, 62), Bend(0, 1), Off(96, 1, 62)}}),
     Reduce(),
     {Voice({"O3:NO:DO  -6", "O3:NO:RE  -6"}), Voice({}), Voice({})},
     {"Tempo : 120 BPM (changements de tempo ignorés : 2)",
      "Voix 1 (canal 1) : notes écrites 2, replacées sur la grille 0, déplacées d'octave 0", "Voix 2 " + kNoVoice,
      "Voix 3 " + kNoVoice, "Notes abandonnées : 0 (accords 0, trop courtes 0)",
      "Variations de hauteur (pitch bend) ignorées : 3"}},

    {"a key struck again before its release ends the first note; a note never released ends with the file",
     Smf({{On(0, 1, 60), On(48, 1, 60), Off(48, 1, 60), Off(48, 1, 60), On(0, 1, 62), On(96, 1, 64), Off(0, 1, 64)}},
         0),
     Reduce(),
     {Voice({"O3:CR:DO  -6", "O3:CR:DO  -6", "O3:CR:##  -F", "O3:NO:RE  -6", "O3:DC:MI  -6"}), Voice({}),
      Voice({})},
     {}},

    {"events the import does not read keep their time: system exclusive, escapes, programs, text",
     [] {
         std::string midi = Smf({{{0, {0xF0, 3, 0x43, 0x12, 0xF7}}, {0, {0xC0, 5}}, On(0, 1, 60), {48, {0xF7, 1, 0xF8}},
                                  {24, {0xFF, 0x01, 2, 'l', 'a'}}, {24, {0xD0, 40}}, Off(0, 1, 60), {24, {0xA0, 60, 9}},
                                  On(72, 1, 62), {48, {62, 0}}}});
         // An unknown chunk before the track is skipped; running status (62, 0) ends the second note.
         return midi.substr(0, 14) + "XTRA" + Big(2, 4) + "ab" + midi.substr(14);
     }(),
     Reduce(),
     {Voice({"O3:NO:DO  -6", "O3:NO:##  -F", "O3:CR:RE  -6"}), Voice({}), Voice({})},
     {}},

    {"two channels sounding one key together give one note",
     Smf({{On(0, 1, 60), On(0, 2, 60), On(0, 3, 55), Off(48, 1, 60), Off(48, 2, 60), Off(0, 3, 55)}}),
     Reduce(),
     {Voice({"O3:NO:DO  -6"}), Voice({"O2:NO:SOL -6"}), Voice({})},
     {}},
};

class Import : public testing::TestWithParam<Case> {};

TEST_P(Import, VoicesAndReport)
{
    const Case& c = GetParam();
    const ImportResult result = ImportMidi(c.midi, c.options);
    for (std::size_t v = 0; v < 3; ++v)
        EXPECT_EQ(result.voices[v], c.voices[v]) << "voice " << v + 1;
    if (!c.report.empty()) {
        EXPECT_EQ(ImportReportLines(result.report), c.report);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Import, testing::ValuesIn(kCases));

TEST(Import, BadInputsSayWhyInFrench)
{
    const std::string good = Smf({{On(0, 1, 60), Off(96, 1, 60)}});
    std::string fewerTracks = good;
    fewerTracks[11] = 2;
    std::string eventCut = "MThd" + Big(6, 4) + Big(0, 2) + Big(1, 2) + Big(96, 2) + "MTrk" + Big(3, 4) +
                           std::string("\x00\x90\x3C", 3);
    struct Bad {
        const char* name;
        std::string bytes;
        ImportOptions options;
        const char* message;
    } const cases[] = {
        {"empty", "", Reduce(), "Ce fichier n'est pas un fichier MIDI"},
        {"a WAV file", "RIFF\x24\0\0\0WAVEfmt ", Reduce(), "Ce fichier n'est pas un fichier MIDI"},
        {"a header too short", "MThd" + Big(4, 4) + Big(0, 2) + Big(1, 2), Reduce(), "Ce fichier n'est pas un fichier MIDI"},
        {"cut in its header", good.substr(0, 12), Reduce(), "Le fichier MIDI est tronqué"},
        {"cut in its track", good.substr(0, good.size() - 3), Reduce(), "Le fichier MIDI est tronqué"},
        {"fewer tracks than its header says", fewerTracks, Reduce(), "Le fichier MIDI est tronqué"},
        {"an event running past its track", eventCut, Reduce(),
         "Le fichier MIDI est abîmé : une de ses pistes est illisible"},
        {"format 2", Smf({{On(0, 1, 60), Off(96, 1, 60)}}, 2), Reduce(),
         "Les fichiers MIDI de format 2 (pistes indépendantes) ne sont pas pris en charge"},
        {"SMPTE frames", Smf({{On(0, 1, 60), Off(96, 1, 60)}}, 1, 0xE728), Reduce(),
         "Les fichiers MIDI dont le temps est compté en images SMPTE ne sont pas pris en charge"},
        {"no notes", Smf({{SetTempo(0, 500000)}}), Reduce(), "Le fichier MIDI ne contient aucune note"},
        {"drums only", Smf({{On(0, 10, 36), Off(96, 10, 36)}}), Reduce(),
         "Le fichier MIDI ne contient aucune note hors du canal 10 (percussions)"},
        {"channels without notes", good, Channels(3, 4), "Les canaux choisis ne contiennent aucune note"},
        {"running status with none to run", "MThd" + Big(6, 4) + Big(0, 2) + Big(1, 2) + Big(96, 2) + "MTrk" + Big(7, 4) +
                                                std::string("\x00\x3C\x40\x00\xFF\x2F\x00", 7),
         Reduce(), "Le fichier MIDI est abîmé : une de ses pistes est illisible"},
        {"over 16 MiB", good + std::string(kMaxMidiFileBytes, '\0'), Reduce(), "Le fichier MIDI est trop grand (plus de 16 Mio)"},
        {"format 0 with two tracks", Smf({{On(0, 1, 60), Off(96, 1, 60)}, {}}, 0), Reduce(),
         "Le fichier MIDI est abîmé : une de ses pistes est illisible"},
        {"a note past 100,000 lines", Smf({{On(96 * 25000, 1, 60), Off(96, 1, 60)}}), Reduce(),
         "Le morceau importé serait trop long : plus de 100000 lignes par voix"},
    };
    for (const Bad& bad : cases) {
        SCOPED_TRACE(bad.name);
        try {
            ImportMidi(bad.bytes, bad.options);
            ADD_FAILURE() << "no error";
        } catch (const MidiFileError& error) {
            EXPECT_STREQ(error.what(), bad.message);
        }
    }
    EXPECT_THROW(SummariseMidi(good.substr(0, 20)), MidiFileError);
}

TEST(Import, ChannelSummaryAndNames)
{
    const std::string midi = Smf({{On(0, 3, 70), On(0, 3, 50), On(0, 1, 60), Off(96, 3, 70), Off(0, 3, 50),
                                   Off(0, 1, 60), On(0, 3, 62), Off(96, 3, 62)}});
    const std::vector<ChannelSummary> summary = SummariseMidi(midi);
    ASSERT_EQ(summary.size(), 2u);
    EXPECT_EQ(summary[0].channel, 1);
    EXPECT_EQ(summary[0].notes, 1);
    EXPECT_EQ(summary[1].channel, 3);
    EXPECT_EQ(summary[1].notes, 3);
    EXPECT_EQ(summary[1].lowest, 50);
    EXPECT_EQ(summary[1].highest, 70);
    EXPECT_EQ(MidiNoteName(69), "LA 3");
    EXPECT_EQ(MidiNoteName(61), "DO # 3");
    EXPECT_EQ(MidiNoteName(68), "SOL# 3");
    EXPECT_EQ(MidiNoteName(0), "DO -2");
}

TEST(Import, ChipVolumeInTwoDecibelSteps)
{
    struct Row {
        int velocity, volume, expression, chip;
    } const rows[] = {{127, 127, 127, 0}, {64, 127, 127, 6}, {127, 64, 127, 6}, {127, 127, 64, 6},
                      {100, 100, 127, 4}, {64, 64, 64, 14}, {1, 127, 127, 14},  {127, 0, 127, 14}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.velocity) + " " + std::to_string(r.volume) + " " + std::to_string(r.expression));
        EXPECT_EQ(ChipVolume(r.velocity, r.volume, r.expression), r.chip);
    }
}

// ---- Files written by abc2midi from ABC tunes ----

std::string Abc2Midi(const std::string& abc)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    EXPECT_EQ(test::Run({"abc2midi", test::DataPath("midi/" + abc), "-o", dir + "/tune.mid"}, dir + "/log"), 0)
        << test::ReadFile(dir + "/log");
    return test::ReadFile(dir + "/tune.mid");
}

TEST(ImportAbc2Midi, EveryLengthAndRests)
{
    const ImportResult result = ImportMidi(Abc2Midi("lengths.abc"), Reduce(0));
    EXPECT_EQ(result.voices[0], Voice({"O3:BL:DO  -0", "O3:BL:DO  -0", "O3:BL:RE  -0", "O3:NO:MI  -0", "O3:CR:FA  -0",
                                       "O3:DC:SOL -0", "O3:DC:##  -F", "O3:BL:LA  -0", "O3:NO:LA  -0", "O3:CR:##  -F",
                                       "O2:CR:SI  -0"}));
    EXPECT_EQ(result.report.bpm, 90);
}

TEST(ImportAbc2Midi, TwoVoicesWithChordsReduced)
{
    const std::string midi = Abc2Midi("chords.abc");
    const ImportResult result = ImportMidi(midi, Reduce(0));
    // Four notes at once: the top of the chord, the bass, then the next from the top.
    EXPECT_EQ(result.voices[0], Voice({"O4:NO:RE  -0", "O4:NO:FA #-0", "O4:BL:SOL -0"}));
    EXPECT_EQ(result.voices[1], Voice({"O3:NO:SI  -0", "O3:NO:LA  -0", "O4:BL:RE  -0"}));
    EXPECT_EQ(result.voices[2], Voice({"O2:BL:SOL -0", "O2:BL:RE  -0"}));
    EXPECT_EQ(result.report.dropped[0].inChords, 3);

    const ImportResult bass = ImportMidi(midi, Channels(0, 2, 0, 0));
    EXPECT_EQ(bass.voices[0], Voice({}));
    EXPECT_EQ(bass.voices[1], Voice({"O2:BL:SOL -0", "O2:BL:RE  -0"}));
}

std::uint32_t VgmSamples(const Bytes& vgm)
{
    return vgm[0x18] | vgm[0x19] << 8 | vgm[0x1A] << 16 | static_cast<std::uint32_t>(vgm[0x1B]) << 24;
}

// The imported voices, arranged as one pattern each, give a module that sdasz80 assembles and a
// melody as long as the voices.
TEST(ImportAbc2Midi, ExportsAndAssembles)
{
    const ImportResult result = ImportMidi(Abc2Midi("chords.abc"), Reduce());
    Document doc;
    for (int v = 0; v < 3; ++v) {
        doc.voices[static_cast<std::size_t>(v)].assign(result.voices[static_cast<std::size_t>(v)]);
        doc.patterns[static_cast<std::size_t>(v * kSlotsPerVoice)].assign(result.voices[static_cast<std::size_t>(v)]);
        doc.melody[static_cast<std::size_t>(v)].assign({SlotName(v * kSlotsPerVoice)});
    }
    TextLines module;
    GenerateModule(doc, module);
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    test::WriteFile(dir + "/tune.s", JoinLines(module));
    EXPECT_EQ(test::Run({"sdasz80", "-plosgff", dir + "/tune.rel", dir + "/tune.s"}, dir + "/log"), 0)
        << test::ReadFile(dir + "/log");

    const Bytes pattern = RenderVGM(doc.voices[0], doc.voices[1], doc.voices[2], doc.tempo);
    FlattenMelody(doc);
    const Bytes melody = RenderVGM(doc.flattened[0], doc.flattened[1], doc.flattened[2], doc.tempo);
    ASSERT_GT(melody.size(), 0x1Cu);
    // The pattern plays the closing "-" of the voices as one more step; the melody leaves it out.
    EXPECT_EQ(VgmSamples(pattern) * 16, VgmSamples(melody) * 17);
}

} // namespace

// ---- The program ----

namespace {

struct Outcome {
    int status;
    std::string out, err;
};

Outcome RunImport(const std::string& arguments, const std::string& input = "/dev/null")
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    std::vector<std::string> args{std::string(SONORAK_BIN_DIR) + "/sonorak-import"};
    std::istringstream words(arguments); // the cases hold no blank inside an argument
    for (std::string word; words >> word;)
        args.push_back(word);
    const int status = test::Run(args, dir + "/out", dir + "/err", input);
    return {status, test::ReadFile(dir + "/out"), test::ReadFile(dir + "/err")};
}

const std::string kTwoChannels = Smf({{On(0, 1, 64), Off(96, 1, 64)}, {On(0, 2, 48, 127), Off(192, 2, 48)}});

std::string SongOf(const std::array<Lines, 3>& voices)
{
    Document doc;
    for (std::size_t v = 0; v < 3; ++v)
        doc.voices[v].assign(voices[v]);
    return SongText(doc);
}

} // namespace

TEST(ImportProgram, WritesTheSongAndTheReport)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    test::WriteFile(dir + "/in.mid", kTwoChannels);
    const Outcome toFile = RunImport(dir + "/in.mid --channels 2,1 -o " + dir + "/song.mus");
    EXPECT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(test::ReadFile(dir + "/song.mus"),
              SongOf({Voice({"O2:BL:DO  -0"}), Voice({"O3:NO:MI  -6", "O3:NO:##  -F"}), Voice({})}));
    EXPECT_EQ(toFile.out.substr(0, 17), "Tempo : 120 BPM\nV");
    EXPECT_EQ(toFile.err, "");

    // From standard input to standard output: the report goes to standard error.
    const Outcome piped = RunImport("- -o - --volume 3", dir + "/in.mid");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, SongOf({Voice({"O3:NO:MI  -3", "O3:NO:##  -F"}), Voice({"O2:BL:DO  -3"}), Voice({})}));
    EXPECT_EQ(piped.err.substr(0, 16), "Tempo : 120 BPM\n");
}

TEST(ImportProgram, FailuresWriteNothing)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    test::WriteFile(dir + "/cut.mid", kTwoChannels.substr(0, kTwoChannels.size() - 4));
    test::WriteFile(dir + "/kept.mus", "VOIX1:\r\n-\r\n");
    test::WriteFile(dir + "/in.mid", kTwoChannels);
    struct Failure {
        std::string arguments;
        std::string output; // the file that must stay as it was, or stay absent
        std::string message;
    } const cases[] = {
        {dir + "/cut.mid -o " + dir + "/new.mus", dir + "/new.mus", "Le fichier MIDI est tronqué\n"},
        {dir + "/cut.mid -o " + dir + "/kept.mus", dir + "/kept.mus", "Le fichier MIDI est tronqué\n"},
        {dir + "/none.mid -o " + dir + "/new.mus", dir + "/new.mus",
         "Ne peut ouvrir le fichier " + dir + "/none.mid\n"},
        {dir + "/in.mid --channels 5 -o " + dir + "/new.mus", dir + "/new.mus",
         "Les canaux choisis ne contiennent aucune note\n"},
        {dir + "/in.mid -o " + dir + "/in.mid", dir + "/in.mid",
         "Ne peut créer le fichier " + dir + "/in.mid : c'est le fichier MIDI lu\n"},
    };
    for (const Failure& f : cases) {
        SCOPED_TRACE(f.arguments);
        const bool existed = !test::ReadFile(f.output).empty();
        const std::string before = test::ReadFile(f.output);
        const Outcome outcome = RunImport(f.arguments);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, f.message);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(test::ReadFile(f.output), before);
        EXPECT_EQ(::access(f.output.c_str(), F_OK) == 0, existed);
    }
}

TEST(ImportProgram, UsageErrorsAndHelp)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    test::WriteFile(dir + "/in.mid", kTwoChannels);
    const std::string in = dir + "/in.mid";
    for (const std::string& arguments :
         {std::string(""), "-o " + dir + "/a.mus", in, in + " -o", in + " --channels 0 -o -", in + " --channels 1,2,3,4 -o -",
          in + " --channels 1,,2 -o -", in + " --channels 17 -o -", in + " --volume 16 -o -", in + " --volume -1 -o -",
          in + " --reduce --channels 1 -o -", in + " --speed 2 -o -", in + " " + in + " -o -"}) {
        SCOPED_TRACE(arguments);
        const Outcome outcome = RunImport(arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err.rfind("sonorak-import : ", 0), 0u);
        EXPECT_NE(outcome.err.find("usage : sonorak-import"), std::string::npos);
        EXPECT_EQ(outcome.out, "");
    }
    const Outcome help = RunImport("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage : sonorak-import FICHIER.mid -o CHANSON.mus", 0), 0u);
}
