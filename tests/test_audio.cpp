// Sound files from renderings: lengths, formats, the player's samples, and nothing left behind.
#include "audio/audio_export.h"
#include "audio/audio_render.h"
#include "files/song_file.h"
#include "model/errors.h"
#include "render/console_render.h"
#include "test_support.h"
#include "vgm/vgm_writer.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

using namespace sonorak;

namespace {

struct Sound {
    SF_INFO info{};
    std::vector<short> samples; // interleaved left/right
};

Sound ReadSound(const std::string& path)
{
    Sound sound;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &sound.info);
    EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    if (!file)
        return sound;
    sound.samples.resize(static_cast<std::size_t>(sound.info.frames * sound.info.channels));
    EXPECT_EQ(sf_readf_short(file, sound.samples.data(), sound.info.frames), sound.info.frames);
    sf_close(file);
    return sound;
}

int Peak(const std::vector<short>& samples)
{
    int peak = 0;
    for (const short s : samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

Document WorkedExample()
{
    Document doc;
    LoadSong(doc, test::DataPath("worked_example.mus"));
    return doc;
}

} // namespace

TEST(Audio, FormatFollowsTheExtension)
{
    struct Case {
        const char* path;
        int format; // -1: refused
    };
    const Case cases[] = {
        {"a.wav", 0}, {"dir.x/A.WAV", 0}, {"t.flac", 1}, {"t.Flac", 1}, {"t.ogg", 2}, {"/x/y.OGG", 2},
        {"t.mp3", -1}, {"t", -1},  {"t.wav.txt", -1}, {"dir.wav/t", -1}, {".wav", -1}, {"t.wav ", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.format >= 0) {
            EXPECT_EQ(static_cast<int>(AudioFormatOf(c.path)), c.format);
            continue;
        }
        try {
            AudioFormatOf(c.path);
            ADD_FAILURE() << "accepted";
        } catch (const AudioError& error) {
            EXPECT_EQ(std::string(error.what()),
                      std::string("Format audio inconnu pour ") + c.path + " : le nom doit finir par .wav, .flac ou .ogg");
        }
    }
}

// Every format decodes to the length of the VGM header, with sound in it; WAV and FLAC hold the
// very samples the decoder gave, and WAV the samples of the player's own --wav.
TEST(Audio, EveryFormatHasTheHeadersLengthAndTheDecodersSamples)
{
    test::TempDir folder;
    for (const bool pal : {false, true}) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        Document doc = WorkedExample();
        doc.tempo.pal = pal;
        const Bytes vgm = test::RenderVoices(doc.voices[0], doc.voices[1], doc.voices[2], doc.tempo);
        const std::uint32_t frames = AudioFrameCount(vgm);
        EXPECT_EQ(frames, 17u * (pal ? 6 * 882 : 7 * 735));
        std::vector<short> decoded;
        ASSERT_TRUE(DecodeVGM(vgm, [&](const std::int16_t* s, std::size_t n) { decoded.insert(decoded.end(), s, s + 2 * n); }));
        ASSERT_EQ(decoded.size(), 2u * frames);
        EXPECT_GT(Peak(decoded), 2000);

        for (const char* extension : {".wav", ".flac", ".ogg"}) {
            SCOPED_TRACE(extension);
            const std::string path = folder.path() + "/tune" + extension;
            ASSERT_TRUE(ExportAudio(doc, AudioSource::Pattern, path));
            const Sound sound = ReadSound(path);
            EXPECT_EQ(sound.info.frames, static_cast<sf_count_t>(frames));
            EXPECT_EQ(sound.info.channels, 2);
            EXPECT_EQ(sound.info.samplerate, 44100);
            EXPECT_GT(Peak(sound.samples), 2000);
            if (std::string(extension) != ".ogg") {
                EXPECT_TRUE(sound.samples == decoded);
            }
        }
#ifdef SONORAK_TEST_PLAYER
        // The player writes the same samples through the same unit, in the format its name says.
        test::WriteFile(folder.path() + "/tune.vgm", std::string(vgm.begin(), vgm.end()));
        for (const char* name : {"/player.wav", "/player.flac"}) {
            SCOPED_TRACE(name);
            ASSERT_EQ(test::Run({std::string(SONORAK_BIN_DIR) + "/VGMPLAY", "--wav", folder.path() + name,
                                 folder.path() + "/tune.vgm"},
                                folder.path() + "/player.log"),
                      0);
            const Sound sound = ReadSound(folder.path() + name);
            EXPECT_EQ(sound.info.format & SF_FORMAT_TYPEMASK, name == std::string("/player.wav") ? SF_FORMAT_WAV : SF_FORMAT_FLAC);
            EXPECT_TRUE(sound.samples == ReadSound(folder.path() + "/tune.wav").samples);
        }
#endif
    }
}

