// MIDI import: files built here byte by byte, and files written by abc2midi from ABC tunes.
#include "codegen/module.h"
#include "codegen/module_size.h"
#include "files/song_file.h"
#include "files/text_file.h"
#include "import/midi_import.h"
#include "model/errors.h"
#include "model/note_line.h"
#include "test_support.h"
#include "vgm/flatten.h"
#include "vgm/vgm_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include <cstdint>
#include <cstdlib>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sonorak;

namespace {

using Lines = std::vector<std::string>;

// ---- A Standard MIDI File, written by hand ----

struct Event {
    // Ticks since the previous event of the same track, not since the start of the tune, so
    // inserting or removing an event shifts the events after it. It must fit in 28 bits to stay a
    // legal four-byte delta time, 0x0FFFFFFF at most.
    std::uint32_t delta;
    // Status byte first, then the data bytes, each 0 to 255. They are ints so that the helpers can
    // list computed values in braces without a narrowing error; Track casts them to char. Leaving
    // out the status byte gives running status, which some cases do on purpose.
    std::vector<int> bytes;
};

// Channels are numbered from 1 here, as in the reports, while the low half of the status byte
// counts from 0. With no volume controllers, the default velocity of 64 becomes chip volume 6,
// which is why so many expected lines end in "-6".
Event On(std::uint32_t delta, int channel, int key, int velocity = 64)
{
    // Channel 1 gives status 0x90 and channel 10, the drums, gives 0x99. Channel 17 would spill
    // into the high bits and make another kind of event, so callers keep to 1 to 16.
    return {delta, {0x90 | (channel - 1), key, velocity}};
}
// The delta is what sets a note's length: On(0, 1, 60) followed at once by Off(96, 1, 60) lasts 96
// ticks, four lines. With another event between them, the length is the sum of the deltas from the
// On to the Off.
Event Off(std::uint32_t delta, int channel, int key) { return {delta, {0x80 | (channel - 1), key, 0}}; }
// Used below with controllers 7 (channel volume), 11 (expression), 64 (sustain pedal) and 111
// (read by the import as a loop mark).
Event Cc(std::uint32_t delta, int channel, int controller, int value)
{
    return {delta, {0xB0 | (channel - 1), controller, value}};
}
// The two data bytes are the low and high seven bits of the bend: 0x50 * 128 + 0 = 10240, away
// from the centre of 8192, so this is a real change of pitch and not a reset.
Event Bend(std::uint32_t delta, int channel) { return {delta, {0xE0 | (channel - 1), 0, 0x50}}; }
// Tempo is a meta event holding the microseconds of a quarter note in three bytes, highest first:
// 500000 is written 07 A1 20. The speed in BPM is 60,000,000 divided by it, so 600000 gives 100
// BPM and 400000 gives 150.
Event SetTempo(std::uint32_t delta, int microseconds)
{
    return {delta, {0xFF, 0x51, 3, microseconds >> 16 & 0xFF, microseconds >> 8 & 0xFF, microseconds & 0xFF}};
}

// Writes the value with its highest byte first, the order MIDI files use for chunk lengths and
// header fields: Big(96, 2) gives 00 60. The result usually holds zero bytes, so it must stay a
// std::string and never pass through a C string.
std::string Big(std::uint32_t value, int width)
{
    std::string out;
    for (int i = width - 1; i >= 0; --i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
    return out;
}

// Turns events into a complete MTrk chunk: each delta time as a variable-length number, then the
// event's bytes, then an end-of-track event added here. Callers therefore list musical events
// alone, and an empty list still gives a valid track of four data bytes.
std::string Track(const std::vector<Event>& events)
{
    std::string data;
    for (const Event& e : events) {
        // The last byte of the number holds the low seven bits with its top bit clear, and it is
        // written even for a delta of 0, since every event needs a delta time.
        std::string vlq(1, static_cast<char>(e.delta & 0x7F));
        // The remaining groups of seven bits go in front with the top bit set to say that more
        // bytes follow. 384 is 3 * 128 + 0, so the byte 00 is made first and 83 is put before it:
        // 83 00. A delta of 96 needs no extra byte and stays 60.
        for (std::uint32_t d = e.delta >> 7; d; d >>= 7)
            vlq.insert(vlq.begin(), static_cast<char>(0x80 | (d & 0x7F)));
        data += vlq;
        for (const int b : e.bytes)
            data += static_cast<char>(b);
    }
    // The length of 4 is needed because the bytes begin with a zero, the delta time, where a plain
    // C string would end.
    data += std::string("\x00\xFF\x2F\x00", 4);
    // The length counts the events and the end-of-track event but not the eight bytes of the
    // chunk's own header. A reader relies on it to find the next track, so it is computed last.
    return "MTrk" + Big(static_cast<std::uint32_t>(data.size()), 4) + data;
}

constexpr int kQuarter = 96; // ticks per quarter note in the files below; a sixteenth is 24

// The header is always 14 bytes: "MThd", a length of 6, then format, number of tracks and
// division, two bytes each. Tests that cut or patch the file count on these offsets: the track
// count ends at byte 11 and the first track starts at byte 14. A division with its top bit set,
// such as 0xE728, means SMPTE time instead of ticks per quarter.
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
    // An empty list of notes gives just the closing "-", which is what a voice without notes looks
    // like, so Voice({}) stands for silence in the tables below.
    Lines out;
    for (const char* note : notes) {
        out.emplace_back(note);
        // In "O3:NO:DO  -6" the two characters at index 3 are the length code, between the octave
        // and the note name.
        const std::string code = std::string(note).substr(3, 2);
        // The note line itself is the first line of the note, so BL, eight lines long, adds seven
        // "*"; NO adds three for four lines and CR one for two. DC and the separator "O0:__:#="
        // take a single line and add none.
        const int more = code == "BL" ? 7 : code == "NO" ? 3 : code == "CR" ? 1 : 0;
        out.insert(out.end(), static_cast<std::size_t>(more), "*");
    }
    out.emplace_back("-");
    return out;
}

// Picks one MIDI channel for each tone voice, in voice order; 0 leaves that voice empty. A volume
// of -1 lets the velocities decide, while 0 to 15 is written on every note.
ImportOptions Channels(int a, int b = 0, int c = 0, int volume = -1)
{
    ImportOptions o;
    o.reduce = false;
    o.channels = {a, b, c};
    o.volume = volume;
    return o;
}

// Leaves ImportOptions in its default mode, where the notes of all tone channels are spread over
// the three voices, and sets the volume alone. Tests that do not look at loudness pass 0, so the
// velocities in the file cannot change the expected lines.
ImportOptions Reduce(int volume = -1)
{
    ImportOptions o;
    o.volume = volume;
    return o;
}

// Works on a copy of the options, so it can wrap either Reduce() or Channels() without disturbing
// them.
ImportOptions WithoutDrums(ImportOptions o)
{
    o.drums = false;
    return o;
}

// The part of a voice's report line that follows its number when nothing was put into that voice.
const std::string kNoVoice =
    "(aucun canal) : notes placées 0, hors de la grille 0, déplacées d'octave 0 (phrases 0), répétées séparées 0";
// With channels chosen, each voice's line ends with its own count of dropped notes, so the
// expected text is kNoVoice + kNoneDropped. In a reduction the counts get one line of their own,
// "Notes abandonnées", and this suffix must not be added.
const std::string kNoneDropped = ", abandonnées 0 (accords 0, ornements 0, trop courtes 0)";
// Also what a file without a tempo event reports, because MIDI takes 500000 microseconds a
// quarter, 120 BPM, until told otherwise.
const std::string kTempo120 =
    "Tempo : 120 BPM (« Tempo précis », une ligne par double croche) ; fichier à 120,0 BPM, écart de vitesse 0,00 %";
const std::string kTopInVoice1 = "Note la plus haute : en voix 1 sur 100,0 % des lignes, dans une voix sur 100,0 %";

// One file, the options to import it with, and the exact lines expected. The name is for the
// reader of the table and takes no part in the checks.
struct Case {
    const char* name;
    std::string midi;
    ImportOptions options;
    // The three tone voices. The import also returns a noise voice, which has no place here and is
    // checked in the ImportDrums tests.
    std::array<Lines, 3> voices;
    Lines report; // checked when given
};

// The table uses the strings above while it is built at start-up, so it must stay below them. To
// follow a case, divide ticks by 24 to get lines. In the first one the On at tick 96 leaves four
// lines of rest, "O3:NO:##  -F"; the notes of 96, 48, 24 and 192 ticks become NO, CR, DC and BL;
// and the one of 384 ticks needs 16 lines, more than the longest code, so it is written as two BL.
const Case kCases[] = {
    {"a melody with every length and a rest, after a leading rest",
     Smf({{On(kQuarter, 1, 60), Off(96, 1, 60), On(0, 1, 62), Off(48, 1, 62), On(0, 1, 64), Off(24, 1, 64),
           On(48, 1, 65), Off(192, 1, 65), On(0, 1, 67), Off(384, 1, 67)}}),
     Reduce(),
     {Voice({"O3:NO:##  -F", "O3:NO:DO  -6", "O3:CR:RE  -6", "O3:DC:MI  -6", "O3:CR:##  -F", "O3:BL:FA  -6",
             "O3:BL:SOL -6", "O3:BL:SOL -6"}),
      Voice({}), Voice({})},
     {kTempo120,
      "Voix 1 (canal 1) : notes placées 5, hors de la grille 0, déplacées d'octave 0 (phrases 0), répétées séparées 0",
      "Voix 2 " + kNoVoice, "Voix 3 " + kNoVoice, "Notes abandonnées : 0 (accords 0, ornements 0, trop courtes 0)",
      kTopInVoice1, "Module : 1 ligne de mélodie de 37 lignes, patterns par voix 1, 0, 0, 103 octets"}},

    {"two channels, one per voice, in the order chosen; the third voice left empty",
     Smf({{SetTempo(0, 600000)}, {On(0, 1, 64), Off(96, 1, 64)}, {On(0, 2, 48, 127), Off(192, 2, 48)}}),
     Channels(2, 1),
     {Voice({"O2:BL:DO  -0"}), Voice({"O3:NO:MI  -6", "O3:NO:##  -F"}), Voice({})},
     {"Tempo : 100 BPM (« Tempo précis », une ligne par double croche) ; fichier à 100,0 BPM, écart de vitesse 0,00 %",
      "Voix 1 (canal 2) : notes placées 1, hors de la grille 0, déplacées d'octave 0 (phrases 0), répétées séparées 0" +
          kNoneDropped,
      "Voix 2 (canal 1) : notes placées 1, hors de la grille 0, déplacées d'octave 0 (phrases 0), répétées séparées 0" +
          kNoneDropped,
      "Voix 3 " + kNoVoice + kNoneDropped,
      // Voice 1 holds the lower note: the top line is voice 2's while both sound.
      "Note la plus haute : en voix 1 sur 50,0 % des lignes, dans une voix sur 100,0 %",
      "Module : 1 ligne de mélodie de 8 lignes, patterns par voix 1, 1, 0, 85 octets"}},

    {"a chord in one channel keeps the highest; a lower note still sounding comes back; one covered whole is dropped",
     Smf({{On(0, 1, 60), On(0, 1, 64), On(0, 1, 67), On(0, 1, 57), Off(48, 1, 67), Off(0, 1, 57), Off(48, 1, 64),
           Off(96, 1, 60)}}),
     Channels(1),
     {Voice({"O3:CR:SOL -6", "O3:CR:MI  -6", "O3:NO:DO  -6"}), Voice({}), Voice({})},
     {kTempo120,
      "Voix 1 (canal 1) : notes placées 3, hors de la grille 0, déplacées d'octave 0 (phrases 0), répétées séparées 0, "
      "abandonnées 1 (accords 1, ornements 0, trop courtes 0)",
      "Voix 2 " + kNoVoice + kNoneDropped, "Voix 3 " + kNoVoice + kNoneDropped, kTopInVoice1,
      "Module : 1 ligne de mélodie de 8 lignes, patterns par voix 1, 0, 0, 83 octets"}},

    {"four notes struck together: the highest, the lowest, then from the top",
     Smf({{On(0, 1, 72), On(0, 1, 64), On(0, 1, 67), On(0, 2, 60), Off(96, 1, 72), Off(0, 1, 64), Off(0, 1, 67),
           Off(0, 2, 60)}}),
     Reduce(),
     {Voice({"O4:NO:DO  -6"}), Voice({"O3:NO:SOL -6"}), Voice({"O3:NO:DO  -6"})},
     {kTempo120,
      "Voix 1 (canal 1) : notes placées 1, hors de la grille 0, déplacées d'octave 0 (phrases 0), répétées séparées 0",
      "Voix 2 (canal 1) : notes placées 1, hors de la grille 0, déplacées d'octave 0 (phrases 0), répétées séparées 0",
      "Voix 3 (canal 2) : notes placées 1, hors de la grille 0, déplacées d'octave 0 (phrases 0), répétées séparées 0",
      "Notes abandonnées : 1 (accords 1, ornements 0, trop courtes 0)", kTopInVoice1,
      "Module : 1 ligne de mélodie de 4 lignes, patterns par voix 1, 1, 1, 87 octets"}},

    {"a new highest note takes voice 1 and the note there moves down; a chord of three: top, bottom, the next",
     Smf({{On(0, 1, 57), On(96, 2, 76), Off(96, 1, 57), Off(0, 2, 76), On(0, 2, 74), Off(96, 2, 74),
           On(0, 1, 60), On(0, 1, 55), On(0, 2, 64), Off(48, 1, 60), Off(0, 1, 55), Off(0, 2, 64)}}),
     Reduce(),
     {Voice({"O2:NO:LA  -6", "O4:NO:MI  -6", "O4:NO:RE  -6", "O3:CR:MI  -6"}),
      Voice({"O3:BL:##  -F", "O3:NO:##  -F", "O3:CR:DO  -6"}),
      Voice({"O2:NO:##  -F", "O2:NO:LA  -6", "O2:NO:##  -F", "O2:CR:SOL -6"})},
     {}},

    {"the drums of channel 10 are left out of the reduction",
     Smf({{On(0, 10, 36, 127), On(0, 1, 60), Off(96, 10, 36), Off(0, 1, 60), On(0, 10, 38), Off(96, 10, 38)}}),
     Reduce(),
     {Voice({"O3:NO:DO  -6"}), Voice({}), Voice({})},
     {}},

    {"the sustain pedal holds a released note; striking the key again ends it",
     Smf({{Cc(0, 1, 64, 127), On(0, 1, 60), Off(24, 1, 60), On(24, 1, 60), Off(24, 1, 60), Cc(72, 1, 64, 0),
           On(0, 1, 62), Off(24, 1, 62)}}),
     Channels(1),
     // The key struck again is heard: the first note gives its last line to the separator.
     {Voice({"O3:DC:DO  -6", "O0:__:#=  -F", "O3:NO:DO  -6", "O3:DC:RE  -6"}), Voice({}), Voice({})},
     {}},

    {"notes off the grid go to the nearest sixteenth; a note too short takes one only where there is room",
     Smf({{On(10, 1, 60), Off(90, 1, 60), On(0, 1, 62), Off(5, 1, 62), On(45, 1, 64), On(20, 1, 65), Off(2, 1, 65),
           Off(68, 1, 64)}}),
     Channels(1),
     {Voice({"O3:NO:DO  -6", "O3:DC:RE  -6", "O3:DC:##  -F", "O3:NO:MI  -6"}), Voice({}), Voice({})},
     {kTempo120,
      "Voix 1 (canal 1) : notes placées 3, hors de la grille 3, déplacées d'octave 0 (phrases 0), répétées séparées 0, "
      "abandonnées 1 (accords 0, ornements 0, trop courtes 1)",
      "Voix 2 " + kNoVoice + kNoneDropped, "Voix 3 " + kNoVoice + kNoneDropped, kTopInVoice1,
      "Module : 1 ligne de mélodie de 10 lignes, patterns par voix 1, 0, 0, 87 octets"}},

    {"notes out of the chip's range move by whole octaves, one by one where no move brings the phrase in",
     Smf({{On(0, 1, 30), Off(96, 1, 30), On(0, 1, 127), Off(96, 1, 127), On(0, 1, 45), Off(96, 1, 45),
           On(0, 1, 119), Off(96, 1, 119)}}),
     Reduce(),
     {Voice({"O2:NO:FA #-6", "O7:NO:SOL -6", "O1:NO:LA  -6", "O7:NO:SI  -6"}), Voice({}), Voice({})},
     {}},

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

    {"of two tempos holding as long, the first is followed and the other listed; pitch bends counted",
     Smf({{SetTempo(0, 500000), SetTempo(96, 250000), SetTempo(96, 250000), SetTempo(96, 400000)},
           {On(0, 1, 60), Bend(10, 1), Bend(10, 1), Off(76, 1, 60), On(0, 1, 62), Bend(0, 1), Off(96, 1, 62)}}),
     Reduce(),
     {Voice({"O3:NO:DO  -6", "O3:NO:RE  -6"}), Voice({}), Voice({})},
     {kTempo120, "Autres tempos du fichier, non suivis : 240,0 BPM dès la ligne 5",
      "Voix 1 (canal 1) : notes placées 2, hors de la grille 0, déplacées d'octave 0 (phrases 0), répétées séparées 0",
      "Voix 2 " + kNoVoice, "Voix 3 " + kNoVoice, "Notes abandonnées : 0 (accords 0, ornements 0, trop courtes 0)",
      kTopInVoice1, "Module : 1 ligne de mélodie de 8 lignes, patterns par voix 1, 0, 0, 79 octets",
      "Variations de hauteur (pitch bend) ignorées : 3"}},

    {"a key struck again before its release ends the first note; a note never released ends with the file",
     Smf({{On(0, 1, 60), On(48, 1, 60), Off(48, 1, 60), Off(48, 1, 60), On(0, 1, 62), On(96, 1, 64), Off(0, 1, 64)}},
         0),
     Reduce(),
     {Voice({"O3:DC:DO  -6", "O0:__:#=  -F", "O3:CR:DO  -6", "O3:CR:##  -F", "O3:NO:RE  -6", "O3:DC:MI  -6"}),
      Voice({}), Voice({})},
     {}},

    {"events the import does not read keep their time: system exclusive, escapes, programs, text",
     [] {
         // The deltas of skipped events must still count. From the first On, 48 + 24 + 24 ticks
         // pass through an escape, a text and a channel pressure before the Off, so the note lasts
         // 96 ticks, four lines. Then 24 + 72 ticks give four lines of rest, and the second note
         // ends 48 ticks later, two lines.
         std::string midi = Smf({{{0, {0xF0, 3, 0x43, 0x12, 0xF7}}, {0, {0xC0, 5}}, On(0, 1, 60), {48, {0xF7, 1, 0xF8}},
                                  {24, {0xFF, 0x01, 2, 'l', 'a'}}, {24, {0xD0, 40}}, Off(0, 1, 60), {24, {0xA0, 60, 9}},
                                  On(72, 1, 62), {48, {62, 0}}}});
         // An unknown chunk before the track is skipped; running status (62, 0) ends the second note.
         return midi.substr(0, 14) + "XTRA" + Big(2, 4) + "ab" + midi.substr(14);
     }(),
     Reduce(),
     {Voice({"O3:NO:DO  -6", "O3:NO:##  -F", "O3:CR:RE  -6"}), Voice({}), Voice({})},
     {}},

    {"events of one tick go track by track: a release in the first track, then the key struck in the second",
     Smf({{On(0, 1, 60), Off(96, 1, 60)}, {On(96, 1, 60), Off(96, 1, 60)}}),
     Reduce(),
     {Voice({"O3:CR:DO  -6", "O3:DC:DO  -6", "O0:__:#=  -F", "O3:NO:DO  -6"}), Voice({}), Voice({})},
     {}},

    {"a note ending half-way between two lines ends on the later one",
     Smf({{On(0, 1, 60), Off(36, 1, 60)}}),
     Reduce(),
     {Voice({"O3:CR:DO  -6"}), Voice({}), Voice({})},
     {}},

    {"two channels sounding one key together give one note; the lower note goes to voice 3",
     Smf({{On(0, 1, 60), On(0, 2, 60), On(0, 3, 55), Off(48, 1, 60), Off(48, 2, 60), Off(0, 3, 55)}}),
     Reduce(),
     {Voice({"O3:NO:DO  -6"}), Voice({}), Voice({"O2:NO:SOL -6"})},
     {}},
};

// Lets GoogleTest run one test per entry of kCases. Those runs are registered under
// "Cases/Import", so the plain TEST(Import, ...) tests below do not clash with this fixture.
class Import : public testing::TestWithParam<Case> {};

// Imports the bytes in memory and compares complete voices, continuation lines and closing "-"
// included, so a note one line too long or too short shows up.
TEST_P(Import, VoicesAndReport)
{
    const Case& c = GetParam();
    const ImportResult result = ImportMidi(c.midi, c.options);
    // Stops at the three tone voices: a case with drums on channel 10 says nothing here of what
    // the noise voice received.
    for (std::size_t v = 0; v < 3; ++v)
        EXPECT_EQ(result.voices[v], c.voices[v]) << "voice " << v + 1;
    // An empty report in the table means "not checked", not "no lines expected".
    if (!c.report.empty()) {
        EXPECT_EQ(ImportReportLines(result.report), c.report);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Import, testing::ValuesIn(kCases));

// Each input must be refused with exactly the message given, so the checks also pin down which
// fault is named when a file could be described in more than one way: a file that ends too early
// is "tronqué", one whose bytes are all there but make no sense is "abîmé".
TEST(Import, BadInputsSayWhyInFrench)
{
    const std::string good = Smf({{On(0, 1, 60), Off(96, 1, 60)}});
    std::string fewerTracks = good;
    // Byte 11 is the low byte of the track count. The file still holds its one good track, but its
    // header now promises two, so the reader meets the end of the file where a second chunk should
    // start.
    fewerTracks[11] = 2;
    // The chunk is as long as it says, three bytes, but they are a delta, a status and a key with
    // no velocity after them. The event runs past the end of its track while the file itself is
    // whole, hence "abîmé" and not "tronqué".
    std::string eventCut = "MThd" + Big(6, 4) + Big(0, 2) + Big(1, 2) + Big(96, 2) + "MTrk" + Big(3, 4) +
                           std::string("\x00\x90\x3C", 3);
    // The two cases on the length limit put the note's end just past it: 24 * 100001 - 96 ticks
    // start the note on line index 99,997, and its four lines end one line beyond the 100,000
    // allowed.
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
        {"drums only, drums left out", Smf({{On(0, 10, 36), Off(96, 10, 36)}}), WithoutDrums(Reduce()),
         "Le fichier MIDI ne contient aucune note hors du canal 10 (percussions)"},
        {"drums only, other channels chosen", Smf({{On(0, 10, 36), Off(96, 10, 36)}}), WithoutDrums(Channels(1, 2)),
         "Les canaux choisis ne contiennent aucune note"},
        {"channels without notes", good, Channels(3, 4), "Les canaux choisis ne contiennent aucune note"},
        {"running status with none to run", "MThd" + Big(6, 4) + Big(0, 2) + Big(1, 2) + Big(96, 2) + "MTrk" + Big(7, 4) +
                                                std::string("\x00\x3C\x40\x00\xFF\x2F\x00", 7),
         Reduce(), "Le fichier MIDI est abîmé : une de ses pistes est illisible"},
        {"over 16 MiB", good + std::string(kMaxMidiFileBytes, '\0'), Reduce(), "Le fichier MIDI est trop grand (plus de 16 Mio)"},
        {"a tempo of two bytes", Smf({{{0, {0xFF, 0x51, 2, 7, 0xA1}}, On(0, 1, 60), Off(96, 1, 60)}}), Reduce(),
         "Le fichier MIDI est abîmé : une de ses pistes est illisible"},
        {"a damaged second track, after a good one", Smf({{On(0, 1, 60), Off(96, 1, 60)}, {{0, {0x3C, 0x40}}}}),
         Reduce(), "Le fichier MIDI est abîmé : une de ses pistes est illisible"},
        {"format 0 with two tracks", Smf({{On(0, 1, 60), Off(96, 1, 60)}, {}}, 0), Reduce(),
         "Le fichier MIDI est abîmé : une de ses pistes est illisible"},
        {"a note past 100,000 lines", Smf({{On(96 * 25000, 1, 60), Off(96, 1, 60)}}), Reduce(),
         "Le morceau importé serait trop long : plus de 100000 lignes par voix"},
        {"a note ending on line 100,001", Smf({{On(24 * 100001 - 96, 1, 60), Off(96, 1, 60)}}), Reduce(),
         "Le morceau importé serait trop long : plus de 100000 lignes par voix"},
    };
    for (const Bad& bad : cases) {
        SCOPED_TRACE(bad.name);
        // ADD_FAILURE is reached when nothing was thrown. Another type of exception is not caught
        // here and makes GoogleTest fail the test, so the type is checked as well as the text.
        try {
            ImportMidi(bad.bytes, bad.options);
            ADD_FAILURE() << "no error";
        } catch (const MidiFileError& error) {
            EXPECT_STREQ(error.what(), bad.message);
        }
    }
    // The summary reads the file too and must refuse damage in the same way. Twenty bytes are the
    // 14 of the header and six of the track chunk's eight-byte heading.
    EXPECT_THROW(SummariseMidi(good.substr(0, 20)), MidiFileError);
}

// The counterpart of the refused cases above, one line shorter. The note starts at tick 2,399,904,
// line index 99,996, and its four lines end exactly at 100,000. The limit counts lines of music,
// not the closing "-", which makes the list one longer.
TEST(Import, ANoteEndingOnTheLastLineAllowedIsImported)
{
    const ImportResult result = ImportMidi(Smf({{On(24 * 100000 - 96, 1, 60), Off(96, 1, 60)}}), Reduce());
    ASSERT_EQ(result.voices[0].size(), 100001u); // the lines and the closing "-"
    EXPECT_EQ(result.voices[0][99996], "O3:NO:DO  -6");
}

TEST(MidiFileReader, TicksAddUpPastWhatOneDeltaHolds)
{
    // A delta time has at most four bytes of seven bits, 0x0FFFFFFF; deltas add up past it, in a
    // valid file, up to what 32 bits hold; past that the import says it is too long, not damaged.
    EXPECT_EQ(ReadMidiFile(Smf({{On(0x0FFFFFFF, 1, 60), Off(1, 1, 60)}})).endTick, 0x10000000);
    // Seven tempo events of the longest delta reach tick 7 * 0x0FFFFFFF = 0x6FFFFFF9 without any
    // note. Adding 0x0FFFFFF7 brings the On to 0x7FFFFFF0, close enough to the limit for the last
    // delta to decide on which side the file falls.
    std::vector<Event> far;
    for (int i = 0; i < 7; ++i)
        far.push_back(SetTempo(0x0FFFFFFF, 500000));
    far.push_back(On(0x0FFFFFF7, 1, 60));
    EXPECT_EQ(ReadMidiFile(Smf({far})).endTick, 0x7FFFFFF0);
    // 0x7FFFFFF0 + 0x0F is 0x7FFFFFFF, 2147483647, the largest signed 32-bit number and the tick
    // named in the message below.
    far.push_back(Off(0x0F, 1, 60)); // the last tick read
    EXPECT_EQ(ReadMidiFile(Smf({far})).endTick, 0x7FFFFFFF);
    // One tick more, 0x80000000, no longer fits. Replacing the last event instead of adding one
    // keeps the rest of the file the same as in the accepted case.
    far.back() = Off(0x10, 1, 60);
    try {
        ReadMidiFile(Smf({far}));
        ADD_FAILURE() << "no error";
    } catch (const MidiFileError& error) {
        EXPECT_STREQ(error.what(), "Le fichier MIDI dure trop longtemps pour l'import : un de ses événements vient "
                                   "après le tick 2147483647");
    }
}

// The summary lists the channels that have notes, in ascending order though channel 3 comes first
// in the file, and counts strikes, not keys sounding together.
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
    // The octave is the key divided by 12, less 2: 69 / 12 is 5, giving octave 3, and key 0 gives
    // -2. This is the numbering of the note lines too, where key 60 is "O3:..:DO".
    EXPECT_EQ(MidiNoteName(69), "LA 3");
    EXPECT_EQ(MidiNoteName(61), "DO # 3");
    EXPECT_EQ(MidiNoteName(68), "SOL# 3");
    EXPECT_EQ(MidiNoteName(0), "DO -2");
}

