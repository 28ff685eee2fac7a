// The exporter and the player as processes.
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace {

struct Outcome {
    int status;
    std::string out, err;
};

Outcome Exec(const std::string& arguments)
{
    const std::string dir = test::TempDir();
    const std::string command =
        std::string(SONORAK_BIN_DIR) + "/" + arguments + " > " + dir + "/out 2> " + dir + "/err < /dev/null";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::ReadFile(dir + "/out"), test::ReadFile(dir + "/err")};
}

const std::string kSong = test::DataPath("worked_example.mus");

} // namespace

TEST(Exporter, ModuleAndCode)
{
    Outcome module = Exec("sonorak-export module " + kSong);
    EXPECT_EQ(module.status, 0);
    EXPECT_EQ(module.out, test::ReadFile(test::DataPath("worked_example.s")));
    Outcome code = Exec("sonorak-export code " + kSong + " --bpm 60 --pal");
    EXPECT_EQ(code.status, 0);
    EXPECT_EQ(code.out, "voix1:\r\n.db 0x40,0xA7,0x52,0x64\r\n.db 0x40,0xD6,0x00,0x32\r\n.db 0x40,0x14,0xF7,0x19\r\n"
                        ".db 0x40,0xF0,0xA0,0x0C\r\n.db 0x40,0x14,0xF7,0x06\r\n.db 0x50\r\n"
                        "voix2:\r\n.db 0x90\r\nvoix3:\r\n.db 0xD0\r\n");
    const std::string dir = test::TempDir();
    EXPECT_EQ(Exec("sonorak-export module " + kSong + " -o " + dir + "/tune.s").status, 0);
    EXPECT_EQ(test::ReadFile(dir + "/tune.s"), module.out);
}

TEST(Exporter, VgmCommandsAndThePlayer)
{
    const std::string dir = test::TempDir();
    EXPECT_EQ(Exec("sonorak-export pattern " + kSong + " -o " + dir + "/p.vgm").status, 0);
    EXPECT_EQ(test::ReadFile(dir + "/p.vgm").size(), 64u + 17 * 7 + 5 * 6); // 17 steps, 5 notes
    EXPECT_EQ(Exec("sonorak-export melody " + kSong + " --pal -o " + dir + "/m.vgm").status, 0);
    const std::string melody = test::ReadFile(dir + "/m.vgm");
    ASSERT_GT(melody.size(), 64u);
    const std::uint32_t samples = static_cast<unsigned char>(melody[0x18]) | static_cast<unsigned char>(melody[0x19]) << 8 |
                                  static_cast<unsigned char>(melody[0x1A]) << 16;
    EXPECT_EQ(samples, 12u * 6 * 882); // rows of 8 and 4 steps: a slot's "-" lines are left out
    Outcome wav = Exec("VGMPLAY --wav " + dir + "/m.wav " + dir + "/m.vgm");
    EXPECT_EQ(wav.status, 0) << wav.err;
    EXPECT_EQ(test::ReadFile(dir + "/m.wav").size(), 44u + samples * 4);

    test::WriteFile(dir + "/header.vgm", melody.substr(0, 64));
    EXPECT_EQ(Exec("VGMPLAY " + dir + "/header.vgm").status, 0); // silence, no device needed
    Outcome notVgm = Exec("VGMPLAY " + kSong);
    EXPECT_EQ(notVgm.status, 1);
    EXPECT_EQ(notVgm.err, "VGMPLAY: " + kSong + " : ce n'est pas un fichier VGM\n");
    EXPECT_EQ(Exec("VGMPLAY --help").status, 0);
}

TEST(Exporter, ErrorsWriteNothing)
{
    const std::string dir = test::TempDir();
    test::WriteFile(dir + "/bad.mus", "VOIX1:\r\nOX:NO:DO  -0\r\n");
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"module " + kSong + " --bpm 30", 1, kSong + ": V1P1, ligne 1: Division flottante par zéro\n"},
        {"code " + kSong + " --bpm -40", 1,
         kSong + ": VOIX1, ligne 1: Tempo de -40 BPM impossible : le tempo doit valoir au moins 31 BPM\n"},
        {"code " + dir + "/bad.mus", 1, dir + "/bad.mus: VOIX1, ligne 1: 'X' n'est pas une valeur entière correcte\n"},
        {"module " + dir + "/missing.mus", 1, "Ne peut ouvrir le fichier " + dir + "/missing.mus\n"},
        {"module " + dir, 1, "Ne peut ouvrir le fichier " + dir + "\n"},
        {"module " + kSong + " -o " + dir + "/no/out.s", 1, "Ne peut créer le fichier " + dir + "/no/out.s\n"},
        {"module " + kSong + " -o " + dir, 1, "Ne peut créer le fichier " + dir + "\n"},
        {"melody " + kSong + " --bpm 0 -o " + dir + "/x.vgm", 1, kSong + ": Division flottante par zéro\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome run = Exec("sonorak-export " + c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_NE(::access((dir + "/x.vgm").c_str(), F_OK), 0);
    // Usage errors.
    for (const std::string& args : std::vector<std::string>{"", "export " + kSong, "module", "pattern " + kSong, "module " + kSong + " --bpm x",
                                   "module " + kSong + " --bpm", "module " + kSong + " --loud"}) {
        SCOPED_TRACE(args);
        const Outcome run = Exec("sonorak-export " + args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("usage:"), std::string::npos);
    }
    const Outcome help = Exec("sonorak-export --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage:"), std::string::npos);
}