TEST(Audio, TheMelodyAndAHeaderWithNoStream)
{
    test::TempDir folder;
    Document doc = WorkedExample();
    ASSERT_TRUE(ExportAudio(doc, AudioSource::Melody, folder.path() + "/m.flac"));
    EXPECT_EQ(ReadSound(folder.path() + "/m.flac").info.frames, 12 * 7 * 735); // rows of 8 and 4 steps
    EXPECT_TRUE(doc.flattened[0].empty()); // rendered from the slots in one pass

    Bytes header = test::RenderVoices(LineList(), LineList(), LineList(), doc.tempo);
    ASSERT_TRUE(RenderAudio(header, folder.path() + "/empty.wav"));
    EXPECT_EQ(ReadSound(folder.path() + "/empty.wav").info.frames, 0);
    header[0x18] = 100; // a length the stream does not have is not believed: the stream is the length
    ASSERT_TRUE(RenderAudio(header, folder.path() + "/silence.wav"));
    EXPECT_EQ(ReadSound(folder.path() + "/silence.wav").info.frames, 0);
    // A wait and no note: silence of that length.
    Bytes wait = header;
    wait.insert(wait.end(), {0x61, 100, 0});
    wait[0x04] = static_cast<std::uint8_t>(wait.size() - 4); // the end-of-file offset
    ASSERT_TRUE(RenderAudio(wait, folder.path() + "/silence.wav"));
    const Sound silence = ReadSound(folder.path() + "/silence.wav");
    EXPECT_EQ(silence.info.frames, 100);
    EXPECT_EQ(Peak(silence.samples), 0);
}

TEST(Audio, ALoopedMelodyIsRecordedWithItsLoopsAndAFade)
{
    // The worked example's melody (rows of 8 and 4 steps, 7 frames a step) with a loop on its
    // second row: the intro, then the loop so many times; the fade takes the end down to nothing.
    test::TempDir folder;
    Document doc = WorkedExample();
    doc.ending = MelodyEnding::loopAt(1);
    const std::uint64_t intro = 8 * 7 * 735, loop = 4 * 7 * 735;
    // The level of a stretch of sound: its loudest sample, left channel.
    const auto peak = [](const Sound& sound, std::uint64_t from, std::uint64_t to) {
        int loudest = 0;
        for (std::uint64_t f = from; f < to; ++f)
            loudest = std::max(loudest, std::abs(static_cast<int>(sound.samples[2 * f])));
        return loudest;
    };
    const struct {
        AudioLoops loops;
        std::uint64_t frames;
    } cases[] = {
        {{1, 0}, intro + loop},
        {{3, 0}, intro + 3 * loop},
        {{2, 5}, intro + 2 * loop}, // a fade longer than the last pass fades that pass
        {AudioLoops(), intro + 2 * loop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.loops.loops) + " loops, " + std::to_string(c.loops.fadeSeconds) + " s");
        const std::string path = folder.path() + "/loop.wav";
        ASSERT_TRUE(ExportAudio(doc, AudioSource::Melody, path, {}, c.loops));
        const Sound sound = ReadSound(path);
        ASSERT_EQ(static_cast<std::uint64_t>(sound.info.frames), c.frames);
        // Each pass sounds as the first: its middle as loud.
        const int first = peak(sound, intro + loop / 4, intro + loop / 2);
        EXPECT_GT(first, 2000);
        const std::uint64_t last = c.frames - loop;
        if (c.loops.fadeSeconds == 0) {
            EXPECT_NEAR(peak(sound, last + loop / 4, last + loop / 2), first, first / 20);
        } else {
            // Faded in a straight line over the last pass: near its middle, about half as loud.
            const int middle = peak(sound, last + loop / 2 - 200, last + loop / 2 + 200);
            EXPECT_NEAR(middle, first / 2, first / 10);
            EXPECT_LT(peak(sound, c.frames - 100, c.frames), first / 50);
        }
    }
    // As the console plays it, too: its own rendering's loop, three times.
    MemorySink console;
    const std::uint64_t pass = os7::RenderConsoleMelody(doc, console);
    const std::uint64_t consoleLoop = VgmRead32(console.bytes.data() + kVgmLoopSamplesField);
    ASSERT_GT(consoleLoop, 0u);
    ASSERT_TRUE(ExportAudio(doc, AudioSource::ConsoleMelody, folder.path() + "/console.wav", {}, AudioLoops{3, 0}));
    EXPECT_EQ(static_cast<std::uint64_t>(ReadSound(folder.path() + "/console.wav").info.frames), pass + 2 * consoleLoop);
    // A melody that does not loop is recorded once, whatever is asked.
    doc.ending = MelodyEnding::stop();
    ASSERT_TRUE(ExportAudio(doc, AudioSource::Melody, folder.path() + "/once.wav", {}, AudioLoops{5, 5}));
    const Sound once = ReadSound(folder.path() + "/once.wav");
    EXPECT_EQ(static_cast<std::uint64_t>(once.info.frames), intro + loop);
    EXPECT_GT(peak(once, intro + loop - 400, intro + loop - 100), 2000); // no fade
}