// The chip's volume runs backwards, 0 being the loudest. The rows agree with a loss of 40 *
// log10(v / 127) dB for each of the three values, added up and divided by 2: a 64 costs 11.9 dB,
// six steps, and two values of 100 cost 8.3 dB, four steps.
TEST(Import, ChipVolumeInTwoDecibelSteps)
{
    struct Row {
        int velocity, volume, expression, chip;
    } const rows[] = {{127, 127, 127, 0}, {64, 127, 127, 6}, {127, 64, 127, 6}, {127, 127, 64, 6},
                      {100, 100, 127, 4}, {64, 64, 64, 14}, {1, 127, 127, 14},  {127, 0, 127, 14}};
    // The result stops at 14, even for a channel volume of 0 or for three values of 64, which
    // would add up to 18 steps. A note that is present thus never gets the 15, "-F", that rests
    // carry.
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.velocity) + " " + std::to_string(r.volume) + " " + std::to_string(r.expression));
        EXPECT_EQ(ChipVolume(r.velocity, r.volume, r.expression), r.chip);
    }
}

// ---- Files written by abc2midi from ABC tunes ----

std::string Abc2Midi(const std::string& abc)
{
    // The directory and the files in it last until the function returns. The MIDI bytes are read
    // into the result before that, so nothing later depends on the path.
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    // EXPECT and not ASSERT, because an ASSERT can leave only a function that returns nothing. If
    // abc2midi fails, its log is shown here and the caller goes on with whatever was read, so look
    // at this first failure before those that follow.
    EXPECT_EQ(test::Run({"abc2midi", test::DataPath("midi/" + abc), "-o", dir + "/tune.mid"}, dir + "/log"), 0)
        << test::ReadFile(dir + "/log");
    return test::ReadFile(dir + "/tune.mid");
}

