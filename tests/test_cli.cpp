// The exporter and the player as processes.
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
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

namespace {

bool IsFifo(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

std::string Vgm(const std::string& stream, std::uint32_t clock = 3579545)
{
    std::string file(64, '\0');
    file.replace(0, 4, "Vgm ");
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<char>(v >> (8 * i));
    };
    put(0x04, static_cast<std::uint32_t>(60 + stream.size()));
    put(0x08, 0x150);
    put(0x0C, clock);
    put(0x18, 0xFFFFFFFF); // what the header says of the length is not believed
    put(0x34, 0x0C);
    return file + stream;
}

std::string Repeat(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

} // namespace

TEST(Exporter, OutputsThatAreNotRegularFiles)
{
    const std::string dir = test::TempDir();
    const std::string copy = dir + "/song.mus";
    test::WriteFile(copy, test::ReadFile(kSong));
    const std::string module = test::ReadFile(test::DataPath("worked_example.s"));

    // "-" is standard output, for text and VGM alike; no file named "-" appears.
    const Outcome out = Exec("sonorak-export module " + copy + " -o -");
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.out, module);
    const Outcome vgm = Exec("sonorak-export pattern " + copy + " -o -");
    EXPECT_EQ(vgm.status, 0);
    EXPECT_EQ(vgm.out.size(), 64u + 17 * 7 + 5 * 6);
    EXPECT_NE(::access("-", F_OK), 0);
    // Standard output named as a file is written as such: a pipe, or a file opened for appending.
    const std::string log = dir + "/log";
    const std::string bin = SONORAK_BIN_DIR;
    ASSERT_EQ(std::system(("echo log > " + log + " && " + bin + "/sonorak-export module " + copy + " -o /dev/stdout >> " + log +
                           " && " + bin + "/sonorak-export module " + copy + " -o /dev/fd/1 | cat >> " + log).c_str()),
              0);
    EXPECT_EQ(test::ReadFile(log), "log\n" + module + module);
    // An empty name is a usage error.
    const Outcome empty = Exec("sonorak-export module " + copy + " -o ''");
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.out, "");

    // A character device and a FIFO are written into and stay what they are.
    EXPECT_EQ(Exec("sonorak-export melody " + copy + " -o /dev/null").status, 0);
    struct stat info {};
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(std::system(("cat " + fifo + " > " + dir + "/received &").c_str()), 0);
    EXPECT_EQ(Exec("sonorak-export module " + copy + " -o " + fifo).status, 0);
    EXPECT_TRUE(IsFifo(fifo));
    for (int i = 0; i < 200 && test::ReadFile(dir + "/received") != module; ++i)
        ::usleep(10000);
    EXPECT_EQ(test::ReadFile(dir + "/received"), module);

    // The input is never the output, also through a link: nothing is written.
    ASSERT_EQ(::symlink("song.mus", (dir + "/alias.s").c_str()), 0);
    for (const std::string& target : {copy, dir + "/alias.s", dir + "/../" + dir.substr(5) + "/song.mus"}) {
        SCOPED_TRACE(target);
        const Outcome same = Exec("sonorak-export module " + copy + " -o " + target);
        EXPECT_EQ(same.status, 1);
        EXPECT_EQ(same.err, "Le fichier de sortie " + target + " est le fichier d'entrée " + copy + " : rien n'est écrit\n");
        EXPECT_EQ(test::ReadFile(copy), test::ReadFile(kSong));
    }
    EXPECT_EQ(std::system(("ls -A " + dir + " | grep -q '^\\.sonorak-'").c_str()) != 0, true);
}