TEST(Audio, ProgressRisesToTheEnd)
{
    test::TempDir folder;
    Document doc = WorkedExample();
    std::vector<double> seen;
    ASSERT_TRUE(ExportAudio(doc, AudioSource::Pattern, folder.path() + "/p.wav", [&](double f) {
        seen.push_back(f);
        return true;
    }));
    ASSERT_EQ(seen.size(), (17u * 7 * 735 + 2047) / 2048);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.front(), 0.0);
    EXPECT_EQ(seen.back(), 1.0);
}

// A cancelled or failed export leaves no file and an existing one whole.
TEST(Audio, CancelledOrFailedLeavesNothing)
{
    test::TempDir folder;
    const std::string keep = folder.path() + "/keep.wav";
    struct Case {
        const char* name;
        std::string path;
        AudioProgress progress;
        bool throws;
    };
    int calls = 0;
    const Case cases[] = {
        {"cancelled at once", folder.path() + "/new.flac", [](double) { return false; }, false},
        {"cancelled halfway over a file", keep, [&](double) { return ++calls < 3; }, false},
        {"failing halfway over a file", keep,
         [](double f) {
             if (f > 0.5)
                 throw IoError(28);
             return true;
         },
         true},
        {"folder missing", folder.path() + "/no/new.ogg", {}, true},
        {"a folder", folder.path(), {}, true},
        {"unknown extension", folder.path() + "/new.mp3", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(keep, "old");
        ::chmod(keep.c_str(), 0640);
        Document doc = WorkedExample();
        bool threw = false;
        try {
            EXPECT_FALSE(ExportAudio(doc, AudioSource::Pattern, c.path, c.progress));
        } catch (const Error&) {
            threw = true;
        }
        EXPECT_EQ(threw, c.throws);
        EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"keep.wav"});
        EXPECT_EQ(test::ReadFile(keep), "old");
    }
    // Done over an existing file, the export keeps its mode.
    Document doc = WorkedExample();
    ASSERT_TRUE(ExportAudio(doc, AudioSource::Pattern, keep));
    struct stat info {};
    ASSERT_EQ(::stat(keep.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadSound(keep).info.frames, 17 * 7 * 735);
}

// The length is checked before anything is rendered: no progress, no file.
TEST(Audio, TooLongIsRefusedBeforeRendering)
{
    test::TempDir folder;
    struct Case {
        int steps;
        const char* path;
        const char* message;
    };
    const Case cases[] = {
        // 389,567 steps of 15 frames of 735 samples pass 2^32 - 1.
        {389567, "/long.flac",
         "Rendu trop long pour un fichier VGM : 4294976175 échantillons et 5843569 octets, au plus 4294967295 de chaque"},
        // 97,392 steps pass the 4 GiB of a RIFF file, which FLAC and Ogg do not have.
        {97392, "/long.wav",
         "Le fichier WAV dépasserait les 4 Gio du format RIFF (1073746800 échantillons) : rien n'est écrit ; FLAC et Ogg "
         "n'ont pas cette limite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Document doc;
        doc.tempo.bpm = 60;
        doc.voices[0].assign(std::vector<std::string>(static_cast<std::size_t>(c.steps), "*"));
        bool told = false;
        try {
            ExportAudio(doc, AudioSource::Pattern, folder.path() + c.path, [&](double) { return told = true; });
            ADD_FAILURE() << "accepted";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        EXPECT_FALSE(told);
        EXPECT_TRUE(FolderEntries(folder.path()).empty());
    }
}

// A FIFO is written into, as a shell redirect does, and stays a FIFO.
TEST(Audio, AFifoIsWrittenInto)
{
    test::TempDir folder;
    const std::string fifo = folder.path() + "/pipe.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = test::ReadFile(fifo); });
    Document doc = WorkedExample();
    const bool done = ExportAudio(doc, AudioSource::Pattern, fifo);
    reader.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(received.size(), 44u + 17 * 7 * 735 * 4);
    EXPECT_EQ(received.substr(0, 4), "RIFF");
    struct stat info {};
    ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"pipe.wav"});
}