// Volume 0 for all notes keeps the velocities abc2midi chooses out of the comparison. The first DO
// appears as two BL because it lasts 16 lines and the longest code covers eight.
TEST(ImportAbc2Midi, EveryLengthAndRests)
{
    const ImportResult result = ImportMidi(Abc2Midi("lengths.abc"), Reduce(0));
    EXPECT_EQ(result.voices[0], Voice({"O3:BL:DO  -0", "O3:BL:DO  -0", "O3:BL:RE  -0", "O3:NO:MI  -0", "O3:CR:FA  -0",
                                       "O3:DC:SOL -0", "O3:DC:##  -F", "O3:BL:LA  -0", "O3:NO:LA  -0", "O3:CR:##  -F",
                                       "O2:CR:SI  -0"}));
    EXPECT_EQ(result.report.bpm, 90);
}

// The same file is imported in both modes: once reduced, where notes are dealt out by pitch
// whatever their channel, and once with a chosen channel, where pitch has no say in which voice
// gets the notes.
TEST(ImportAbc2Midi, TwoVoicesWithChordsReduced)
{
    const std::string midi = Abc2Midi("chords.abc");
    const ImportResult result = ImportMidi(midi, Reduce(0));
    // Four notes at once: the top of the chord, the bass, then the highest of the others.
    EXPECT_EQ(result.voices[0], Voice({"O4:NO:RE  -0", "O4:NO:FA #-0", "O4:BL:SOL -0"}));
    EXPECT_EQ(result.voices[1], Voice({"O3:NO:SI  -0", "O4:NO:DO  -0", "O4:BL:RE  -0"}));
    EXPECT_EQ(result.voices[2], Voice({"O2:BL:SOL -0", "O2:BL:RE  -0"}));
    // Three voices cannot hold four notes at once, so each of the three chords loses one. A
    // reduction has no per-voice counts: its total is read from the first entry.
    EXPECT_EQ(result.report.dropped[0].inChords, 3);

    // Channel 2 goes to voice 2 and the other two voices stay empty. The bass must come out
    // exactly as it did in voice 3 of the reduction.
    const ImportResult bass = ImportMidi(midi, Channels(0, 2, 0, 0));
    EXPECT_EQ(bass.voices[0], Voice({}));
    EXPECT_EQ(bass.voices[1], Voice({"O2:BL:SOL -0", "O2:BL:RE  -0"}));
}


