// Random tunes: what the editor writes must be accepted by the real peers, and song files keep
// every byte; the inputs the fuzzers found are replayed.
#include "codegen/module.h"
#include "files/text_file.h"
#include "fuzz/fuzz_targets.h"
#include "model/note_line.h"
#include "test_support.h"
#include "vgm/flatten.h"
#include "vgm/vgm_writer.h"

#include <gme/gme.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <random>

using namespace sonorak;
using Texts = std::vector<std::string>;

namespace {

// A well-formed voice: whole notes of every kind, closed by "-".
Texts RandomVoice(std::mt19937& random, int notes)
{
    // With no notes the voice is the closing "-" alone, so empty voices are tried too.
    Texts lines;
    for (int i = 0; i < notes; ++i) {
        const std::string note = BuildNoteLine(1 + static_cast<int>(random() % 14), static_cast<int>(random() % 8),
                                               static_cast<int>(random() % 4), static_cast<int>(random() % 16));
        lines.push_back(note);
        // The count comes from the built line itself, so each note gets just the "*" lines its
        // duration calls for.
        lines.insert(lines.end(), ContinuationCount(ParseDuration(note)), "*");
    }
    lines.emplace_back("-");
    return lines;
}

Document RandomDocument(std::mt19937& random)
{
    Document doc;
    for (auto& voice : doc.voices)
        voice.assign(RandomVoice(random, static_cast<int>(random() % 30)));
    // About one slot in four stays unassigned, so the melody can also name slots without lines.
    for (auto& slot : doc.patterns)
        if (random() % 4 != 0)
            slot.assign(RandomVoice(random, static_cast<int>(random() % 20)));
    const int rows = static_cast<int>(random() % 12);
    // Every voice gets the same number of rows. A row is "-" one time in four, otherwise one of
    // the first five slots of that same voice: for voice 1, a draw of 3 names slot kSlotsPerVoice
    // + 3.
    for (int v = 0; v < kVoices; ++v)
        for (int r = 0; r < rows; ++r)
            doc.melody[v].append(random() % 4 == 0 ? "-" : SlotName(v * kSlotsPerVoice + static_cast<int>(random() % 5)));
    const long tempos[] = {31, 60, 90, 120, 150, 240, 600, 1800};
    doc.tempo = Tempo{tempos[random() % 8], random() % 2 == 0};
    return doc;
}

// Plays the file to its end and returns the length in stereo frames, or -1 if it cannot be opened.
// At 44100 Hz a frame is one VGM sample, so the result compares directly with the header's total.
long DecodedSamples(const Bytes& file)
{
    Music_Emu* emu = nullptr;
    if (gme_open_data(file.data(), static_cast<long>(file.size()), &emu, 44100) != nullptr)
        return -1;
    // Without this, a long rest could be taken for the end of the track and cut the count short.
    gme_ignore_silence(emu, 1);
    gme_start_track(emu, 0);
    long frames = 0;
    short buffer[1024];
    // The cap, about 19 minutes of sound, stops a track that never ends. gme_play counts 16-bit
    // values, so 1024 of them are 512 frames and the result is a multiple of 512.
    while (!gme_track_ended(emu) && frames < 50'000'000) {
        gme_play(emu, 1024, buffer);
        frames += 512;
    }
    gme_delete(emu);
    return frames;
}

// A directory that cannot be opened gives an empty list, not an error. Names starting with a dot
// are skipped, which covers "." and "..". The order is whatever readdir yields.
std::vector<std::string> FilesIn(const std::string& dir)
{
    std::vector<std::string> files;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* entry = ::readdir(d))
            if (entry->d_name[0] != '.')
                files.push_back(dir + "/" + entry->d_name);
        ::closedir(d);
    }
    return files;
}

} // namespace

TEST(RandomTunes, ModulesAssembleAndVgmDecodes)
{
    // A fixed seed, so a failing round can be run again.
    std::mt19937 random(2026);
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        Document doc = RandomDocument(random);
        TextLines module;
        GenerateModule(doc, module);
        test::WriteFile(dir + "/t.s", JoinLines(module));
        // The assembler must exit with 0; its log is shown if it does not. Each round overwrites
        // the same files.
        ASSERT_EQ(test::Run({"sdasz80", "-o", dir + "/t.rel", dir + "/t.s"}, dir + "/log"), 0)
            << test::ReadFile(dir + "/log");

        // Fills the flattened lists, so it must come before they are rendered below.
        FlattenMelody(doc);
        for (const Bytes& file : {test::RenderVoices(doc.voices[0], doc.voices[1], doc.voices[2], doc.tempo),
                                  test::RenderVoices(doc.flattened[0], doc.flattened[1], doc.flattened[2], doc.tempo)}) {
            // The top byte is widened before the shift, which could otherwise overflow an int.
            const long total = file[0x18] | file[0x19] << 8 | file[0x1A] << 16 | static_cast<long>(file[0x1B]) << 24;
            if (file.size() == 64 || total == 0)
                continue; // the header alone: nothing to decode
            const long decoded = DecodedSamples(file);
            // Game_Music_Emu finds the end of a stream to within a few of its output blocks.
            EXPECT_NEAR(decoded, total, 4096);
        }
    }
}

TEST(FuzzRegressions, ReplayEveryKeptInput)
{
    int replayed = 0;
    // Each name is both a folder and a choice in the chain below. A new name needs its own branch,
    // or its inputs go to FuzzPlayer through the last else.
    for (const std::string target : {"song", "voice", "midi", "export", "player", "vgm_import", "bank"})
        for (const std::string& path : FilesIn(test::DataPath("fuzz/" + target))) {
            SCOPED_TRACE(path);
            const std::string bytes = test::ReadFile(path);
            const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
            if (target == "song")
                FuzzSong(data, bytes.size());
            else if (target == "voice")
                FuzzVoice(data, bytes.size());
            else if (target == "midi")
                FuzzMidi(data, bytes.size());
            else if (target == "export")
                FuzzExport(data, bytes.size());
            else if (target == "vgm_import")
                FuzzVgmImport(data, bytes.size());
            else if (target == "bank")
                FuzzBank(data, bytes.size());
            else
                FuzzPlayer(data, bytes.size());
            ++replayed;
        }
    // Catches a wrong data path, which would otherwise pass with nothing replayed. The count
    // covers all folders together, so a single empty one goes unnoticed.
    EXPECT_GT(replayed, 0);
}

TEST(RandomTunes, MelodyRenderedFromTheSlotsEqualsTheFlattenedLists)
{
    std::mt19937 random(13);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        Document doc = RandomDocument(random);
        // Slot lines the flattening keeps but the writer skips, and lines it leaves out.
        doc.patterns[random() % kSlots].append(random() % 2 ? " - " : "-");
        MemorySink melody, pattern;
        // Rendered before FlattenMelody runs, so the bytes come from the slots and not from lists
        // already flattened.
        RenderMelody(doc, melody);
        RenderPattern(doc, pattern);
        FlattenMelody(doc);
        // Whole files are compared, header included, so the totals must agree as well as the
        // commands.
        ASSERT_EQ(melody.bytes, test::RenderVoices(doc.flattened[0], doc.flattened[1], doc.flattened[2], doc.tempo));
        ASSERT_EQ(pattern.bytes, test::RenderVoices(doc.voices[0], doc.voices[1], doc.voices[2], doc.tempo));
    }
}