namespace {

// What libsndfile itself writes for these samples into a file it opens and seeks at will.
std::string WrittenByLibsndfile(const std::string& path, int format, const std::vector<short>& samples)
{
    SF_INFO info{};
    info.samplerate = kVgmSampleRate;
    info.channels = 2;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    if (!file)
        return {};
    EXPECT_EQ(sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size() / 2)),
              static_cast<sf_count_t>(samples.size() / 2));
    sf_close(file);
    return test::ReadFile(path);
}

} // namespace

// The sound goes straight into its file in one pass, to the byte what libsndfile writes into a
// file of its own: the WAV header written first from the known length, FLAC's stream information
// finished by a seek back in the output, or in a scratch file when the output is a FIFO.
TEST(Audio, OnePassGivesLibsndfilesBytes)
{
    test::TempDir folder;
    Document doc = WorkedExample();
    MemorySink collect;
    RenderPattern(doc, collect);
    std::vector<short> samples;
    ASSERT_TRUE(DecodeVGM(collect.bytes, [&](const std::int16_t* s, std::size_t frames) {
        samples.insert(samples.end(), s, s + frames * 2);
    }));
    struct Case {
        const char* name;
        int format;
    };
    for (const Case c : {Case{"x.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16}, Case{"x.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}}) {
        SCOPED_TRACE(c.name);
        const std::string expected = WrittenByLibsndfile(folder.path() + "/ref-" + c.name, c.format, samples);
        ASSERT_GT(expected.size(), 44u);
        const std::string path = folder.path() + "/" + c.name;
        test::WriteFile(path, std::string(expected.size() * 2, 'x')); // an old, longer file is replaced whole
        ASSERT_TRUE(RenderAudio(collect.bytes, path));
        EXPECT_TRUE(test::ReadFile(path) == expected);
        const std::string fifo = folder.path() + "/pipe-" + c.name;
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::string received;
        std::thread reader([&] { received = test::ReadFile(fifo); });
        EXPECT_TRUE(RenderAudio(collect.bytes, fifo));
        reader.join();
        EXPECT_TRUE(received == expected);
    }
}

TEST(AudioRender, TheSoundIsTheChipsPitchLevelsAndTime)
{
    // A VGM file of tone 1 at period 254 (clock / (32 x 254) = 440.40 Hz), a second at each
    // attenuation from 10 to 14, written as a WAV file and read back: the pitch within 0.05 cent,
    // each step 2 dB within 0.1 dB (the quiet end too), and every sample the stream counts.
    std::vector<std::uint8_t> stream = {kVgmPsgWrite, chip::PeriodLatch(0, 254), kVgmPsgWrite, chip::PeriodData(254)};
    for (int attenuation = 10; attenuation <= 14; ++attenuation) {
        stream.insert(stream.end(), {kVgmPsgWrite, chip::AttenuationLatch(0, attenuation)});
        for (int frame = 0; frame < 60; ++frame)
            stream.push_back(kVgmWaitNtsc);
    }
    stream.push_back(kVgmEnd);
    const std::uint64_t samples = 5 * 60 * kVgmNtscFrameSamples;
    const VgmHeaderBytes header = VgmHeader(kVgmHeaderSize + stream.size(), samples);
    std::vector<std::uint8_t> vgm;
    vgm.reserve(header.size() + stream.size());
    vgm.insert(vgm.end(), header.begin(), header.end());
    vgm.insert(vgm.end(), stream.begin(), stream.end());
    const test::TempDir dir;
    ASSERT_TRUE(RenderAudio(vgm, dir.path() + "/tone.wav"));
    const Sound sound = ReadSound(dir.path() + "/tone.wav");
    ASSERT_EQ(sound.samples.size(), 2 * samples);
    std::vector<double> rms;
    for (int second = 0; second < 5; ++second) {
        double sum = 0, first = -1, last = -1;
        long crossings = 0;
        const std::size_t from = static_cast<std::size_t>(second) * 44100 + 4410, to = from + 44100 - 8820;
        for (std::size_t i = from; i < to; ++i) {
            const double a = sound.samples[2 * i], b = sound.samples[2 * i + 2];
            sum += a * a;
            if (a < 0 && b >= 0) {
                const double at = static_cast<double>(i) + -a / (b - a);
                first = first < 0 ? at : first;
                last = at;
                ++crossings;
            }
        }
        rms.push_back(std::sqrt(sum / static_cast<double>(to - from)));
        SCOPED_TRACE(second);
        EXPECT_NEAR(1200 * std::log2((crossings - 1) * 44100 / (last - first) / (chip::kClock / (32.0 * 254))), 0, 0.05);
    }
    for (std::size_t i = 1; i < rms.size(); ++i)
        EXPECT_NEAR(20 * std::log10(rms[i - 1] / rms[i]), 2.0, 0.1) << "attenuation " << 10 + i;
}