// What sdasz80 makes of a module: its exit status and the size of its code area, from the
// area table of the symbol file.
struct Assembled {
    // Starts at a value that is not a successful exit status, so an object that was never filled
    // in cannot pass for a good assembly.
    int status = -1;
    // Stays 0 when the symbol file has no code area, which makes a comparison with the reported
    // size fail instead of passing unnoticed.
    std::size_t bytes = 0;
    std::string log;
};

// Gives the tests a measure of the module that does not come from the program's own size
// calculation: the text is assembled for real and the size read back from the assembler. A failed
// assembly is not reported here; callers check the status or the size.
Assembled Assemble(const TextLines& module)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    test::WriteFile(dir + "/tune.s", JoinLines(module));
    Assembled out;
    // The output name comes before the source, as sdasz80 wants it. The "s" among the options asks
    // for the symbol file that is read below.
    out.status = test::Run({"sdasz80", "-plosgff", dir + "/tune.rel", dir + "/tune.s"}, dir + "/log");
    out.log = test::ReadFile(dir + "/log");
    const std::string symbols = test::ReadFile(dir + "/tune.sym");
    // The word "size" may appear for several areas, so the search for it begins at "_CODE" and
    // finds the one on that area's entry.
    const std::size_t area = symbols.find("_CODE");
    const std::size_t size = symbols.find("size", area == std::string::npos ? 0 : area);
    // Both words must have been found before the number is read. It is hexadecimal, hence the base
    // 16, and std::stoul skips the blanks before it and stops at the first character that is not a
    // digit.
    if (area != std::string::npos && size != std::string::npos)
        out.bytes = std::stoul(symbols.substr(size + 4), nullptr, 16);
    return out;
}

// The import applied to a document gives a module that sdasz80 assembles to the size the
// report gives, and a melody that plays the whole tune.
TEST(ImportAbc2Midi, ExportsAndAssembles)
{
    const ImportResult result = ImportMidi(Abc2Midi("chords.abc"), Reduce());
    Document doc;
    ApplyMidiImport(doc, result, false);
    EXPECT_TRUE(doc.tempo.exact);
    EXPECT_EQ(doc.tempo.bpm, 120);
    // ImportResult(result) makes a temporary copy to be given up, so the overload that takes a
    // result it may empty is exercised while result itself stays whole for the comparisons below.
    Document moved; // the result let go of as it goes in makes the same song
    ApplyMidiImport(moved, ImportResult(result), false);
    EXPECT_EQ(SongText(moved), SongText(doc));
    TextLines module;
    GenerateModule(doc, module);
    // Three sizes must agree: the one the assembler finds, the one put in the report at import
    // time, and the one computed from the document after the import was applied.
    const Assembled assembled = Assemble(module);
    EXPECT_EQ(assembled.status, 0) << assembled.log;
    EXPECT_EQ(assembled.bytes, result.report.arrangement.moduleBytes);
    EXPECT_EQ(ModuleBytes(doc), result.report.arrangement.moduleBytes);

    // Plays the melody lists back into one list of lines per voice, so patterns that were cut up
    // and shared between rows are compared with the voice as it was before the cutting.
    FlattenMelody(doc);
    for (int v = 0; v < 3; ++v) {
        Lines whole = result.voices[static_cast<std::size_t>(v)];
        // The flattened list has no closing "-", so it is taken off the expected lines too. A
        // silent voice then becomes empty and is passed over.
        whole.pop_back();
        if (whole.empty())
            continue;
        EXPECT_EQ(doc.flattened[static_cast<std::size_t>(v)].lines(), whole) << "voice " << v + 1;
    }
}

// ---- The tune as a musician wrote it ----

// n notes in a row of `ticks` each on channel 1, from `first` on, `step` semitones apart.
std::vector<Event> NoteRun(int first, int n, int ticks, int step = 2)
{
    // Every On has a delta of 0 after the previous Off, so the notes touch without a rest and the
    // run lasts n * ticks. With the default step of 2 or any other except 0, neighbours differ in
    // pitch and need no separator line between them.
    std::vector<Event> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(On(0, 1, first + i * step));
        out.push_back(Off(static_cast<std::uint32_t>(ticks), 1, first + i * step));
    }
    return out;
}

// Like Case, but with a function that looks at chosen fields of the report instead of its whole
// text, for figures such as counts and speed error that the text rounds or leaves out.
struct Musical {
    const char* name;
    std::string midi;
    ImportOptions options;
    // May be left empty when the case is about the report alone; a silent voice must be written
    // Voice({}), which is not empty.
    std::array<Lines, 3> voices;
    std::function<void(const ImportReport&)> check;
};