TEST(Exporter, HostileSongs)
{
    const std::string dir = test::TempDir();
    struct Case {
        const char* name;
        std::string song;
        std::string arguments; // after the song's path
        std::string message;   // after "<song>: "
    };
    const std::string escape = "\x1B]0;pwned\x07\x1B[2J";
    const Case cases[] = {
        {"a long line with terminal escapes, quoted short and inert",
         "VOIX1:\r\nO4:NO:DO  -0\r\nO4:NO:DO  -0" + escape + std::string(1'000'000, 'x') + "\r\n",
         "pattern -o " + dir + "/out.vgm",
         "VOIX1, ligne 2: '0\\x1B]0;pwned\\x07\\x1B[2J" + std::string(65, 'x') + "…' n'est pas une valeur entière correcte"},
        {"melody row past 65,535 frames", "V1P1:\r\n" + Repeat("O4:DC:DO  -0\r\n", 4370) + "ListMelodieV1:\r\n-\r\nV1P1\r\n",
         "module --bpm 31", "La ligne 2 de la mélodie dure 65550 trames : sa longueur (.dw) en tient au plus 65535"},
        {"melody past 2^32 samples", "V1P1:\r\n" + Repeat("O4:DC:DO  -0\r\n", 1000) + "ListMelodieV1:\r\n" + Repeat("V1P1\r\n", 20000),
         "melody -o " + dir + "/out.vgm",
         "Rendu trop long pour un fichier VGM : 102900000000 échantillons et 260000064 octets, au plus 4294967295 de chaque"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/hostile.mus";
        test::WriteFile(path, c.song);
        const std::string command = c.arguments.substr(0, c.arguments.find(' '));
        const std::string rest = c.arguments.find(' ') == std::string::npos ? "" : c.arguments.substr(c.arguments.find(' '));
        const Outcome run = Exec("sonorak-export " + command + " " + path + rest);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(::access((dir + "/out.vgm").c_str(), F_OK), 0);
        EXPECT_EQ(run.err, path + ": " + c.message + "\n");
    }
    // A song past the size limit is refused before it is read.
    const std::string big = dir + "/big.mus";
    test::WriteFile(big, "");
    ASSERT_EQ(::truncate(big.c_str(), (16 << 20) + 1), 0);
    const Outcome run = Exec("sonorak-export module " + big);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Le fichier " + big + " dépasse 16 Mio, la taille la plus grande qu'un morceau peut avoir\n");
}

TEST(Exporter, InterruptedLeavesNoTemporaryFile)
{
    const std::string dir = test::TempDir();
    // 180 MB of VGM (no waits at this tempo): long enough to be caught while it writes.
    test::WriteFile(dir + "/long.mus",
                    "V1P1:\r\n" + Repeat("O4:DC:DO  -0\r\n", 1000) + "ListMelodieV1:\r\n" + Repeat("V1P1\r\n", 30000));
    test::WriteFile(dir + "/out.vgm", "previous");
    for (const char* signal : {"INT", "TERM"}) {
        SCOPED_TRACE(signal);
        const std::string script = "cd " + dir + " && (" + SONORAK_BIN_DIR +
                                   "/sonorak-export melody long.mus --bpm 1800 -o out.vgm & pid=$!; "
                                   "for i in $(seq 2000); do ls -A | grep -q '^\\.sonorak-' && break; sleep 0.001; done; "
                                   "kill -" + signal + " $pid; wait $pid; echo $? > status)";
        ASSERT_EQ(std::system(("sh -c '" + script + "'").c_str()) == -1, false);
        EXPECT_NE(test::ReadFile(dir + "/status"), "0\n"); // ended by the signal, not finished
        EXPECT_TRUE(test::ReadFile(dir + "/out.vgm") == "previous"); // no diff of 180 MB on failure
        EXPECT_EQ(std::system(("ls -A " + dir + " | grep -q '^\\.sonorak-'").c_str()) != 0, true);
    }
}

TEST(Player, HostileFiles)
{
    const std::string dir = test::TempDir();
    const std::string wav = dir + "/keep.wav";
    struct Case {
        const char* name;
        std::string file;    // written to dir/in.vgm; empty: `path` is used as it is
        std::string path;
        std::string message; // after "VGMPLAY: "
    };
    const std::string in = dir + "/in.vgm";
    const Case cases[] = {
        {"PCM seek and DAC write", Vgm(std::string("\xE0\xF0\xFF\xFF\x7F\xD4\0\0\0", 9)), in,
         in + " : commande 0xE0 non prise en charge à l'octet 0x40 (seules les écritures du SN76489 et les attentes sont lues)"},
        {"YM2612 write", Vgm("\x62\x52\x2B\x80"), in,
         in + " : commande 0x52 non prise en charge à l'octet 0x41 (seules les écritures du SN76489 et les attentes sont lues)"},
        {"clock of 1", Vgm("\x62", 1), in, in + " : horloge du SN76489 hors limites : 1 Hz (de 500000 à 8000000)"},
        {"clock of 0xFFFFFFFF", Vgm("\x62", 0xFFFFFFFF), in,
         in + " : horloge du SN76489 hors limites : 4294967295 Hz (de 500000 à 8000000)"},
        {"a folder", "", dir, dir + " : c'est un dossier, pas un fichier VGM"},
        {"/dev/zero", "", "/dev/zero", "/dev/zero : ce n'est pas un fichier ordinaire"},
        {"a WAV past 4 GiB", Vgm(Repeat("\x61\xFF\xFF", 20000)), in,
         "le fichier WAV dépasserait les 4 Gio du format RIFF (1310700000 échantillons) : rien n'est écrit"},
        {"the WAV is the input", Vgm("\x62"), wav, "le fichier WAV " + wav + " est le fichier lu " + wav + " : rien n'est écrit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(wav, "previous");
        if (!c.file.empty())
            test::WriteFile(in, c.file);
        for (const std::string& arguments : {"--wav " + wav + " " + c.path, c.path}) {
            if (arguments == c.path && std::string(c.name).find("WAV") != std::string::npos)
                continue; // playing needs no WAV
            const Outcome run = Exec("VGMPLAY " + arguments);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "VGMPLAY: " + c.message + "\n");
            EXPECT_EQ(test::ReadFile(wav), "previous");
        }
    }
    // A WAV that fails half way leaves the previous one whole and no temporary file.
    const std::string song = dir + "/m.vgm";
    ASSERT_EQ(Exec("sonorak-export melody " + kSong + " -o " + song).status, 0);
    const int cut = std::system(("trap '' XFSZ; ulimit -f 64; " + std::string(SONORAK_BIN_DIR) + "/VGMPLAY --wav " + wav +
                                 " " + song + " 2> " + dir + "/err").c_str());
    EXPECT_EQ(WEXITSTATUS(cut), 1);
    EXPECT_EQ(test::ReadFile(dir + "/err"), "VGMPLAY: " + wav + " : Erreur E/S 27\n");
    EXPECT_EQ(test::ReadFile(wav), "previous");
    EXPECT_EQ(std::system(("ls -A " + dir + " | grep -q '^\\.sonorak-'").c_str()) != 0, true);
    // Written whole, it replaces the file.
    EXPECT_EQ(Exec("VGMPLAY --wav " + wav + " " + song).status, 0);
    EXPECT_GT(test::ReadFile(wav).size(), 44u);
}
