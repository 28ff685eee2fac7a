// The exporter and the player as processes.
#include "codegen/module.h"
#include "files/song_file.h"
#include "files/text_file.h"
#include "test_support.h"
#include "vgm/flatten.h"
#include "vgm/vgm_writer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

struct Outcome {
    int status;
    std::string out, err;
};

using Args = std::vector<std::string>;

// Runs one of our programs (args[0], from the build's program folder) with these arguments.
Outcome Exec(Args args)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    args[0] = std::string(SONORAK_BIN_DIR) + "/" + args[0];
    const int status = test::Run(args, dir + "/out", dir + "/err");
    return {status, test::ReadFile(dir + "/out"), test::ReadFile(dir + "/err")};
}

// The same from one line of words; the cases hold no blank inside an argument.
Outcome ExecLine(const std::string& line)
{
    Args args;
    std::istringstream words(line);
    for (std::string word; words >> word;)
        args.push_back(word);
    return Exec(std::move(args));
}

const std::string kSong = test::DataPath("worked_example.mus");

} // namespace

TEST(Exporter, ModuleAndCode)
{
    Outcome module = Exec({"sonorak-export", "module", kSong});
    EXPECT_EQ(module.status, 0);
    EXPECT_EQ(module.out, test::ReadFile(test::DataPath("worked_example.s")));
    Outcome code = Exec({"sonorak-export", "code", kSong, "--bpm", "60", "--pal"});
    EXPECT_EQ(code.status, 0);
    EXPECT_EQ(code.out, "voix1:\r\n.db 0x40,0xA7,0x52,0x64\r\n.db 0x40,0xD6,0x00,0x32\r\n.db 0x40,0x14,0xF7,0x19\r\n"
                        ".db 0x40,0xF0,0xA0,0x0C\r\n.db 0x40,0x14,0xF7,0x06\r\n.db 0x50\r\n"
                        "voix2:\r\n.db 0x90\r\nvoix3:\r\n.db 0xD0\r\n");
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    EXPECT_EQ(Exec({"sonorak-export", "module", kSong, "-o", dir + "/tune.s"}).status, 0);
    EXPECT_EQ(test::ReadFile(dir + "/tune.s"), module.out);
}

TEST(Exporter, VgmCommandsAndThePlayer)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    EXPECT_EQ(Exec({"sonorak-export", "pattern", kSong, "-o", dir + "/p.vgm"}).status, 0);
    EXPECT_EQ(test::ReadFile(dir + "/p.vgm").size(), 64u + 17 * 7 + 5 * 6); // 17 steps, 5 notes
    EXPECT_EQ(Exec({"sonorak-export", "melody", kSong, "--pal", "-o", dir + "/m.vgm"}).status, 0);
    const std::string melody = test::ReadFile(dir + "/m.vgm");
    ASSERT_GT(melody.size(), 64u);
    const std::uint32_t samples = static_cast<unsigned char>(melody[0x18]) | static_cast<unsigned char>(melody[0x19]) << 8 |
                                  static_cast<unsigned char>(melody[0x1A]) << 16;
    EXPECT_EQ(samples, 12u * 6 * 882); // rows of 8 and 4 steps: a slot's "-" lines are left out
#ifdef SONORAK_TEST_PLAYER
    Outcome wav = Exec({"VGMPLAY", "--wav", dir + "/m.wav", dir + "/m.vgm"});
    EXPECT_EQ(wav.status, 0) << wav.err;
    EXPECT_EQ(test::ReadFile(dir + "/m.wav").size(), 44u + samples * 4);

    test::WriteFile(dir + "/header.vgm", melody.substr(0, 64));
    EXPECT_EQ(Exec({"VGMPLAY", dir + "/header.vgm"}).status, 0); // silence, no device needed
    Outcome notVgm = Exec({"VGMPLAY", kSong});
    EXPECT_EQ(notVgm.status, 1);
    EXPECT_NE(notVgm.err.find("not a VGM file"), std::string::npos);
    EXPECT_EQ(Exec({"VGMPLAY", "--help"}).status, 0);
#endif
}