const Musical kMusical[] = {
    {"a grace note before the note it leads to is dropped, not sounded with it",
     [] {
         // C and D thirty-seconds, then E: D shrinks to nothing on E's line.
         std::vector<Event> line = {On(0, 1, 60), Off(12, 1, 60), On(0, 1, 62), Off(12, 1, 62), On(0, 1, 64),
                                    Off(48, 1, 64)};
         for (const Event& e : NoteRun(65, 10, 48, 1))
             line.push_back(e);
         return Smf({line});
     }(),
     Reduce(0),
     {Voice({"O3:DC:DO  -0", "O3:CR:MI  -0", "O3:CR:FA  -0", "O3:CR:FA #-0", "O3:CR:SOL -0", "O3:CR:SOL#-0",
             "O3:CR:LA  -0", "O3:CR:LA #-0", "O3:CR:SI  -0", "O4:CR:DO  -0", "O4:CR:DO #-0", "O4:CR:RE  -0"}),
      Voice({}), Voice({})},
     [](const ImportReport& r) {
         EXPECT_EQ(r.linesPerQuarter, 4);
         // RE is counted as an ornament and not as a note lost in a chord, although its place was
         // taken by the note struck right after it.
         EXPECT_EQ(r.dropped[0].ornaments, 1);
         EXPECT_EQ(r.dropped[0].inChords, 0);
     }},

    {"three held notes under a melody: the melody takes voice 1, the held notes come back after it",
     // C E G held for a whole note; D, E (an octave up) over them from the second beat.
     Smf({{On(0, 2, 60), On(0, 2, 64), On(0, 2, 67), On(96, 1, 74), Off(96, 1, 74), On(0, 1, 76), Off(96, 1, 76),
           Off(96, 2, 60), Off(0, 2, 64), Off(0, 2, 67)}}),
     Reduce(0),
     {Voice({"O3:NO:SOL -0", "O4:NO:RE  -0", "O4:NO:MI  -0", "O3:NO:SOL -0"}),
      Voice({"O3:NO:MI  -0", "O3:BL:SOL -0", "O3:NO:MI  -0"}), Voice({"O3:BL:DO  -0", "O3:BL:DO  -0"})},
     [](const ImportReport& r) {
         // While the melody plays there are four notes for three voices, and MI, neither at the
         // top nor at the bottom, falls silent for eight lines. It was heard before and comes back
         // after, so it does not count as dropped: only a note that is never heard does.
         EXPECT_EQ(r.dropped[0].inChords, 0);
         EXPECT_DOUBLE_EQ(r.topInVoice1, 1.0);
     }},

    {"a note struck again at once is cut short by a line for the separator",
     Smf({{On(0, 1, 60), Off(96, 1, 60), On(0, 1, 60), Off(96, 1, 60), On(0, 1, 60), Off(48, 1, 60), On(0, 1, 62),
           Off(24, 1, 62), On(0, 1, 62), Off(24, 1, 62)}}),
     Reduce(0),
     {Voice({"O3:CR:DO  -0", "O3:DC:DO  -0", "O0:__:#=  -F", "O3:CR:DO  -0", "O3:DC:DO  -0", "O0:__:#=  -F",
             "O3:CR:DO  -0", "O3:DC:RE  -0", "O3:DC:RE  -0"}),
      Voice({}), Voice({})},
     [](const ImportReport& r) {
         // The two four-line DO that are followed by another DO give up their last line: three
         // lines of note, written CR and DC, then the separator. The third DO is followed by RE
         // and keeps its full length.
         EXPECT_EQ(r.voices[0].separated, 2);
         EXPECT_EQ(r.voices[0].unseparated, 1); // RE of one line has none to spare
     }},

    {"a bass phrase below the chip moves up an octave as a whole; the next phrase stays",
     // SOL, LA, SI under LA of octave 1, a beat's rest, then DO of octave 2.
     Smf({{On(0, 1, 43), Off(96, 1, 43), On(0, 1, 45), Off(96, 1, 45), On(0, 1, 47), Off(96, 1, 47), On(96, 1, 48),
           Off(96, 1, 48)}}),
     Channels(1, 0, 0, 0),
     {Voice({"O2:NO:SOL -0", "O2:NO:LA  -0", "O2:NO:SI  -0", "O2:NO:##  -F", "O2:NO:DO  -0"}), Voice({}),
      Voice({})},
     [](const ImportReport& r) {
         // Only SOL, key 43, lies below the lowest playable note, LA of octave 1, key 45. LA and
         // SI move up with it so that the intervals of the phrase stay as written, which makes
         // three notes moved but one phrase. The rest before DO starts a new phrase, and DO stays
         // where it was.
         EXPECT_EQ(r.voices[0].movedByOctaves, 3);
         EXPECT_EQ(r.voices[0].phrasesMoved, 1);
     }},

    {"a low note of another channel in voice 1 moves alone; the melody around it keeps its octave",
     Smf({{On(0, 1, 60), Off(96, 1, 60), On(0, 2, 28), Off(96, 2, 28), On(0, 1, 62), Off(96, 1, 62)}}),
     Reduce(0),
     {Voice({"O3:NO:DO  -0", "O2:NO:MI  -0", "O3:NO:RE  -0"}), Voice({}), Voice({})},
     [](const ImportReport& r) {
         // Key 28 has to rise two octaves to reach 52, since 40 is still below the lowest note,
         // 45. It is counted as one moved note whatever the distance, and as a phrase of its own
         // because it comes from another channel than its neighbours.
         EXPECT_EQ(r.voices[0].movedByOctaves, 1);
         EXPECT_EQ(r.voices[0].phrasesMoved, 1);
     }},

    {"a slow tempo between whole numbers takes thirty-second lines to keep its speed",
     Smf({{SetTempo(0, 1318681)}, {On(0, 1, 60), Off(96, 1, 60)}}), // 45.5 BPM
     Reduce(0),
     {Voice({"O3:BL:DO  -0"}), Voice({}), Voice({})},
     [](const ImportReport& r) {
         // 60,000,000 / 1318681 is 45.5 BPM. Four lines a quarter would need 45 or 46, more than 1
         // % off; eight lines a quarter at twice the tempo, 91, give the same speed with whole
         // numbers.
         EXPECT_EQ(r.linesPerQuarter, 8);
         EXPECT_EQ(r.bpm, 91);
         EXPECT_LT(std::fabs(r.speedError), 0.0001);
     }},

    {"two tempos: the one that holds longest is followed, the other listed where it starts",
     Smf({{SetTempo(0, 600000), SetTempo(2 * 4 * 96, 400000)}, NoteRun(60, 20, 96, 1)}), // 100 BPM, then 150
     Reduce(0),
     {},
     [](const ImportReport& r) {
         // The second tempo starts at tick 768 of 1920, so it holds for twelve quarters against
         // eight. Both last 4.8 seconds (8 * 0.6 and 12 * 0.4), so it is the length in quarters
         // that decides, not the time in seconds.
         EXPECT_EQ(r.bpm, 150);
         EXPECT_DOUBLE_EQ(r.fileBpm, 150.0);
         ASSERT_EQ(r.otherTempos.size(), 1u);
         // Lines count from 0 in the report's fields and from 1 in its text, so this same tempo is
         // announced as "dès la ligne 1" below.
         EXPECT_EQ(r.otherTempos[0].line, 0);
         EXPECT_DOUBLE_EQ(r.otherTempos[0].bpm, 100.0);
         EXPECT_EQ(ImportReportLines(r)[1], "Autres tempos du fichier, non suivis : 100,0 BPM dès la ligne 1");
     }},
};

// Past six, the other tempos are counted.
// A tempo of 0 microseconds a quarter is no tempo: skipped, the file imports as without it (the
// tempo before it holds), and is not called damaged.
TEST(ImportTempo, ATempoOfZeroIsSkipped)
{
    const std::vector<Event> notes{On(0, 1, 60), Off(96, 1, 60), On(0, 1, 62), Off(96, 1, 62)};
    // The two files differ in nothing but the second tempo: 0 in one, the first tempo repeated in
    // the other. The notes start after it, at tick 96, so they are all played under the tempo
    // being tested.
    std::vector<Event> withZero{SetTempo(0, 400000), SetTempo(96, 0)};
    std::vector<Event> same{SetTempo(0, 400000), SetTempo(96, 400000)};
    withZero.insert(withZero.end(), notes.begin(), notes.end());
    same.insert(same.end(), notes.begin(), notes.end());
    const ImportResult zero = ImportMidi(Smf({withZero}), Reduce());
    const ImportResult plain = ImportMidi(Smf({same}), Reduce());
    EXPECT_EQ(zero.voices, plain.voices);
    EXPECT_EQ(ImportReportLines(zero.report), ImportReportLines(plain.report));
    // Equal results alone would also come from two imports that both fell back to the default of
    // 120 BPM. Finding 150 shows that the tempo before the zero is the one that holds.
    EXPECT_NE(ImportReportLines(zero.report)[0].find("150 BPM"), std::string::npos) << ImportReportLines(zero.report)[0];
}

TEST(ImportTempo, ManyTemposNamedThenCounted)
{
    std::vector<Event> tempos = {SetTempo(0, 500000)};
    for (int i = 1; i <= 8; ++i)
        tempos.push_back(SetTempo(96, 500000 + i * 10000));
    tempos.push_back(SetTempo(96, 500000));
    const ImportResult result = ImportMidi(Smf({tempos, NoteRun(60, 40, 96, 1)}), Reduce(0));
    EXPECT_EQ(result.report.bpm, 120);
    EXPECT_EQ(result.report.otherTempos.size(), 8u);
    EXPECT_EQ(ImportReportLines(result.report)[1],
              "Autres tempos du fichier, non suivis : 117,6 BPM dès la ligne 5, 115,4 BPM dès la ligne 9, "
              "113,2 BPM dès la ligne 13, 111,1 BPM dès la ligne 17, 109,1 BPM dès la ligne 21, "
              "107,1 BPM dès la ligne 25 et 2 autres");
    // Searching backwards from position 0 finds the text only at the very start, so this checks
    // the beginning of the summary without fixing the module's size.
    EXPECT_EQ(ImportSummary(result.report).rfind("40 notes placées, 120 BPM, module de ", 0), 0u);
}

// A fixture of its own because a fixture takes one type of parameter, and Musical is not Case.
class Musically : public testing::TestWithParam<Musical> {};

TEST_P(Musically, VoicesAndReport)
{
    const Musical& c = GetParam();
    const ImportResult result = ImportMidi(c.midi, c.options);
    // An empty first voice in the table turns off the comparison for all three, leaving the case
    // to its check of the report.
    for (std::size_t v = 0; v < 3 && !c.voices[0].empty(); ++v) {
        EXPECT_EQ(result.voices[v], c.voices[v]) << "voice " << v + 1;
    }
    c.check(result.report);
}

INSTANTIATE_TEST_SUITE_P(Cases, Musically, testing::ValuesIn(kMusical));

// A a B b A a: two bars each, every bar different. Rows of two bars give the fewest bytes: A's
// slot plays twice.
TEST(ImportDrums, ChannelTenOnTheNoiseVoice)
{
    // A bar of sixteenths: kick and closed hat on beats, snare and hat between, a crash at the
    // end, a cowbell (no pad of its own) with the last hat; over one held note of the melody.
    std::vector<Event> drums{On(0, 10, 36, 127), On(0, 10, 42, 127), Off(48, 10, 36), Off(0, 10, 42),
                             On(0, 10, 38, 127), Off(48, 10, 38), On(0, 10, 42, 127), On(0, 10, 56, 127),
                             Off(48, 10, 42), Off(0, 10, 56), On(48, 10, 49, 127), Off(96, 10, 49)};
    const std::string midi = Smf({{On(0, 1, 60), Off(384, 1, 60)}, drums});
    const ImportResult result = ImportMidi(midi, Reduce());
    // One hit a line, the more telling kept (the kick over the hat, the hat over the cowbell);
    // each pad the longest length that fits before the next hit, the last one up to the tune's end.
    EXPECT_EQ(result.voices[kNoiseVoice],
              (Lines{"B2:CR:PERI-0/PIZZ", "*", "B1:CR:BLAN-0/PIAN", "*", "B0:NO:BLAN-0/PIZZ", "*", "*", "*",
                     "B1:BL:BLAN-0/CLOC", "*", "*", "*", "*", "*", "*", "*", "-"}));
    EXPECT_EQ(result.report.drums.placed, 4);
    // The two hits that lost their line to a stronger one, the hat under the kick and the cowbell
    // under the hat, are counted as merged, so placed and merged add up to the six strikes in the
    // file.
    EXPECT_EQ(result.report.drums.merged, 2);
    EXPECT_EQ(result.voices[0], Voice({"O3:BL:DO  -6", "O3:BL:DO  -6"})); // the melody as without drums
    // The module holds the noise's slot and plays it; without drums nothing of the noise is left.
    Document doc;
    ApplyMidiImport(doc, result, false);
    EXPECT_TRUE(UsesNoise(doc));
    TextLines module;
    GenerateModule(doc, module);
    EXPECT_NE(std::find(module.begin(), module.end(), "BP1:"), module.end());
    EXPECT_EQ(Assemble(module).bytes, result.report.arrangement.moduleBytes);
    // Drums that go on after the melody: the melody rests in the rows it has no notes for.
    const ImportResult longer = ImportMidi(Smf({{On(0, 1, 60), Off(96, 1, 60)}, drums}), Reduce());
    Document both;
    ApplyMidiImport(both, longer, false);
    EXPECT_EQ(both.melody[0].lines(), (Lines{"V1P1"}));
    EXPECT_EQ(both.patterns[0].lines(), (Lines{"O3:NO:DO  -6", "*", "*", "*", "O4:NO:##  -F", "*", "*", "*", "O4:DC:##  -F", "-"}));
    ImportOptions noDrums = Reduce();
    noDrums.drums = false;
    Document plain;
    ApplyMidiImport(plain, ImportMidi(midi, noDrums), false);
    // The same file without its drums must leave no trace of the noise in the document, since that
    // is what decides whether the module carries anything for it.
    EXPECT_FALSE(UsesNoise(plain));
}

// A file of drums alone, with the drums imported (the default), gives its noise voice and three
// silent tone voices, whether the tone channels are reduced or chosen; the song plays its noise.
// The kick lasts up to the snare, the snare, the tune's last hit, a line.
TEST(ImportDrums, DrumsAloneGiveTheNoiseVoice)
{
    const std::string midi = Smf({{On(0, 10, 36, 127), Off(96, 10, 36), On(0, 10, 38, 127), Off(96, 10, 38)}});
    // Channels 1 and 2 have no notes in this file. With the drums left out that is an error, as
    // BadInputsSayWhyInFrench checks; here the drums alone are enough for the import to succeed.
    for (const ImportOptions& options : {Reduce(), Channels(1, 2)}) {
        SCOPED_TRACE(options.reduce ? "reduced" : "channels");
        const ImportResult result = ImportMidi(midi, options);
        EXPECT_EQ(result.voices[kNoiseVoice], (Lines{"B2:NO:PERI-0/PIZZ", "*", "*", "*", "B1:DC:BLAN-0/PIAN", "-"}));
        EXPECT_EQ(result.report.drums.placed, 2);
        // The tone voices are silent but still well formed: a list with just the closing "-", not
        // an empty one.
        for (int v = 0; v < 3; ++v)
            EXPECT_EQ(result.voices[static_cast<std::size_t>(v)], Lines{"-"}) << v;
        Document doc;
        ApplyMidiImport(doc, result, false);
        EXPECT_TRUE(UsesNoise(doc));
        TextLines module;
        GenerateModule(doc, module);
        EXPECT_EQ(Assemble(module).bytes, result.report.arrangement.moduleBytes);
    }
}

TEST(ImportArrangement, AnAbaFormReusesItsSlot)
{
    std::vector<Event> line;
    // Adds eight quarter notes rising by semitones, 32 lines. The third call repeats the first, so
    // its lines are identical and can share a slot.
    const auto bars = [&](int first) {
        for (const Event& e : NoteRun(first, 8, 96, 1)) // two bars of quarters
            line.push_back(e);
    };
    bars(60);
    bars(72);
    bars(60);
    const ImportResult result = ImportMidi(Smf({line}), Reduce(0));
    const Arrangement& a = result.arrangement;
    // Three rows but two slots: the third row names P1 again. The silent voices have a "-" in
    // every row, so the melody lists keep the same length.
    EXPECT_EQ(a.melody[0], (Lines{"V1P1", "V1P2", "V1P1"}));
    EXPECT_EQ(a.melody[1], (Lines{"-", "-", "-"}));
    EXPECT_EQ(result.report.arrangement.sectionLines, 32);
    // One count for each voice, the noise last. Only voice 1 uses slots here, and two of them,
    // though it plays three rows.
    EXPECT_EQ(result.report.arrangement.slotsUsed, (std::array<int, 4>{2, 0, 0, 0}));
    // A slot holds the lines of its section and a closing "-" of its own, which the cut-out part
    // of the voice does not have yet.
    Lines first(result.voices[0].begin(), result.voices[0].begin() + 32);
    first.emplace_back("-");
    EXPECT_EQ(a.patterns[0], first);
    EXPECT_EQ(a.voices[0], first); // the voice list shows the first section
    EXPECT_TRUE(a.patterns[2].empty());

    Document doc;
    ApplyMidiImport(doc, result, false);
    TextLines module;
    GenerateModule(doc, module);
    const Assembled assembled = Assemble(module);
    EXPECT_EQ(assembled.status, 0) << assembled.log;
    EXPECT_EQ(assembled.bytes, result.report.arrangement.moduleBytes);
}

TEST(ImportArrangement, TheFilesLoopMarkGivesTheLoopRow)
{
    // Six bars of quarters, two by two different, and in a track of its own what marks the loop,
    // at the tick given: the rows are cut so that one starts there (rows of 32 lines for a loop on
    // line 32, of 64 for one on line 64) when a length allows it.
    std::vector<Event> line;
    // Three groups of eight quarters make 96 lines, with no repeat to favour any row length. The
    // mark being tested is then the main reason for a row to start where it does.
    for (const int first : {60, 72, 65})
        for (const Event& e : NoteRun(first, 8, 96, 1))
            line.push_back(e);
    // Builds a text-like meta event: FF, the type (01 text, 06 marker), the length, then the
    // characters. The length is written as a single byte, so the text must stay under 128
    // characters.
    const auto meta = [](std::uint32_t delta, int type, const std::string& text) {
        Event e{delta, {0xFF, type, static_cast<int>(text.size())}};
        for (const char c : text)
            e.bytes.push_back(static_cast<unsigned char>(c));
        return e;
    };
    const std::uint32_t row2 = 8 * 96; // line 32
    struct Case {
        const char* what;
        std::vector<Event> marks;
        // The row to loop to, counted from 0, while the report counts rows and lines from 1. A
        // mark at tick 768 is line index 32: loopAt(1) here, "ligne 33" and "sa ligne 2" in the
        // text.
        MelodyEnding ending;
        const char* report; // the report's line, "" for none
    };
    const Case cases[] = {
        {"a marker on a row's start", {meta(row2, 0x06, "loopStart")}, MelodyEnding::loopAt(1),
         "Boucle du fichier (marqueur loopStart) à la ligne 33 : la mélodie boucle sur sa ligne 2"},
        {"a text event, in capitals, and its end", {meta(row2 * 2, 0x01, "LOOPSTART"), meta(96, 0x06, "loopEnd")},
         MelodyEnding::loopAt(1), "Boucle du fichier (marqueur loopStart) à la ligne 65 : la mélodie boucle sur sa ligne 2"},
        {"controller 111", {Cc(row2, 1, 111, 0)}, MelodyEnding::loopAt(1),
         "Boucle du fichier (contrôleur 111) à la ligne 33 : la mélodie boucle sur sa ligne 2"},
        {"a marker over controller 111", {Cc(row2, 1, 111, 0), meta(row2, 0x06, "loopstart")}, MelodyEnding::loopAt(1),
         "Boucle du fichier (marqueur loopStart) à la ligne 65 : la mélodie boucle sur sa ligne 2"},
        {"inside a bar: rows cut there too", {meta(row2 + 3 * 96, 0x06, "loopStart")}, MelodyEnding::loopAt(1),
         "Boucle du fichier (marqueur loopStart) à la ligne 45 : la mélodie boucle sur sa ligne 2"},
        {"where no row can start: the nearest row start", {meta(24, 0x06, "loopStart")}, MelodyEnding::loopAt(0),
         "Boucle du fichier (marqueur loopStart) à la ligne 2 : la mélodie boucle sur sa ligne 1, qui commence à la "
         "ligne 1, le début de ligne le plus proche"},
        {"only its end: no loop", {meta(row2, 0x06, "loopEnd")}, MelodyEnding(), ""},
        {"other texts: no loop", {meta(row2, 0x06, "loop"), meta(0, 0x01, "loopStarts")}, MelodyEnding(), ""},
        {"past the tune's end: no loop", {meta(row2 * 4, 0x06, "loopStart")}, MelodyEnding(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImportResult result = ImportMidi(Smf({line, c.marks}), Reduce(0));
        Document doc;
        // Set to something other than the default on purpose. In the cases without a loop the
        // document must end with a plain MelodyEnding(), which shows that an import replaces the
        // ending of the song it goes into.
        doc.ending = MelodyEnding::stop(); // the song before the import
        ApplyMidiImport(doc, result, false);
        EXPECT_EQ(doc.ending, c.ending);
        const std::vector<std::string> lines = ImportReportLines(result.report);
        // Looks for the loop line by its opening words because its position depends on the other
        // lines of the report; when there is none, the empty string is compared instead.
        const auto loop = std::find_if(lines.begin(), lines.end(),
                                       [](const std::string& l) { return l.rfind("Boucle du fichier", 0) == 0; });
        EXPECT_EQ(loop == lines.end() ? std::string() : *loop, c.report);
    }
}

// The note heard at each line: a note line's name, carried through its continuation lines and
// through the "-" lines that fill a row, which play nothing new.
Lines Heard(const Lines& lines)
{
    // Gives one entry per line, so two lists of the same length compare line by line. A note cut
    // at the end of a row and written again gives the same names as the uncut one, and volumes and
    // length codes are ignored.
    Lines out;
    // Nothing has been played before the first note line, so a list that started with a
    // continuation would read as a rest.
    std::string now = "##";
    for (const std::string& line : lines) {
        if (line != "*" && line != "-")
            now = ParseNoteName(line);
        out.push_back(now);
    }
    return out;
}

// Notes that cross the ends of rows are written again on both sides, so every slot starts with a
// note line and the melody plays what the voice held.
TEST(ImportArrangement, NotesCrossingRowEnds)
{
    // At 1 BPM a row holds 72 lines: 128 lines need at least two rows.
    const Tempo tempo{1, false, true};
    Lines one = {"O3:NO:##  -F", "*", "*", "*"};
    for (int i = 0; i < 15; ++i) {
        one.push_back(NoteLines(1 + i % 12, 3, 0, 0)[0]); // BL notes from line 4 on: across every bar
        one.insert(one.end(), 7, "*");
    }
    one.insert(one.end(), {"O3:NO:##  -F", "*", "*", "*", "-"});
    ArrangementReport report;
    const Arrangement a = ArrangeSong({one, {"-"}, {"-"}}, tempo, 16, report);
    EXPECT_EQ(report.tuneLines, 128);
    EXPECT_GE(report.rows, 2);
    // -1 says that the whole tune found room in the slots; otherwise this would be the line where
    // the module stops.
    EXPECT_EQ(report.stopLine, -1);
    for (const auto& slot : a.patterns)
        if (!slot.empty()) {
            // A slot can follow any other when the melody plays it, so a "*" at its start would
            // carry on whatever note happened to sound before. The closing "-" marks its end.
            EXPECT_NE(slot.front(), "*");
            EXPECT_EQ(slot.back(), "-");
        }
    Document doc;
    ApplyArrangement(doc, a, tempo);
    FlattenMelody(doc);
    Lines whole(one.begin(), one.end() - 1);
    // Compared through Heard because notes cut at a row's end are written with other length codes
    // and extra note lines. The count below then makes sure that no filling lines were added to
    // the tune.
    EXPECT_EQ(Heard(doc.flattened[0].lines().strings()), Heard(whole));
    EXPECT_EQ(doc.flattened[0].count(), 128);
    EXPECT_EQ(a.melody[1], Lines(static_cast<std::size_t>(report.rows), "-"));
}

// A long tune of all different bars at a slow tempo: rows as long as a 16-bit frame count allows,
// five slots for voice 1, and the report says where the module stops.
TEST(ImportArrangement, WhatDoesNotFitIsCutAndSaid)
{
    const Tempo tempo{30, false, true};
    // The longest row is the largest number of lines whose end still fits in a 16-bit frame count:
    // the two checks below hold it to 65535 from both sides, one line more being too many.
    const std::int64_t longest = LongestRowLines(tempo);
    EXPECT_LE(LineStartFrame(static_cast<std::uint64_t>(longest), tempo), 65535u);
    EXPECT_GT(LineStartFrame(static_cast<std::uint64_t>(longest) + 1, tempo), 65535u);
    Lines voice;
    // One-line notes whose name changes with every line, octave every 12 and volume every 72, so
    // the pattern repeats only after 12 * 6 * 15 = 1,080 lines and rows have little chance of
    // sharing a slot.
    for (int i = 0; i < 16 * 800; ++i)
        voice.push_back(NoteLines(1 + i % 12, 1 + i / 12 % 6, 3, i / 72 % 15)[0]);
    voice.emplace_back("-");
    ArrangementReport report;
    const Arrangement a = ArrangeSong({voice, {"-"}, {"-"}}, tempo, 16, report);
    EXPECT_EQ(report.slotsUsed[0], 5);
    EXPECT_LE(report.sectionLines, longest);
    EXPECT_EQ(report.sectionLines % 16, 0);
    // Voice 1 has five slots and every row needs a new one, so the module ends after five rows.
    // The line is counted from 0, which makes it the same as the number of lines kept.
    EXPECT_EQ(report.stopLine, 5 * report.sectionLines);
    EXPECT_EQ(a.melody[0].size(), 5u);
    // A report with nothing but the arrangement filled in is enough here, because the check is on
    // a single line of the text, found by its opening words.
    ImportReport full;
    full.arrangement = report;
    const Lines lines = ImportReportLines(full);
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.rfind("Le module s'arrête à la ligne", 0) == 0; }),
              lines.end());
}

} // namespace