TEST(Exporter, ErrorsWriteNothing)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    test::WriteFile(dir + "/bad.mus", "VOIX1:\r\nOX:NO:DO  -0\r\n");
    struct Case {
        Args arguments;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"module", kSong, "--bpm", "30"}, 1, "Division flottante par zéro\n"},
        {{"code", kSong, "--bpm", "-40"}, 1, "Tempo de -40 BPM impossible : le tempo doit valoir au moins 31 BPM\n"},
        {{"code", dir + "/bad.mus"}, 1, "'X' n'est pas une valeur entière correcte\n"},
        {{"module", dir + "/missing.mus"}, 1, "Ne peut ouvrir le fichier " + dir + "/missing.mus\n"},
        {{"module", dir}, 1, "Ne peut ouvrir le fichier " + dir + "\n"},
        {{"module", kSong, "-o", dir + "/no/out.s"}, 1, "Ne peut créer le fichier " + dir + "/no/out.s\n"},
        {{"module", kSong, "-o", dir}, 1, "Ne peut créer le fichier " + dir + "\n"},
        {{"melody", kSong, "--bpm", "0", "-o", dir + "/x.vgm"}, 1, "Division flottante par zéro\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
        Args args{"sonorak-export"};
        args.insert(args.end(), c.arguments.begin(), c.arguments.end());
        const Outcome run = Exec(args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_NE(::access((dir + "/x.vgm").c_str(), F_OK), 0);
    // Usage errors.
    const Args usage[] = {{}, {"export", kSong}, {"module"}, {"pattern", kSong}, {"module", kSong, "--bpm", "x"},
                          {"module", kSong, "--bpm"}, {"module", kSong, "--loud"}};
    for (const Args& arguments : usage) {
        SCOPED_TRACE(arguments.size());
        Args args{"sonorak-export"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        const Outcome run = Exec(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("usage:"), std::string::npos);
    }
    const Outcome help = Exec({"sonorak-export", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage:"), std::string::npos);
}

namespace {

// Notes on both sides of the 10-bit period limit: LA of octave 1 (1017) plays, SOL# of octave 1
// (1077) and every note of octave 0 do not; a rest of octave 0 is silent and never counted.
const std::string kRangeSong = sonorak::JoinLines({
    "VOIX1:", "O4:NO:DO  -0", "*", "*", "*", "O1:CR:SOL#-2", "*", "O1:CR:LA  -2", "*", "O0:DC:DO  -0", "-",
    "VOIX2:", "O1:DC:LA  -0", "-",
    "VOIX3:", "O0:CR:##  -F", "*", "O1:DC:DO  -0", "-",
    "V1P1:", "O3:DC:LA  -0", "-",
    "V1P2:", "O0:DC:SI  -0", "-",
    "V3P5:", "O2:DC:DO  -0", "O1:DC:FA #-0", "O1:DC:LA #-0", "-",
    "ListMelodieV1:", "V1P1", "V1P2", "ListMelodieV2:", "ListMelodieV3:",
});

} // namespace

TEST(Exporter, WarnsOfNotesTheChipCannotPlayAndKeepsItsOutputs)
{
    test::TempDir folder;
    const std::string& dir = folder.path();
    const std::string song = dir + "/range.mus";
    test::WriteFile(song, kRangeSong);
    const std::string voices =
        "Attention, VOIX1 : 2 notes trop graves pour la puce (période au-delà de 1023), la première à la ligne 5\n"
        "Attention, VOIX3 : 1 note trop grave pour la puce (période au-delà de 1023), à la ligne 3\n";
    const std::string slots =
        "Attention, V1P2 : 1 note trop grave pour la puce (période au-delà de 1023), à la ligne 1\n"
        "Attention, V3P5 : 1 note trop grave pour la puce (période au-delà de 1023), à la ligne 2\n";

    // What the core gives for the same song, to the byte.
    sonorak::Document doc;
    sonorak::LoadSongText(doc, kRangeSong);
    sonorak::TextLines memo;
    sonorak::GenerateModule(doc, memo);
    const std::string module = sonorak::JoinLines(memo);
    sonorak::GeneratePatternCode(doc, memo);
    const std::string code = sonorak::JoinLines(memo);
    const sonorak::Bytes pattern = sonorak::RenderVGM(doc.voices[0], doc.voices[1], doc.voices[2], doc.tempo);
    sonorak::FlattenMelody(doc);
    const sonorak::Bytes melody = sonorak::RenderVGM(doc.flattened[0], doc.flattened[1], doc.flattened[2], doc.tempo);

    struct Case {
        std::string arguments, warnings, output, file;
    };
    const Case cases[] = {
        {"module " + song, slots, module, ""},
        {"code " + song, voices, code, ""},
        {"pattern " + song + " -o " + dir + "/p.vgm", voices, "", std::string(pattern.begin(), pattern.end())},
        {"melody " + song + " -o " + dir + "/p.vgm", slots, "", std::string(melody.begin(), melody.end())},
        {"pattern " + song + " --audio " + dir + "/p.wav", voices, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome run = ExecLine("sonorak-export " + c.arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, c.warnings);
        EXPECT_EQ(run.out, c.output);
        if (!c.file.empty()) {
            EXPECT_EQ(test::ReadFile(dir + "/p.vgm"), c.file);
        }
    }
    // The sound of the voice lists: 10 steps of 7 frames of 735 samples, four bytes each.
    EXPECT_EQ(test::ReadFile(dir + "/p.wav").size(), 44u + 10 * 7 * 735 * 4);
}

TEST(Exporter, AudioUsageAndErrors)
{
    test::TempDir folder;
    const std::string& dir = folder.path();
    const std::string song = dir + "/range.mus";
    test::WriteFile(song, kRangeSong);
    struct Case {
        std::string arguments;
        int status;
        std::string err; // the whole text, or with status 2 the start of the usage error
    };
    const Case cases[] = {
        {"pattern " + song + " --audio " + dir + "/x.mp3", 1,
         "Format audio inconnu pour " + dir + "/x.mp3 : le nom doit finir par .wav, .flac ou .ogg\n"},
        {"melody " + song + " --bpm 0 --audio " + dir + "/x.ogg", 1,
         "Attention, V1P2 : 1 note trop grave pour la puce (période au-delà de 1023), à la ligne 1\n"
         "Attention, V3P5 : 1 note trop grave pour la puce (période au-delà de 1023), à la ligne 2\n"
         "Division flottante par zéro\n"},
        {"module " + song + " --audio " + dir + "/x.wav", 2, "sonorak-export: --audio goes with pattern or melody\n"},
        {"pattern " + song + " --audio", 2, "sonorak-export: --audio needs a value\n"},
        {"melody " + song + " --audio " + dir + "/x.wav -o " + dir + "/x.vgm", 2, "sonorak-export: give -o or --audio, not both\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome run = ExecLine("sonorak-export " + c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(c.status == 2 ? run.err.substr(0, c.err.size()) : run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(std::filesystem::directory_iterator(dir)->path().filename(), "range.mus");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
}

// Interrupted while it writes, the exporter leaves no file and ends by the signal it got.
TEST(Exporter, AnInterruptedAudioExportLeavesNothing)
{
    test::TempDir folder;
    const std::string& dir = folder.path();
    std::vector<std::string> lines{"VOIX1:"};
    lines.insert(lines.end(), 20000, "O4:DC:LA  -0"); // 20,000 steps of a quarter second: 83 minutes
    test::WriteFile(dir + "/long.mus", sonorak::JoinLines(lines));
    ASSERT_EQ(::mkdir((dir + "/out").c_str(), 0755), 0);
    const std::string program = std::string(SONORAK_BIN_DIR) + "/sonorak-export";
    const std::vector<std::string> args{program, "pattern", dir + "/long.mus", "--bpm", "60", "--audio", dir + "/out/long.flac"};
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    // Once its temporary file shows, it is writing: interrupt it there.
    int status = 0;
    bool exited = false;
    while (!(exited = ::waitpid(pid, &status, WNOHANG) == pid) &&
           std::filesystem::directory_iterator(dir + "/out") == std::filesystem::directory_iterator())
        ::usleep(20000);
    ASSERT_FALSE(exited) << "the export ended before it could be interrupted";
    ::kill(pid, SIGTERM);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(std::filesystem::directory_iterator(dir + "/out"), std::filesystem::directory_iterator());
}