// ---- The program ----

namespace {

// What a run of the program leaves behind, with the two output streams kept apart because the
// tests check which of them the report and the errors go to.
struct Outcome {
    int status;
    std::string out, err;
};

// Runs the real sonorak-import and reads its streams back before the temporary directory goes.
// Standard input is /dev/null unless given, so a run that reads it gets an end of file and does
// not wait for the terminal.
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

// Channel 1 plays MI for four lines at chip volume 6; channel 2 plays DO for eight at velocity
// 127, chip volume 0. The differing lengths show, in the reduction, what becomes of the lower note
// once the upper one ends.
const std::string kTwoChannels = Smf({{On(0, 1, 64), Off(96, 1, 64)}, {On(0, 2, 48, 127), Off(192, 2, 48)}});

// The song of a tune of one row: each voice with notes in its voice list and its first slot,
// which its melody list names.
std::string OneRowSong(const std::array<Lines, 3>& voices)
{
    Document doc;
    for (int v = 0; v < 3; ++v) {
        const Lines& lines = voices[static_cast<std::size_t>(v)];
        doc.voices[static_cast<std::size_t>(v)].assign(lines);
        // A voice without notes is just the closing "-". It still goes in the voice list, but it
        // gets no slot, and its melody row is "-" instead of a slot's name.
        const bool notes = lines.size() > 1;
        if (notes)
            doc.patterns[static_cast<std::size_t>(SlotOf(v, 1))].assign(lines);
        doc.melody[static_cast<std::size_t>(v)].assign({notes ? SlotName(SlotOf(v, 1)) : "-"});
    }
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
              OneRowSong({Voice({"O2:BL:DO  -0"}), Voice({"O3:NO:MI  -6", "O3:NO:##  -F"}), Voice({})}));
    const std::string tempo = "Tempo : 120 BPM (« Tempo précis »";
    EXPECT_EQ(toFile.out.substr(0, tempo.size()), tempo);
    // The line breaks at both ends make sure that the whole line matches, not a part of a longer
    // one.
    EXPECT_NE(toFile.out.find("\nModule : 1 ligne de mélodie de 8 lignes, patterns par voix 1, 1, 0, 85 octets\n"),
              std::string::npos);
    EXPECT_EQ(toFile.err, "");

    // From standard input to standard output: the report goes to standard error. Reduced, the
    // lower note goes to voice 3.
    const Outcome piped = RunImport("- -o - --volume 3", dir + "/in.mid");
    EXPECT_EQ(piped.status, 0) << piped.err;
    // MI and DO start together: the top note goes to voice 1 and the bottom one to voice 3. When
    // MI ends after four lines DO is the highest note left, so it moves to voice 1 for its other
    // four lines and voice 3 rests. The -3 is the volume given on the command line.
    EXPECT_EQ(piped.out, OneRowSong({Voice({"O3:NO:MI  -3", "O2:NO:DO  -3"}), Voice({}),
                                     Voice({"O2:NO:DO  -3", "O2:NO:##  -F"})}));
    EXPECT_EQ(piped.err.substr(0, tempo.size()), tempo);
}

// Each run must fail with status 1 and one message, print nothing on standard output, and leave
// the named file as it was: with the same content if it existed, and still absent if it did not.
TEST(ImportProgram, FailuresWriteNothing)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    // Taking off four bytes removes the end-of-track event, while the chunk's length still counts
    // it.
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
         "Ne peut ouvrir le fichier " + dir + "/none.mid : le fichier ou un dossier du chemin n'existe pas\n"},
        {dir + "/in.mid -o " + dir + "/nodir/x.mus", dir + "/nodir/x.mus",
         "Ne peut créer le fichier " + dir + "/nodir/x.mus : le fichier ou un dossier du chemin n'existe pas\n"},
        {dir + "/in.mid -o " + dir, dir + "/new.mus", "Ne peut créer le fichier " + dir + " : c'est un dossier\n"},
        {dir + "/in.mid -o /dev/full", dir + "/new.mus", "/dev/full : disque plein\n"},
        {dir + "/in.mid --channels 5 -o " + dir + "/new.mus", dir + "/new.mus",
         "Les canaux choisis ne contiennent aucune note\n"},
        {dir + "/in.mid -o " + dir + "/in.mid", dir + "/in.mid",
         "Ne peut créer le fichier " + dir + "/in.mid : c'est le fichier MIDI lu\n"},
        {dir + "/in.mid -o " + dir + "/link.mid", dir + "/in.mid",
         "Ne peut créer le fichier " + dir + "/link.mid : c'est le fichier MIDI lu\n"},
        // A FIFO would wait for a writer: refused before a read can block on it.
        {dir + "/fifo.mid -o " + dir + "/new.mus", dir + "/new.mus",
         "Ne peut ouvrir le fichier " + dir + "/fifo.mid : ce n'est pas un fichier ordinaire\n"},
        {dir + " -o " + dir + "/new.mus", dir + "/new.mus", "Ne peut ouvrir le fichier " + dir + " : c'est un dossier\n"},
    };
    ASSERT_EQ(::mkfifo((dir + "/fifo.mid").c_str(), 0600), 0);
    // A hard link is a second name for the same file. Comparing paths would not notice that
    // writing to link.mid overwrites the input, so the program has to recognise the file itself.
    ASSERT_EQ(::link((dir + "/in.mid").c_str(), (dir + "/link.mid").c_str()), 0);
    for (const Failure& f : cases) {
        SCOPED_TRACE(f.arguments);
        // An empty text stands for an absent file, so a file used here as the output to watch must
        // have some content when it exists.
        const bool existed = !test::ReadFile(f.output).empty();
        const std::string before = test::ReadFile(f.output);
        const Outcome outcome = RunImport(f.arguments);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, f.message);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(test::ReadFile(f.output), before);
        // Checked apart from the content, because an empty file left behind would read the same as
        // no file at all.
        EXPECT_EQ(::access(f.output.c_str(), F_OK) == 0, existed);
    }

    // Standard input is the output named, found by device and inode, whatever it holds; standard
    // output is the file read. Each told as what it is.
    test::WriteFile(dir + "/in.vgm", "Vgm ");
    const std::string import = std::string(SONORAK_BIN_DIR) + "/sonorak-import ";
    // These commands go through a shell for the redirections. "1<>" opens standard output for
    // reading and writing without emptying the file, which a plain ">" would do before the program
    // even started, leaving nothing to protect or compare.
    const struct Same {
        std::string command;
        std::string message;
    } same[] = {
        {import + "- -o " + dir + "/in.mid < " + dir + "/in.mid",
         "Ne peut créer le fichier " + dir + "/in.mid : c'est le fichier lu sur l'entrée standard\n"},
        {import + "- -o " + dir + "/in.vgm < " + dir + "/in.vgm",
         "Ne peut créer le fichier " + dir + "/in.vgm : c'est le fichier lu sur l'entrée standard\n"},
        {import + dir + "/in.vgm -o - 1<> " + dir + "/in.vgm",
         "La sortie standard est le fichier VGM lu " + dir + "/in.vgm : rien n'est écrit\n"},
        {import + dir + "/in.mid -o - 1<> " + dir + "/in.mid",
         "La sortie standard est le fichier MIDI lu " + dir + "/in.mid : rien n'est écrit\n"},
        {import + "- -o - < " + dir + "/in.vgm 1<> " + dir + "/in.vgm",
         "La sortie standard est le fichier lu sur l'entrée standard : rien n'est écrit\n"},
    };
    for (const Same& c : same) {
        SCOPED_TRACE(c.command);
        const std::string midi = test::ReadFile(dir + "/in.mid");
        EXPECT_EQ(test::Run({"/bin/sh", "-c", c.command}, dir + "/out", dir + "/err"), 1);
        EXPECT_EQ(test::ReadFile(dir + "/err"), c.message);
        EXPECT_EQ(test::ReadFile(dir + "/in.mid"), midi);
        // Four bytes are enough to tell whether the file was touched, and they are not a complete
        // VGM file, so the refusal cannot depend on reading one successfully.
        EXPECT_EQ(test::ReadFile(dir + "/in.vgm"), "Vgm ");
    }
}

// Memory stays within 16 times the file and a constant: 100,000 notes sounding together, a
// million keys struck at one tick, four voices of a new note on every line, and a note a bar
// import under an address-space limit of 16 MiB for the program and 16 times the file (the
// benchmark gives the figures). Where memory runs out, the program says so in French and ends.
TEST(ImportProgram, MemoryWithinSixteenTimesTheFile)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory takes far more address space than any limit here";
#endif
    std::vector<Event> chords;
    for (int i = 0; i < 100000; ++i) {
        // i % 16 == 9 would be channel 10, whose notes are drums and would not count among the
        // tones, so those go to channel 11. A tick passes every 16 notes, which packs the 100,000
        // into 6,250 ticks.
        const int channel = i % 16 == 9 ? 11 : i % 16 + 1;
        chords.push_back(On(i % 16 == 0 ? 1 : 0, channel, 24 + i * 7 % 80));
    }
    std::vector<Event> sequence; // 400,000 notes: 3.2 MB
    for (int i = 0; i < 400000; ++i) {
        // Each note is two events of a one-byte delta and three bytes, eight bytes in all.
        // Following keys differ, so nothing can be merged to save memory.
        sequence.push_back(On(0, 1, 48 + i % 36));
        sequence.push_back(Off(24, 1, 48 + i % 36));
    }
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    // prlimit sets the address-space limit and then becomes the program, so the status returned is
    // the import's own. Each call replaces in.mid and the captured output, and a message has to be
    // read before the next call.
    const auto importUnder = [&](const std::string& midi, std::size_t bytes) {
        test::WriteFile(dir + "/in.mid", midi);
        return test::Run({"prlimit", "--as=" + std::to_string(bytes), std::string(SONORAK_BIN_DIR) + "/sonorak-import",
                          dir + "/in.mid", "-o", dir + "/out.mus"},
                         dir + "/out", dir + "/err");
    };
    // The same key struck again and again at one tick, in running status: three bytes a note.
    std::string midiStruck = "MThd" + Big(6, 4) + Big(0, 2) + Big(1, 2) + Big(96, 2);
    // Written by hand because Track puts a status byte wherever an Event has one. After this first
    // note the status is left out, and a note is a delta of 0, a key and a velocity. Three bytes a
    // note up to 4 MiB make about 1.4 million strikes, the most notes for the file's size.
    std::string events("\x00\x90\x3C\x40", 4);
    for (int i = 0; events.size() < (4u << 20); ++i)
        events += {'\0', static_cast<char>(36 + i % 60), '\x40'};
    events += std::string("\x00\xFF\x2F\x00", 4);
    midiStruck += "MTrk" + Big(static_cast<std::uint32_t>(events.size()), 4) + events;
    const std::string struck = midiStruck;
    // Four voices, a track each in running status, a new note on every line (a tick a sixteenth)
    // up to the most lines a voice may have: six bytes a note.
    std::string midiQuad = "MThd" + Big(6, 4) + Big(1, 2) + Big(4, 2) + Big(4, 2);
    // Channels count from 0 here since they go straight into the status byte: 9 is channel 10, the
    // drums, which fill the noise voice beside the three tone voices.
    for (const int channel : {0, 1, 2, 9}) {
        std::string notes{'\0', static_cast<char>(0x90 | channel)};
        for (int line = 0; line < kMaxImportLines - 1000; ++line) {
            // The tone channels keep to separate ranges, 40 to 50, 52 to 62 and 64 to 74. A step
            // of 5 modulo 11 never gives the same key twice in a row, so every line starts a new
            // note.
            const char key = static_cast<char>(channel == 9 ? 35 + line % 12 : 40 + channel * 12 + (line * 5 + channel) % 11);
            // The first note has its delta already, written with the status byte when the string
            // was started. A second one here would be read as a data byte and shift everything
            // after it.
            if (line > 0)
                notes += '\0';
            // Key and velocity, then one tick later the same key with velocity 0, which in MIDI is
            // a release and lets the running status go on without a separate Off status.
            notes += {key, '\x64', '\x01', key, '\0'};
        }
        notes += std::string("\x00\xFF\x2F\x00", 4);
        midiQuad += "MTrk" + Big(static_cast<std::uint32_t>(notes.size()), 4) + notes;
    }
    const std::string quad = midiQuad;
    // A note a bar: a song long for its bytes, bounded by the lines a voice may have.
    std::vector<Event> apart;
    // A rest of 480 ticks and a note as long take 20 lines each, so 2,000 notes fill 80,000 lines,
    // within the 100,000 allowed, from a file of about 20,000 bytes. The allowance of 16 times the
    // file is tiny here: the lines have to fit in the fixed 16 MiB.
    for (int i = 0; i < 2000; ++i) {
        apart.push_back(On(480, 1, 48 + i % 24));
        apart.push_back(Off(480, 1, 48 + i % 24));
    }
    const std::string together = Smf({chords});
    // Pointers, so that strings of several megabytes are not copied into the list.
    for (const std::string* midi : {&together, &struck, &quad}) {
        EXPECT_EQ(importUnder(*midi, (16u << 20) + 16 * midi->size()), 0) << test::ReadFile(dir + "/err");
        EXPECT_FALSE(test::ReadFile(dir + "/out.mus").empty());
    }
    const std::string sparse = Smf({apart});
    EXPECT_EQ(importUnder(sparse, (16u << 20) + 16 * sparse.size()), 0) << test::ReadFile(dir + "/err");
    // No allowance for the file's size this time, so memory must run out. The tune is also longer
    // than the most lines allowed, but that would give another message: the one checked below
    // shows that the lack of memory came first and was reported cleanly.
    EXPECT_EQ(importUnder(Smf({sequence}), 16u << 20), 1);
    EXPECT_EQ(test::ReadFile(dir + "/err"), "Mémoire insuffisante\n");
}

TEST(ImportProgram, UsageErrorsAndHelp)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    test::WriteFile(dir + "/in.mid", kTwoChannels);
    const std::string in = dir + "/in.mid";
    // All of these are mistakes in the command line itself and end with status 2, where a file
    // that cannot be read or written gives 1. The last two name files that do not exist and still
    // give 2: the options are refused by the file's extension, in capitals or not, before anything
    // is opened.
    for (const std::string& arguments :
         {std::string(""), "-o " + dir + "/a.mus", in, in + " -o", in + " --channels 0 -o -", in + " --channels 1,2,3,4 -o -",
          in + " --channels 1,,2 -o -", in + " --channels 17 -o -", in + " --volume 16 -o -", in + " --volume -1 -o -",
          in + " --volume 0015 -o -", in + " --volume 99999999999 -o -",
          in + " --reduce --channels 1 -o -", in + " --speed 2 -o -", in + " " + in + " -o -",
          dir + "/missing.vgm --volume 3 -o -", dir + "/missing.VGZ --no-drums -o -"}) {
        SCOPED_TRACE(arguments);
        const Outcome outcome = RunImport(arguments);
        EXPECT_EQ(outcome.status, 2);
        // The message comes first and the usage follows it, both on standard error, so that "-o -"
        // never mixes an explanation into the song on standard output.
        EXPECT_EQ(outcome.err.rfind("sonorak-import : ", 0), 0u);
        EXPECT_NE(outcome.err.find("usage : sonorak-import"), std::string::npos);
        EXPECT_EQ(outcome.out, "");
    }
    // What a user typed comes back quoted: a control character never reaches the terminal.
    const struct {
        // The control characters are expected as visible text, a backslash, x and two hexadecimal
        // digits, in place of the byte itself. None of them counts as a blank, so RunImport still
        // passes each one inside a single argument.
        std::string arguments, said;
    } quoted[] = {
        {in + " --\x1B[2J -o -", "option inconnue --\\x1B[2J"},
        {in + " --volume \x07 -o -", "volume incorrect : « \\x07 » (un nombre de 0 à 15)"},
        {in + " extra\x1B]0;t\x07 -o -", "argument en trop : extra\\x1B]0;t\\x07"},
    };
    for (const auto& q : quoted) {
        SCOPED_TRACE(q.said);
        const Outcome outcome = RunImport(q.arguments);
        EXPECT_EQ(outcome.status, 2);
        // Only the first line is compared: the usage text comes after it.
        EXPECT_EQ(outcome.err.substr(0, outcome.err.find('\n')), "sonorak-import : " + q.said);
    }
    // Asked for, the usage is a normal result: status 0 and standard output, unlike the same text
    // after an error.
    const Outcome help = RunImport("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage : sonorak-import FICHIER.mid -o CHANSON.mus", 0), 0u);
}
