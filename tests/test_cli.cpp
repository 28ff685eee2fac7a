// The exporter and the player as processes.
#include "codegen/module.h"
#include "files/bank_file.h"
#include "files/song_file.h"
#include "render/console_render.h"
#include "files/text_file.h"
#include "test_support.h"
#include "vgm/flatten.h"
#include "vgm/vgm_writer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <spawn.h>
#include <sys/resource.h>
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

// Runs one of our programs with a file size limit of 64 KiB, SIGXFSZ ignored so that a write past
// it fails instead, its standard error into the file `err`: the raw wait status.
int RunWithSmallFileLimit(Args args, const std::string& err)
{
    args[0] = std::string(SONORAK_BIN_DIR) + "/" + args[0];
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit size{65536, 65536};
        ::setrlimit(RLIMIT_FSIZE, &size);
        std::signal(SIGXFSZ, SIG_IGN);
        ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid < 0 ? -1 : test::Wait(pid);
}
// What module and melody say of the worked example at 120 BPM without the exact tempo.
const std::string kSongDrift = "Sur la console, les voix de la ligne 1 de la mélodie se décalent de 2 trames ; "
                               "« Tempo précis » supprime ce décalage\n";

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

TEST(Exporter, LoopAndNoLoopOverTheSongsOwnEnding)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    test::WriteFile(dir + "/looped.mus", test::ReadFile(kSong) + "BOUCLE:\r\n2\r\n");
    const std::string plain = test::ReadFile(test::DataPath("worked_example.s"));
    const std::string tail = ".dw _Melodie\r\n";
    ASSERT_EQ(plain.substr(plain.size() - tail.size()), tail);
    const std::string rows = plain.substr(0, plain.size() - tail.size());
    const std::string row1 = ".dw 0x003F\r\n.db 0x42,0x07\r\n";
    const std::size_t second = rows.find(row1) + row1.size();
    const std::string loopsToRow2 =
        rows.substr(0, second) + "_Melodie_boucle:\r\n" + rows.substr(second) + ".dw _Melodie_boucle\r\n";
    const struct {
        Args arguments;
        std::string module;
        std::string err;
    } cases[] = {
        {{"module", kSong}, plain, kSongDrift},
        {{"module", dir + "/looped.mus"}, loopsToRow2, kSongDrift},
        {{"module", kSong, "--loop", "2"}, loopsToRow2, kSongDrift},
        {{"module", dir + "/looped.mus", "--loop", "1"},
         rows.substr(0, rows.find("_Melodie:\r\n") + 11) + "_Melodie_boucle:\r\n" +
             rows.substr(rows.find("_Melodie:\r\n") + 11) + ".dw _Melodie_boucle\r\n",
         kSongDrift},
        {{"module", dir + "/looped.mus", "--no-loop"}, rows + "_Melodie_fin:\r\n.dw _Melodie_fin\r\n", kSongDrift},
        {{"module", kSong, "--loop", "3"}, rows + "_Melodie_boucle:\r\n.dw _Melodie_boucle\r\n",
         "Attention, ligne de boucle 3 : la mélodie n'a que 2 lignes, elle se joue une fois et s'arrête\n" + kSongDrift},
    };
    for (const auto& c : cases) {
        Args args{"sonorak-export"};
        args.insert(args.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(args.back());
        const Outcome run = Exec(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.module);
        EXPECT_EQ(run.err, c.err);
    }
    // The song file is left as it says.
    EXPECT_EQ(test::ReadFile(dir + "/looped.mus"), test::ReadFile(kSong) + "BOUCLE:\r\n2\r\n");
}

// Every program's help fits a terminal of 80 columns.
TEST(Programs, HelpFitsEightyColumns)
{
    std::vector<std::string> programs = {"sonorak-export", "sonorak-import"};
#ifdef SONORAK_TEST_PLAYER
    programs.push_back("VGMPLAY");
#endif
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        const Outcome help = Exec({program, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find("usage : " + program), std::string::npos);
        EXPECT_EQ(test::LinesWiderThan(help.out, 80), std::vector<std::string>{});
    }
}

// A help that cannot go out is a failure told on standard error, as any output's is, never a
// success with nothing written.
TEST(Programs, HelpThatCannotGoOutFails)
{
    // Each program with what it puts before its messages.
    std::vector<std::pair<std::string, std::string>> programs = {{"sonorak-export", ""}, {"sonorak-import", ""}};
#ifdef SONORAK_TEST_PLAYER
    programs.emplace_back("VGMPLAY", "VGMPLAY : ");
#endif
    const test::TempDir tmp;
    const std::string err = tmp.path() + "/err";
    for (const auto& [program, prefix] : programs) {
        SCOPED_TRACE(program);
        const std::string path = std::string(SONORAK_BIN_DIR) + "/" + program;
        EXPECT_EQ(test::Run({path, "--help"}, "/dev/full", err), 1);
        EXPECT_EQ(test::ReadFile(err), prefix + "sortie standard : disque plein\n");
        EXPECT_EQ(test::Run({"sh", "-c", "\"$0\" --help >&-", path}, tmp.path() + "/out", err), 1);
        EXPECT_EQ(test::ReadFile(err), prefix + "sortie standard : le descripteur de fichier n'est pas ouvert\n");
    }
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
    // "-" is standard output, not a file of that name.
    const Outcome toStandardOutput = Exec({"VGMPLAY", "--wav", "-", dir + "/m.vgm"});
    EXPECT_EQ(toStandardOutput.status, 0) << toStandardOutput.err;
    EXPECT_EQ(toStandardOutput.out, test::ReadFile(dir + "/m.wav"));
    EXPECT_FALSE(std::filesystem::exists("-"));
    // The name says the format, its extension in any case: FLAC, Ogg Vorbis, or else WAV.
    const std::pair<const char*, const char*> formats[] = {
        {"/m.flac", "fLaC"}, {"/m.OGG", "OggS"}, {"/m.Wav", "RIFF"}, {"/m", "RIFF"}, {"/m.flac.part", "RIFF"}};
    for (const auto& [name, magic] : formats) {
        SCOPED_TRACE(name);
        const Outcome run = Exec({"VGMPLAY", "--wav", dir + name, dir + "/m.vgm"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(test::ReadFile(dir + name).substr(0, 4), magic);
    }

    test::WriteFile(dir + "/header.vgm", melody.substr(0, 64));
    EXPECT_EQ(Exec({"VGMPLAY", dir + "/header.vgm"}).status, 0); // silence, no device needed
    Outcome notVgm = Exec({"VGMPLAY", kSong});
    EXPECT_EQ(notVgm.status, 1);
    EXPECT_EQ(notVgm.err, "VGMPLAY : " + kSong + " : ce n'est pas un fichier VGM\n");
    EXPECT_EQ(Exec({"VGMPLAY", "--help"}).status, 0);
#endif
}

TEST(Exporter, ErrorsWriteNothing)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    test::WriteFile(dir + "/bad.mus", "VOIX1:\r\nOX:NO:DO  -0\r\n");
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    // The song's own warnings come first, as they do when all goes well.
    const std::string& drift = kSongDrift;
    ASSERT_EQ(::symlink("loop", (dir + "/loop").c_str()), 0);
    const std::string longName = dir + "/" + std::string(256, 'n') + ".s";
    const std::string longPath = dir + "/" + std::string(4000, 'p') + "/x.s";
    const std::string shortened = (dir + "/" + std::string(80, 'p')).substr(0, 80) + "…";
    const Case cases[] = {
        {"code " + dir + "/bad.mus", 1, dir + "/bad.mus: VOIX1, ligne 1: 'X' n'est pas une valeur entière correcte\n"},
        // A file that cannot be opened or made is told with the system's reason.
        {"module " + dir + "/missing.mus", 1,
         "Ne peut ouvrir le fichier " + dir + "/missing.mus : le fichier ou un dossier du chemin n'existe pas\n"},
        {"module " + dir, 1, "Ne peut ouvrir le fichier " + dir + " : c'est un dossier\n"},
        {"module " + kSong + " -o " + dir + "/no/out.s", 1,
         drift + "Ne peut créer le fichier " + dir + "/no/out.s : le fichier ou un dossier du chemin n'existe pas\n"},
        {"module " + kSong + " -o " + dir, 1, drift + "Ne peut créer le fichier " + dir + " : c'est un dossier\n"},
        {"module " + kSong + " -o " + dir + "/loop", 1,
         drift + "Ne peut créer le fichier " + dir + "/loop : trop de liens symboliques (une boucle ?)\n"},
        {"module " + kSong + " -o " + longName, 1,
         drift + "Ne peut créer le fichier " + (longName.substr(0, 80)) + "… : nom trop long\n"},
        {"module " + kSong + " -o " + longPath, 1, drift + "Ne peut créer le fichier " + shortened + " : nom trop long\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.substr(0, 100));
        const Outcome run = ExecLine("sonorak-export " + c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_TRUE(test::NoTemporaryFileIn(dir));
    // Usage errors, in French, naming what is wrong; the tempo is checked here, not in the song.
    struct Usage {
        Args arguments;
        std::string why; // the first line
    };
    const std::string atLeast = " BPM (au moins 31 BPM : un temps par seconde, arrondi)";
    const Usage usage[] = {
        {{}, "aucune commande donnée"},
        {{"export", kSong}, "commande inconnue export"},
        {{"module"}, "aucun fichier de chanson donné"},
        {{"pattern", kSong}, "pattern écrit un fichier binaire : donnez-le avec -o FICHIER.vgm ou --audio FICHIER.wav"},
        {{"module", kSong, "--bpm", "x"}, "tempo incorrect : « x » (un nombre entier de BPM)"},
        {{"module", kSong, "--bpm", "99999999999"}, "tempo hors limites : 99999999999 BPM (au plus 2147483647)"},
        {{"module", kSong, "--bpm", "2147483648"}, "tempo hors limites : 2147483648 BPM (au plus 2147483647)"},
        {{"module", kSong, "--bpm", "-99999999999999999999"},
         "tempo hors limites : -99999999999999999999 BPM (au moins -2147483648)"},
        {{"module", kSong, "--bpm", "12x"}, "tempo incorrect : « 12x » (un nombre entier de BPM)"},
        {{"module", kSong, "--\x1B[2J"}, "option inconnue --\\x1B[2J"},
        {{"module", kSong, "--bpm"}, "--bpm demande une valeur"},
        {{"module", kSong, "--loud"}, "option inconnue --loud"},
        {{"module", kSong, "extra"}, "argument en trop : extra"},
        {{"module", kSong, "-o", ""}, "-o demande un nom de fichier (« - » pour la sortie standard)"},
        {{"melody", kSong, "--audio", ""}, "--audio demande un nom de fichier"},
        {{"module", kSong, "--bpm", "0"}, "tempo hors limites : 0" + atLeast},
        {{"module", kSong, "--bpm", "-0"}, "tempo hors limites : 0" + atLeast},
        {{"melody", kSong, "--bpm", "1", "-o", dir + "/x.vgm"}, "tempo hors limites : 1" + atLeast},
        {{"code", kSong, "--bpm", "29"}, "tempo hors limites : 29" + atLeast},
        {{"module", kSong, "--bpm", "30", "--pal"}, "tempo hors limites : 30" + atLeast},
        {{"code", kSong, "--bpm", "-5"}, "tempo hors limites : -5" + atLeast},
        {{"module", kSong, "--loop", "0"}, "ligne de boucle incorrecte : « 0 » (le numéro d'une ligne de la mélodie, compté depuis 1)"},
        {{"module", kSong, "--loop", "2x"}, "ligne de boucle incorrecte : « 2x » (le numéro d'une ligne de la mélodie, compté depuis 1)"},
        {{"module", kSong, "--loop"}, "--loop demande une valeur"},
        {{"module", kSong, "--loop", "2", "--no-loop"}, "--loop et --no-loop se donnent une fois, l'un ou l'autre"},
        {{"code", kSong, "--no-loop"}, "--no-loop va avec module, melody ou cvbasic"},
        {{"pattern", kSong, "--loop", "1", "-o", dir + "/x.vgm"}, "--loop va avec module, melody ou cvbasic"},
        {{"code", kSong, "--pattern"}, "--label et --pattern vont avec cvbasic"},
        {{"cvbasic", kSong, "--pattern", "--loop", "2"}, "--loop et --no-loop disent où va la mélodie : ils ne vont pas avec --pattern"},
        {{"cvbasic", kSong, "--no-loop", "--pattern"}, "--loop et --no-loop disent où va la mélodie : ils ne vont pas avec --pattern"},
        {{"cvbasic", kSong, "--label", "2x"}, "nom incorrect : « 2x » (une lettre ou « _ », puis des lettres, des chiffres ou « _ »)"},
        {{"module", kSong, "--vgm", "titre"}, "--vgm et --at vont avec bank"},
        {{"melody", kSong, "--at", "1:tir", "-o", dir + "/x.vgm"}, "--vgm et --at vont avec bank"},
    };
    for (const Usage& u : usage) {
        Args args{"sonorak-export"};
        args.insert(args.end(), u.arguments.begin(), u.arguments.end());
        SCOPED_TRACE(u.why);
        const Outcome run = Exec(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "sonorak-export : " + u.why);
        EXPECT_NE(run.err.find("\nusage : sonorak-export module"), std::string::npos);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_NE(::access((dir + "/x.vgm").c_str(), F_OK), 0);
    const Outcome help = Exec({"sonorak-export", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage : sonorak-export module", 0), 0u);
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

// A volume of two digits, from a file, is refused by every output alike, naming its line: the
// sound data has one digit for it and the chip four bits.
TEST(Exporter, EveryOutputRefusesAVolumeOfTwoDigits)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    const std::string song = dir + "/loud.mus";
    test::WriteFile(song, "VOIX1:\r\nO4:NO:DO  -0\r\nO4:NO:DO  -10\r\n-\r\nV1P1:\r\nO4:NO:DO  -10\r\n"
                          "ListMelodieV1:\r\nV1P1\r\n");
    const std::string voice = song + ": VOIX1, ligne 2: La ligne 'O4:NO:DO  -10' n'est pas une note valide\n";
    const std::string slot = song + ": V1P1, ligne 1: La ligne 'O4:NO:DO  -10' n'est pas une note valide\n";
    struct Case {
        std::string arguments;
        const std::string& message;
    };
    const Case cases[] = {
        {"code " + song, voice},
        {"pattern " + song + " -o " + dir + "/p.vgm", voice},
        {"pattern " + song + " --console -o " + dir + "/p.vgm", voice},
        {"pattern " + song + " --exact-tempo -o " + dir + "/p.vgm", voice},
        // With "Tempo précis" no row drifts on the console: no warning comes before the error.
        {"module " + song + " --exact-tempo", slot},
        {"melody " + song + " --exact-tempo -o " + dir + "/m.vgm", slot},
        {"melody " + song + " --exact-tempo --console -o " + dir + "/m.vgm", slot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome run = ExecLine("sonorak-export " + c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/p.vgm"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/m.vgm"));
}

TEST(Exporter, WarnsOfNotesTheChipCannotPlayAndKeepsItsOutputs)
{
    test::TempDir folder;
    const std::string& dir = folder.path();
    const std::string song = dir + "/range.mus";
    test::WriteFile(song, kRangeSong);
    const std::string voices =
        "Attention, VOIX1 : 2 notes trop graves pour la puce (période au-delà de 1023), la première à la ligne 5 ; "
        "sur la console, 1 note de DO à SOL# de l'octave 0 dérègle la voix 3, à la ligne 9\n"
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
    const sonorak::Bytes pattern = test::RenderVoices(doc.voices[0], doc.voices[1], doc.voices[2], doc.tempo);
    sonorak::FlattenMelody(doc);
    const sonorak::Bytes melody = test::RenderVoices(doc.flattened[0], doc.flattened[1], doc.flattened[2], doc.tempo);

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

TEST(Exporter, ExactTempoAndTheConsole)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    const std::string& drift = kSongDrift;
    // The worked example at 120 BPM: "NO" lasts 30 frames and "BL" 60 either way; the rows last
    // the frames of their lines without the closing "-" (8 lines: 60 frames, 4 lines: 30).
    const std::string exactRows = "_Melodie:\r\n.dw 0x003C\r\n.db 0x42,0x07\r\n.dw 0x001E\r\n.db 0x02\r\n.dw _Melodie\r\n";
    struct Case {
        std::string arguments;
        int status;
        std::string err;    // whole, or a part of a usage error
        std::string outEnd; // the end of standard output
    };
    const Case cases[] = {
        {"module " + kSong, 0, drift, ".dw 0x0023\r\n.db 0x02\r\n.dw _Melodie\r\n"},
        {"module " + kSong + " --exact-tempo", 0, "", exactRows},
        {"melody " + kSong + " -o " + dir + "/m.vgm", 0, drift, ""},
        {"melody " + kSong + " --exact-tempo --console -o " + dir + "/m.vgm", 0, "", ""},
        {"pattern " + kSong + " --console -o " + dir + "/p.vgm", 0, "", ""},
        {"code " + kSong + " --exact-tempo --bpm 901", 2, "tempo hors limites : 901 BPM (de 1 à 900 BPM avec --exact-tempo)", ""},
        {"code " + kSong + " --exact-tempo --bpm 20", 0, "", ".db 0xD0\r\n"},
        {"code " + kSong + " --console", 2, "--console va avec pattern ou melody", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome run = ExecLine("sonorak-export " + c.arguments);
        EXPECT_EQ(run.status, c.status);
        if (c.status == 2)
            EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        else
            EXPECT_EQ(run.err, c.err);
        EXPECT_GE(run.out.size(), c.outEnd.size());
        EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), c.outEnd.size())), c.outEnd);
    }
    // Both renderings of the console are VGM files the player accepts.
    for (const char* file : {"/m.vgm", "/p.vgm"})
        EXPECT_EQ(Exec({"VGMPLAY", "--wav", dir + "/out.wav", dir + file}).status, 0) << file;
}

TEST(Exporter, ALoopedMelodysSoundHasItsLoopsAndItsFade)
{
    // The worked example looping on its second row (rows of 8 and 4 steps, 7 frames a step).
    test::TempDir folder;
    const std::string& dir = folder.path();
    test::WriteFile(dir + "/looped.mus", test::ReadFile(kSong) + "BOUCLE:\r\n2\r\n");
    const std::uint64_t intro = 8 * 7 * 735, loop = 4 * 7 * 735;
    const struct {
        Args options;
        std::uint64_t frames;
    } cases[] = {
        {{}, intro + 2 * loop},
        {{"--loops", "4", "--fade", "0"}, intro + 4 * loop},
        {{"--no-loop", "--loops", "4"}, intro + loop},
    };
    for (const auto& c : cases) {
        Args args{"sonorak-export", "melody", dir + "/looped.mus", "--audio", dir + "/m.wav"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(args.back());
        const Outcome run = Exec(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(test::ReadFile(dir + "/m.wav").size(), 44 + 4 * c.frames);
    }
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
        {"pattern " + song + " --audio " + dir + "/x.mp3", 2,
         "sonorak-export : format audio inconnu : « " + dir + "/x.mp3 » (un nom qui finit par .wav, .flac ou .ogg)\n"},
        {"melody " + song + " --audio " + dir + "/wav", 2, "sonorak-export : format audio inconnu : « " + dir + "/wav »"},
        {"melody " + song + " --audio -", 2,
         "sonorak-export : --audio écrit un fichier .wav, .flac ou .ogg, pas la sortie standard\n"},
        {"melody " + song + " --bpm 0 --audio " + dir + "/x.ogg", 2,
         "sonorak-export : tempo hors limites : 0 BPM (au moins 31 BPM : un temps par seconde, arrondi)\n"},
        {"module " + song + " --audio " + dir + "/x.wav", 2, "sonorak-export : --audio va avec pattern ou melody\n"},
        {"pattern " + song + " --audio", 2, "sonorak-export : --audio demande une valeur\n"},
        {"melody " + song + " --audio " + dir + "/x.wav -o " + dir + "/x.vgm", 2,
         "sonorak-export : donnez -o ou --audio, pas les deux\n"},
        {"melody " + song + " --loops 2 -o " + dir + "/x.vgm", 2, "sonorak-export : --loops et --fade vont avec melody --audio\n"},
        {"pattern " + song + " --fade 3 --audio " + dir + "/x.wav", 2,
         "sonorak-export : --loops et --fade vont avec melody --audio\n"},
        {"melody " + song + " --loops 0 --audio " + dir + "/x.wav", 2,
         "sonorak-export : nombre de boucles incorrect : « 0 » (de 1 à 99)\n"},
        {"melody " + song + " --fade 601 --audio " + dir + "/x.wav", 2,
         "sonorak-export : fondu incorrect : « 601 » (de 0 à 600 secondes)\n"},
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

// An output that fails half way (here a file size limit of 64 KiB, with SIGXFSZ ignored so that
// the write fails) is named in the message, not the song; the old file stays, nothing else.
TEST(Exporter, AFailingAudioOutputIsNamed)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    for (const char* format : {".wav", ".flac"}) {
        SCOPED_TRACE(format);
        const std::string target = dir + "/out" + format;
        test::WriteFile(target, "previous");
        const int status = RunWithSmallFileLimit({"sonorak-export", "melody", kSong, "--audio", target}, dir + "/err");
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(test::ReadFile(dir + "/err"), kSongDrift + target + " : fichier trop grand\n");
        ::unlink((dir + "/err").c_str());
        EXPECT_EQ(test::ReadFile(target), "previous");
        EXPECT_TRUE(test::NoTemporaryFileIn(dir));
    }
}

TEST(Exporter, OutputsThatAreNotRegularFiles)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    const std::string copy = dir + "/song.mus";
    test::WriteFile(copy, test::ReadFile(kSong));
    const std::string module = test::ReadFile(test::DataPath("worked_example.s"));

    // "-" is standard output, for text and VGM alike; no file named "-" appears.
    const Outcome out = ExecLine("sonorak-export module " + copy + " -o -");
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.out, module);
    const Outcome vgm = ExecLine("sonorak-export pattern " + copy + " -o -");
    EXPECT_EQ(vgm.status, 0);
    EXPECT_EQ(vgm.out.size(), 64u + 17 * 7 + 5 * 6);
    EXPECT_NE(::access("-", F_OK), 0);
    // Standard output named as a file is written as such: a pipe, or a file opened for appending.
    const std::string log = dir + "/log";
    const std::string exporter = std::string(SONORAK_BIN_DIR) + "/sonorak-export";
    test::WriteFile(log, "log\n");
    const int appended = ::open(log.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(appended, 0);
    EXPECT_EQ(test::Wait(test::Start({exporter, "module", copy, "-o", "/dev/stdout"}, appended)), 0);
    ::close(appended);
    EXPECT_EQ(test::ReadFile(log), "log\n" + module);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t writer = test::Start({exporter, "module", copy, "-o", "/dev/fd/1"}, pipe[1]);
    ::close(pipe[1]);
    std::string piped;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        piped.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    EXPECT_EQ(test::Wait(writer), 0);
    EXPECT_EQ(piped, module);
    // An empty name is a usage error.
    const Outcome empty = Exec({"sonorak-export", "module", copy, "-o", ""});
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.out, "");

    // A character device and a FIFO are written into and stay what they are.
    EXPECT_EQ(ExecLine("sonorak-export melody " + copy + " -o /dev/null").status, 0);
    struct stat info {};
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::future<std::string> received = test::ReadFifoLater(fifo);
    EXPECT_EQ(ExecLine("sonorak-export module " + copy + " -o " + fifo).status, 0);
    EXPECT_TRUE(IsFifo(fifo));
    EXPECT_EQ(received.get(), module);

    // Standard output opened on the song ("-o - 1<>song.mus") is the song too.
    for (const char* name : {"-", "/dev/stdout"}) {
        SCOPED_TRACE(name);
        const int onSong = ::open(copy.c_str(), O_RDWR);
        ASSERT_GE(onSong, 0);
        const int err = ::open((dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_EQ(test::Wait(test::Start({exporter, "module", copy, "-o", name}, onSong, err)), 1 << 8);
        ::close(onSong);
        ::close(err);
        EXPECT_EQ(test::ReadFile(copy), test::ReadFile(kSong));
        EXPECT_NE(test::ReadFile(dir + "/err").find("est le fichier d'entrée " + copy + " : rien n'est écrit\n"),
                  std::string::npos);
    }
    ::unlink((dir + "/err").c_str());
    // The input is never the output, also through a link: nothing is written.
    ASSERT_EQ(::symlink("song.mus", (dir + "/alias.s").c_str()), 0);
    for (const std::string& target : {copy, dir + "/alias.s", dir + "/../" + dir.substr(5) + "/song.mus"}) {
        SCOPED_TRACE(target);
        const Outcome same = ExecLine("sonorak-export module " + copy + " -o " + target);
        EXPECT_EQ(same.status, 1);
        EXPECT_EQ(same.err, "Le fichier de sortie " + target + " est le fichier d'entrée " + copy + " : rien n'est écrit\n");
        EXPECT_EQ(test::ReadFile(copy), test::ReadFile(kSong));
    }
    EXPECT_TRUE(test::NoTemporaryFileIn(dir));
}

// What is played as asked but likely not meant is told on standard error, with exit status 0:
// tempos whose notes last no frame, texts that are no song, lines that no list takes.
TEST(Exporter, WarnsOfSilentTemposAndOfTextsThatAreNoSong)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    const std::string song = dir + "/s.mus";
    struct Case {
        const char* name;
        std::string text;     // the song; empty: a voice of one note, with no melody to drift
        std::string bpm;
        std::string warnings; // the whole of standard error, "S" standing for the song's path
    };
    const std::string noSong = "Attention, S : aucun en-tête de section (VOIX1:, V1P1:, ListMelodieV1: …), ce n'est pas "
                               "une chanson ; la sortie est celle d'une chanson vide\n";
    const Case cases[] = {
        {"31 BPM, the slowest", "", "31", ""},
        {"1769 BPM, the fastest with a frame for every note", "", "1769", ""},
        {"1770 BPM: 30 beats a second, DC lasts half a frame, rounded to even", "", "1770",
         "Attention, tempo de 1770 BPM : la durée DC vaut 0 trame, ses notes ne sonnent pas\n"},
        {"3600 BPM", "", "3600", "Attention, tempo de 3600 BPM : les durées CR et DC valent 0 trame, leurs notes ne sonnent pas\n"},
        {"the largest tempo", "", "2147483647",
         "Attention, tempo de 2147483647 BPM : les durées BL, NO, CR et DC valent 0 trame, leurs notes ne sonnent pas\n"},
        {"an empty file", "\n", "120", noSong},
        {"UTF-16", std::string("\xFF\xFEV\0O\0I\0X\0001\0:\0\r\0\n\0", 18), "120", noSong},
        {"lower-case headers", "voix1:\r\nO4:NO:DO  -0\r\n", "120", noSong},
        {"one byte order mark, skipped", "\xEF\xBB\xBFVOIX1:\r\nO4:NO:DO  -0\r\n", "120", ""},
        {"a second byte order mark", "\xEF\xBB\xBF\xEF\xBB\xBFVOIX1:\r\nO4:NO:DO  -0\r\nVOIX2:\r\n", "120",
         "Attention, S : 2 lignes avant le premier en-tête de section, ignorées, la première à la ligne 1 : "
         "'\\xEF\\xBB\\xBFVOIX1:'\n"
         "Attention, S : une marque d'ordre des octets (BOM) ailleurs qu'au début du fichier, devant un en-tête de "
         "section à la ligne 1 ; cet en-tête ne compte pas\n"},
        {"a mark before a later header", "VOIX1:\r\n-\r\n\xEF\xBB\xBFVOIX2:\r\n", "120",
         "Attention, S : une marque d'ordre des octets (BOM) ailleurs qu'au début du fichier, devant un en-tête de "
         "section à la ligne 3 ; cet en-tête ne compte pas\n"},
        {"a line before the first header", "hello\r\nVOIX1:\r\n-\r\n", "120",
         "Attention, S : 1 ligne avant le premier en-tête de section, ignorée, la première à la ligne 1 : 'hello'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(song, c.text.empty() ? "VOIX1:\r\nO4:NO:DO  -0\r\n*\r\n*\r\n*\r\n-\r\n" : c.text);
        const Outcome run = Exec({"sonorak-export", "module", song, "--bpm", c.bpm});
        EXPECT_EQ(run.status, 0);
        std::string expected = c.warnings;
        for (std::size_t at; (at = expected.find(", S :")) != std::string::npos;)
            expected.replace(at, 5, ", " + song + " :");
        EXPECT_EQ(run.err, expected);
        EXPECT_NE(run.out, "");
    }
}

TEST(Exporter, HostileSongs)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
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
        {"melody past 2^32 samples", "V1P1:\r\n" + Repeat("O4:DC:DO  -0\r\n", 1000) + "ListMelodieV1:\r\n" + Repeat("V1P1\r\n", 1000),
         "melody -o " + dir + "/out.vgm",
         "Rendu trop long pour un fichier VGM : 5145000000 échantillons et 13000064 octets, au plus 4294967295 de chaque"},
        // As the console plays it: told from the melody table's frames, before they are played.
        {"melody past 2^32 samples on the console",
         "V1P1:\r\n" + Repeat("O4:DC:DO  -0\r\n", 1000) + "ListMelodieV1:\r\n" + Repeat("V1P1\r\n", 1000),
         "melody --console -o " + dir + "/out.vgm", "Rendu trop long pour un fichier VGM : 5145000000 échantillons, au plus 4294967295"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/hostile.mus";
        test::WriteFile(path, c.song);
        const std::string command = c.arguments.substr(0, c.arguments.find(' '));
        const std::string rest = c.arguments.find(' ') == std::string::npos ? "" : c.arguments.substr(c.arguments.find(' '));
        const Outcome run = ExecLine("sonorak-export " + command + " " + path + rest);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(::access((dir + "/out.vgm").c_str(), F_OK), 0);
        EXPECT_EQ(run.err, path + ": " + c.message + "\n");
    }
    // A song past the size limit is refused before it is read.
    const std::string big = dir + "/big.mus";
    test::WriteFile(big, "");
    ASSERT_EQ(::truncate(big.c_str(), (16 << 20) + 1), 0);
    const Outcome run = ExecLine("sonorak-export module " + big);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Le fichier " + big + " dépasse 16 Mio, la taille la plus grande qu'un morceau peut avoir\n");
}

// Starts the exporter held at `point` of its write (SONORAK_TEST_HOLD) and returns once it says
// it is there, so that a signal lands exactly at that point: no race with the program.
pid_t StartHeldAt(const std::string& point, const std::vector<std::string>& args)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return -1;
    ::setenv("SONORAK_TEST_HOLD", point.c_str(), 1);
    const auto pipeHandler = std::signal(SIGPIPE, SIG_DFL); // an ignored signal stays ignored past exec
    const pid_t pid = test::Start(args, -1, pipe[1]);
    std::signal(SIGPIPE, pipeHandler);
    ::unsetenv("SONORAK_TEST_HOLD");
    ::close(pipe[1]);
    std::string said;
    char c = 0;
    while (said.find("hold " + point + "\n") == std::string::npos && ::read(pipe[0], &c, 1) == 1)
        said += c;
    ::close(pipe[0]);
    return pid;
}

TEST(Exporter, InterruptedLeavesNoTemporaryFile)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    test::WriteFile(dir + "/song.mus", "V1P1:\r\nO4:DC:DO  -0\r\nListMelodieV1:\r\nV1P1\r\n");
    const struct rlimit noCore {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore); // SIGQUIT would write one
    // Held once the temporary file exists, and once its bytes are synced with the rename next:
    // every signal that ends the program leaves the old file and no temporary one.
    for (const char* point : {"created", "commit"}) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1}) {
            SCOPED_TRACE(std::string(point) + " " + std::to_string(signal));
            test::WriteFile(dir + "/out.vgm", "previous");
            const pid_t pid = StartHeldAt(point, {std::string(SONORAK_BIN_DIR) + "/sonorak-export", "melody",
                                                  dir + "/song.mus", "-o", dir + "/out.vgm"});
            ASSERT_GT(pid, 0);
            EXPECT_FALSE(test::NoTemporaryFileIn(dir)); // held while its temporary file is there
            ::kill(pid, signal);
            const int status = test::Wait(pid);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
            EXPECT_EQ(test::ReadFile(dir + "/out.vgm"), "previous");
            EXPECT_TRUE(test::NoTemporaryFileIn(dir));
        }
    }
}

// An audio export interrupted anywhere, up to the rename, leaves the old file as it was (also a
// file with two links, written in place after a backup) and no other file; it ends by the signal.
TEST(Exporter, AnInterruptedAudioExportLeavesTheOldFile)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    test::WriteFile(dir + "/song.mus", test::ReadFile(kSong));
    const struct rlimit noCore {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    for (const char* point : {"created", "commit"}) {
        for (const char* name : {"w.wav", "f.flac", "o.ogg"}) {
            for (const bool linked : {false, true}) {
                for (const int signal : {SIGINT, SIGTERM, SIGQUIT}) {
                    SCOPED_TRACE(std::string(point) + " " + name + (linked ? " linked " : " ") + std::to_string(signal));
                    const std::string target = dir + "/" + name;
                    test::WriteFile(target, "OLD");
                    if (linked) {
                        ASSERT_EQ(::link(target.c_str(), (dir + "/link").c_str()), 0);
                    }
                    const pid_t pid = StartHeldAt(point, {std::string(SONORAK_BIN_DIR) + "/sonorak-export", "melody",
                                                          dir + "/song.mus", "--audio", target});
                    ASSERT_GT(pid, 0);
                    EXPECT_FALSE(test::NoTemporaryFileIn(dir)); // the new file, or the backup of the linked one
                    ::kill(pid, signal);
                    const int status = test::Wait(pid);
                    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
                    EXPECT_EQ(test::ReadFile(target), "OLD");
                    EXPECT_TRUE(test::NoTemporaryFileIn(dir));
                    if (linked) {
                        EXPECT_EQ(test::ReadFile(dir + "/link"), "OLD");
                        ::unlink((dir + "/link").c_str());
                    }
                    ::unlink(target.c_str());
                }
            }
        }
    }
}

// The three programs that write a file, each over the target `target`, its inputs in `dir`.
struct Writer {
    const char* name;
    const char* target;
    std::vector<std::string> (*args)(const std::string& dir, const std::string& target);
};

// A MIDI file of one note, for the import.
const std::string kOneNoteMidi = std::string("MThd\0\0\0\6\0\0\0\1\0\x60"
                                             "MTrk\0\0\0\x0C\0\x90\x3C\x64\x60\x80\x3C\0\0\xFF\x2F\0",
                                             34);

const Writer kWriters[] = {
    {"sonorak-export", "out.vgm",
     [](const std::string& dir, const std::string& target) {
         return std::vector<std::string>{std::string(SONORAK_BIN_DIR) + "/sonorak-export", "melody", dir + "/song.mus",
                                         "-o", target};
     }},
    {"sonorak-import", "out.mus",
     [](const std::string& dir, const std::string& target) {
         return std::vector<std::string>{std::string(SONORAK_BIN_DIR) + "/sonorak-import", dir + "/in.mid", "-o",
                                         target};
     }},
#ifdef SONORAK_TEST_PLAYER
    {"VGMPLAY", "out.wav",
     [](const std::string& dir, const std::string& target) {
         return std::vector<std::string>{std::string(SONORAK_BIN_DIR) + "/VGMPLAY", dir + "/in.vgm", "--wav", target};
     }},
#endif
};

// The inputs every writer reads, in `dir`.
void WriteWriterInputs(const std::string& dir)
{
    test::WriteFile(dir + "/song.mus", test::ReadFile(kSong));
    test::WriteFile(dir + "/in.mid", kOneNoteMidi);
    ASSERT_EQ(Exec({"sonorak-export", "melody", kSong, "-o", dir + "/in.vgm"}).status, 0);
}

// Every program that writes, held at both points of its write and sent a signal of every kind
// whose default action ends a process (terminate, dump core, the ones added late to Linux, the
// real-time ones), over a file it replaces and over a file with two links that it writes in
// place: the old bytes stay under every name, nothing else is left, the signal ends it.
TEST(Writers, AnEndingSignalLeavesTheOldFileAndNothingElse)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    WriteWriterInputs(dir);
    const struct rlimit noCore {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const std::string link = dir + "/link";
    const int signals[] = {SIGHUP, SIGQUIT, SIGABRT, SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMAX};
    for (const Writer& writer : kWriters) {
        const std::string target = dir + "/" + writer.target;
        for (const char* point : {"created", "commit"}) {
            for (const bool linked : {false, true}) {
                for (const int signal : signals) {
                    SCOPED_TRACE(std::string(writer.name) + " " + point + (linked ? " linked " : " ") +
                                 std::to_string(signal));
                    test::WriteFile(target, "OLD");
                    if (linked) {
                        ASSERT_EQ(::link(target.c_str(), link.c_str()), 0);
                    }
                    const pid_t pid = StartHeldAt(point, writer.args(dir, target));
                    ASSERT_GT(pid, 0);
                    EXPECT_FALSE(test::NoTemporaryFileIn(dir)); // held while its own files are there
                    ::kill(pid, signal);
                    const int status = test::Wait(pid);
                    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
                    EXPECT_EQ(test::ReadFile(target), "OLD");
                    if (linked) {
                        EXPECT_EQ(test::ReadFile(link), "OLD");
                        ::unlink(link.c_str());
                    }
                    EXPECT_TRUE(test::NoTemporaryFileIn(dir));
                }
            }
        }
    }
}

// A signal that comes once the copy of a file written in place has begun waits for it: the file
// is saved whole under both names, nothing else is left, and the signal then ends the program.
TEST(Writers, ASignalDuringTheCopyInPlaceWaitsForIt)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    WriteWriterInputs(dir);
    const std::string link = dir + "/link";
    for (const Writer& writer : kWriters) {
        const std::string target = dir + "/" + writer.target;
        // What the program writes, run to its end.
        std::vector<std::string> args = writer.args(dir, target);
        args[0] = args[0].substr(args[0].rfind('/') + 1);
        ::unlink(target.c_str());
        ASSERT_EQ(Exec(args).status, 0) << writer.name;
        const std::string written = test::ReadFile(target);
        for (const int signal : {SIGTERM, SIGRTMIN}) {
            SCOPED_TRACE(std::string(writer.name) + " " + std::to_string(signal));
            test::WriteFile(target, "OLD");
            ASSERT_EQ(::link(target.c_str(), link.c_str()), 0);
            const pid_t pid = StartHeldAt("copied", writer.args(dir, target));
            ASSERT_GT(pid, 0);
            ::kill(pid, signal);
            const int status = test::Wait(pid);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            EXPECT_EQ(test::ReadFile(target), written);
            EXPECT_EQ(test::ReadFile(link), written);
            EXPECT_TRUE(test::NoTemporaryFileIn(dir));
            ::unlink(link.c_str());
        }
    }
}

// A kill that cannot be caught, just before a file with two links is written in place, leaves
// the target whole and the backup of its old bytes beside it; the next write of that file, by
// whichever program, says where the backup is and leaves it.
TEST(Writers, TheNextWriteTellsOfABackupAKillLeft)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    WriteWriterInputs(dir);
    const std::string link = dir + "/link";
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        const std::string target = dir + "/" + writer.target;
        test::WriteFile(target, "OLD");
        ASSERT_EQ(::link(target.c_str(), link.c_str()), 0);
        const pid_t pid = StartHeldAt("commit", writer.args(dir, target));
        ASSERT_GT(pid, 0);
        ::kill(pid, SIGKILL);
        test::Wait(pid);
        EXPECT_EQ(test::ReadFile(target), "OLD");
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        const std::string prefix = ".sonorak-sauvegarde-" + std::to_string(info.st_ino) + "-";
        std::string backup;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                backup = entry.path().string();
        ASSERT_FALSE(backup.empty());
        EXPECT_EQ(test::ReadFile(backup), "OLD");

        std::vector<std::string> args = writer.args(dir, target);
        args[0] = args[0].substr(args[0].rfind('/') + 1);
        const Outcome again = Exec(args);
        EXPECT_EQ(again.status, 0);
        EXPECT_NE(again.err.find("Attention : une écriture interrompue de " + target +
                                 " a laissé l'ancien contenu du fichier dans " + backup +
                                 " ; effacez cette copie quand vous n'en avez plus besoin\n"),
                  std::string::npos)
            << again.err;
        EXPECT_NE(test::ReadFile(link), "OLD"); // written in place, through every name
        EXPECT_EQ(test::ReadFile(backup), "OLD");
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().filename().string().rfind(".sonorak-", 0) == 0)
                std::filesystem::remove(entry.path());
        ::unlink(link.c_str());
    }
}

// A command that exits 1 has written nothing: not the song when the import's report cannot go
// out (a full disk, a closed standard output), not a refusal into the input opened as standard
// error. Each line is run by the shell, in the folder of the files.
TEST(Writers, ACommandThatFailsWritesNothing)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    WriteWriterInputs(dir);
    const std::string bin = std::string(SONORAK_BIN_DIR) + "/";
    struct Case {
        std::string line;
        const char* file; // what must keep its bytes
        std::string message;
    } const cases[] = {
        {bin + "sonorak-import in.mid -o out.mus > /dev/full 2> err", "out.mus",
         "Ne peut écrire le compte rendu sur la sortie standard : disque plein ; la chanson n'est pas écrite\n"},
        {bin + "sonorak-import in.mid -o out.mus >&- 2> err", "out.mus",
         "Ne peut écrire le compte rendu sur la sortie standard : le descripteur de fichier n'est pas ouvert ; "
         "la chanson n'est pas écrite\n"},
        {bin + "sonorak-export module song.mus -o /dev/stderr 2<> song.mus; echo $? > err", "song.mus", "1\n"},
        {bin + "sonorak-export module song.mus >&- 2> err", "song.mus",
         kSongDrift + "sortie standard : le descripteur de fichier n'est pas ouvert\n"},
        {bin + "sonorak-import in.mid -o - >&- 2> err", "in.mid",
         "sortie standard : le descripteur de fichier n'est pas ouvert\n"},
        {bin + "sonorak-import in.mid -o - 1<> in.mid 2<> in.mid; echo $? > err", "in.mid", "1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string path = dir + "/" + c.file;
        test::WriteFile(dir + "/out.mus", "OLD");
        const std::string before = test::ReadFile(path);
        const pid_t pid = test::Start({"sh", "-c", "cd " + dir + " && " + c.line});
        ASSERT_GT(pid, 0);
        const int status = test::Wait(pid);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(test::ReadFile(dir + "/err"), c.message);
        EXPECT_EQ(test::ReadFile(path), before);
        EXPECT_TRUE(test::NoTemporaryFileIn(dir));
    }
}

TEST(Player, HostileFiles)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    const std::string wav = dir + "/keep.wav";
    struct Case {
        const char* name;
        std::string file;    // written to dir/in.vgm; empty: `path` is used as it is
        std::string path;
        std::string message; // after "VGMPLAY : "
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
         "Le fichier WAV dépasserait les 4 Gio du format RIFF (1310700000 échantillons) : rien n'est écrit"},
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
            const Outcome run = ExecLine("VGMPLAY " + arguments);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "VGMPLAY : " + c.message + "\n");
            EXPECT_EQ(test::ReadFile(wav), "previous");
        }
    }
    // The input named as a FLAC file to write is told as one.
    const std::string flac = dir + "/in.flac";
    test::WriteFile(flac, Vgm("\x62"));
    const Outcome same = ExecLine("VGMPLAY --wav " + flac + " " + flac);
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.err, "VGMPLAY : le fichier FLAC " + flac + " est le fichier lu " + flac + " : rien n'est écrit\n");
    EXPECT_EQ(test::ReadFile(flac), Vgm("\x62"));
    // A WAV that fails half way leaves the previous one whole and no temporary file.
    const std::string song = dir + "/m.vgm";
    ASSERT_EQ(ExecLine("sonorak-export melody " + kSong + " -o " + song).status, 0);
    const int cut = RunWithSmallFileLimit({"VGMPLAY", "--wav", wav, song}, dir + "/err");
    EXPECT_EQ(WEXITSTATUS(cut), 1);
    EXPECT_EQ(test::ReadFile(dir + "/err"), "VGMPLAY : " + wav + " : fichier trop grand\n");
    EXPECT_EQ(test::ReadFile(wav), "previous");
    EXPECT_TRUE(test::NoTemporaryFileIn(dir));
    // Written whole, it replaces the file.
    EXPECT_EQ(ExecLine("VGMPLAY --wav " + wav + " " + song).status, 0);
    EXPECT_GT(test::ReadFile(wav).size(), 44u);
}

// The player opens its file without waiting and reads a regular file only; it reads in one pass,
// checking as it goes, so a refused command of a 4 GiB file costs no more than its first block.
// Without a sound output (ALSA forced, on a card that is not there), VGMPLAY says so in French
// and ends; the English lines ALSA prints of its own stay off the terminal.
TEST(Player, NoSoundOutputIsToldWithoutTheSoundLibrarysLines)
{
    const test::TempDir tmp;
    const std::string vgm = tmp.path() + "/in.vgm";
    ASSERT_EQ(ExecLine("sonorak-export melody " + kSong + " -o " + vgm).status, 0);
    ::setenv("SDL_AUDIODRIVER", "alsa", 1);
    ::setenv("ALSA_CARD", "sonorak-test-none", 1);
    const Outcome run = ExecLine("VGMPLAY " + vgm);
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("ALSA_CARD");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("VGMPLAY : pas de sortie audio : ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find("ALSA lib"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

TEST(Player, ReadsRegularFilesInOnePass)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    const std::string fifo = dir + "/f.vgm";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Outcome fromFifo = ExecLine("VGMPLAY " + fifo); // would block in open() for a writer
    EXPECT_EQ(fromFifo.status, 1);
    EXPECT_EQ(fromFifo.err, "VGMPLAY : " + fifo + " : ce n'est pas un fichier ordinaire\n");

    // 4 GiB whose stream starts with a command the player does not take, read with 256 MiB of
    // address space: the refusal, not memory that runs out.
    const std::string huge = dir + "/huge.vgm";
    std::string header = Vgm(std::string(1, '\0'));
    header.replace(4, 4, std::string("\xFF\xFF\xFF\xFF", 4));
    test::WriteFile(huge, header);
    ASSERT_EQ(::truncate(huge.c_str(), 0xFFFFFFFFll + 4), 0);
    const pid_t limited = ::fork();
    ASSERT_GE(limited, 0);
    if (limited == 0) {
#if !defined(__SANITIZE_ADDRESS__) // its shadow memory needs far more address space than the limit
        const rlimit space{256u << 20, 256u << 20};
        ::setrlimit(RLIMIT_AS, &space);
#endif
        const int err = ::open((dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, STDERR_FILENO);
        const std::string player = std::string(SONORAK_BIN_DIR) + "/VGMPLAY";
        ::execl(player.c_str(), "VGMPLAY", huge.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    EXPECT_EQ(WEXITSTATUS(test::Wait(limited)), 1);
    EXPECT_EQ(test::ReadFile(dir + "/err"), "VGMPLAY : " + huge +
                                                " : commande 0x0 non prise en charge à l'octet 0x40 (seules les écritures "
                                                "du SN76489 et les attentes sont lues)\n");
    // One byte more than a VGM can be is refused before a byte is read.
    ASSERT_EQ(::truncate(huge.c_str(), 0xFFFFFFFFll + 5), 0);
    EXPECT_EQ(ExecLine("VGMPLAY " + huge).err,
              "VGMPLAY : " + huge + " : trop grand pour un fichier VGM (4294967300 octets)\n");

    // A file that cannot be opened or made is told with the system's reason.
    const std::string good = dir + "/good.vgm";
    test::WriteFile(good, Vgm("\x62"));
    ASSERT_EQ(::symlink("loop.wav", (dir + "/loop.wav").c_str()), 0);
    const std::pair<std::string, std::string> files[] = {
        {dir + "/missing.vgm", "Ne peut ouvrir le fichier " + dir + "/missing.vgm : le fichier ou un dossier du chemin n'existe pas"},
        {"--wav " + dir + "/no/x.wav " + good,
         "Ne peut créer le fichier " + dir + "/no/x.wav : le fichier ou un dossier du chemin n'existe pas"},
        {"--wav " + dir + "/loop.wav " + good,
         "Ne peut créer le fichier " + dir + "/loop.wav : trop de liens symboliques (une boucle ?)"},
    };
    for (const auto& [arguments, message] : files) {
        SCOPED_TRACE(arguments);
        const Outcome run = ExecLine("VGMPLAY " + arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "VGMPLAY : " + message + "\n");
    }

    // Usage errors, in French.
    struct Usage {
        Args arguments;
        std::string why;
    };
    const Usage usage[] = {{{}, "aucun fichier VGM donné"},
                           {{"--wav"}, "--wav demande un nom de fichier"},
                           {{"--wav", "", "a.vgm"}, "--wav demande un nom de fichier"},
                           {{"--loud", "a.vgm"}, "option inconnue --loud"},
                           {{"a.vgm", "b.vgm"}, "argument en trop : b.vgm"}};
    for (const Usage& u : usage) {
        SCOPED_TRACE(u.why);
        Args args{"VGMPLAY"};
        args.insert(args.end(), u.arguments.begin(), u.arguments.end());
        const Outcome run = Exec(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "VGMPLAY : " + u.why);
        EXPECT_NE(run.err.find("\nusage : VGMPLAY FICHIER.vgm"), std::string::npos);
    }
}

TEST(Exporter, SoundBank)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    test::WriteFile(dir + "/shot.voi", "O5:DC:DO  -0\r\nO5:DC:MI  -2\r\n-\r\n");
    test::WriteFile(dir + "/boom.voi", "B0:CR:BLAN-0\r\n*\r\n-\r\n");
    std::filesystem::copy_file(kSong, dir + "/title.mus");
    // The parts on the command line and the same bank in a file, with paths from its folder.
    const Outcome parts = Exec({"sonorak-export", "bank", "--song", "titre=" + dir + "/title.mus", "--song", "niveau=" + kSong,
                                "--effect", "tir=" + dir + "/shot.voi:1", "--effect", "boum=" + dir + "/boom.voi:bruit",
                                "--bpm", "150", "-o", dir + "/parts.s", "--header", dir + "/parts.h"});
    ASSERT_EQ(parts.status, 0) << parts.err;
    EXPECT_EQ(parts.out, "");
    EXPECT_NE(parts.err.find("son  4  tir                      9 octets\n"), std::string::npos) << parts.err;
    EXPECT_NE(parts.err.find("module : "), std::string::npos);
    test::WriteFile(dir + "/game.snb", "BANQUE SONORAK 1\r\nCHANSON=titre\r\nTEMPO=150\r\nFICHIER=title.mus\r\n"
                                       "CHANSON=niveau\r\nTEMPO=150\r\nFICHIER=" + kSong + "\r\n"
                                       "EFFET=tir\r\nCANAL=1\r\nTEMPO=150\r\nLIGNES=3\r\nO5:DC:DO  -0\r\nO5:DC:MI  -2\r\n-\r\n"
                                       "EFFET=boum\r\nCANAL=bruit\r\nTEMPO=150\r\nLIGNES=3\r\nB0:CR:BLAN-0\r\n*\r\n-\r\n");
    const Outcome file = Exec({"sonorak-export", "bank", dir + "/game.snb", "--header", dir + "/file.h"});
    ASSERT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(file.out, test::ReadFile(dir + "/parts.s"));
    // The include guard follows the header's name; the rest is the same.
    std::string header = test::ReadFile(dir + "/file.h");
    EXPECT_NE(header.find("#ifndef FILE_H\r\n"), std::string::npos);
    EXPECT_NE(header.find("#define SOUND_boum 5\r\n"), std::string::npos);
    EXPECT_NE(test::ReadFile(dir + "/parts.s").find("_Melodie_niveau:\r\n"), std::string::npos);

    // A song of the bank as the console plays it, with an effect started at frame 10: the same
    // bytes as the preview's.
    const Outcome vgm = Exec({"sonorak-export", "bank", dir + "/game.snb", "--vgm", "titre", "--at", "10:tir", "-o", dir + "/t.vgm"});
    ASSERT_EQ(vgm.status, 0) << vgm.err;
    const sonorak::Bank bank = sonorak::LoadBank(sonorak::LoadBankFile(dir + "/game.snb"), dir + "/game.snb");
    sonorak::MemorySink preview;
    sonorak::os7::RenderConsoleBank(bank, "titre", {{10, "tir"}}, preview);
    const std::string rendered = test::ReadFile(dir + "/t.vgm");
    EXPECT_EQ(rendered, std::string(preview.bytes.begin(), preview.bytes.end()));
    EXPECT_EQ(rendered.substr(0, 4), "Vgm ");

    // A bank of one song is the song's module.
    const Outcome one = Exec({"sonorak-export", "bank", "--song", "titre=" + kSong});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out, test::ReadFile(test::DataPath("worked_example.s")));

    struct Case {
        Args arguments;
        int status;
        std::string message; // the start of standard error
    };
    const Case cases[] = {
        {{"bank"}, 2, "sonorak-export : aucune banque donnée (un fichier, ou --song et --effect)\n"},
        {{"bank", dir + "/game.snb", "--song", "a=" + kSong}, 2,
         "sonorak-export : donnez une banque ou ses parties (--song, --effect), pas les deux\n"},
        {{"bank", dir + "/game.snb", "--bpm", "90"}, 2,
         "sonorak-export : le tempo de chaque son est dans la banque : --bpm, --pal et --exact-tempo vont avec --song et --effect\n"},
        {{"module", kSong, "--song", "a=" + kSong}, 2, "sonorak-export : --song, --effect, --header et --ram vont avec bank\n"},
        {{"bank", "--song", "a=" + kSong, "--header", "-"}, 2, "sonorak-export : --header demande un fichier"},
        // A value not of its option's form is a usage error, found before any file is read.
        {{"bank", "--effect", "tir=" + dir + "/shot.voi:4"}, 2,
         "sonorak-export : --effect tir=" + dir + "/shot.voi:4 : donnez NOM=VOIX.voi:CANAL, CANAL 1, 2, 3 ou bruit\n"},
        {{"bank", "--effect", "tir=" + dir + "/shot.voi"}, 2,
         "sonorak-export : --effect tir=" + dir + "/shot.voi : donnez NOM=VOIX.voi:CANAL"},
        {{"bank", "--effect", "tir=:1"}, 2, "sonorak-export : --effect tir=:1 : donnez NOM=VOIX.voi:CANAL"},
        {{"bank", "--effect", "=" + dir + "/shot.voi:1"}, 2, "sonorak-export : --effect =" + dir + "/shot.voi:1 : donnez"},
        {{"bank", "--song", "titre"}, 2, "sonorak-export : --song titre : donnez NOM=CHANSON.mus\n"},
        {{"bank", "--song", "thème.mus"}, 2, "sonorak-export : --song thème.mus : donnez NOM=CHANSON.mus\n"},
        {{"bank", "--song", "titre="}, 2, "sonorak-export : --song titre= : donnez NOM=CHANSON.mus\n"},
        {{"bank", "--song", "=" + kSong}, 2, "sonorak-export : --song =" + kSong + " : donnez NOM=CHANSON.mus\n"},
        {{"bank", "--song", "a=" + dir + "/missing.mus", "--ram", "7000"}, 2,
         "sonorak-export : --ram 7000 : une adresse hexadécimale de la RAM de la console, de 0x7000 à 0x73ff, 0x702b "
         "par exemple\n"},
        // Outside the console's RAM, the address is out of its option's range.
        {{"bank", "--song", "a=" + dir + "/missing.mus", "--ram", "0x1000"}, 2, "sonorak-export : --ram 0x1000 : une adresse"},
        {{"bank", "--song", "a=" + kSong, "--ram", "0x6fff"}, 2, "sonorak-export : --ram 0x6fff : une adresse"},
        {{"bank", "--song", "a=" + kSong, "--ram", "0x7400"}, 2, "sonorak-export : --ram 0x7400 : une adresse"},
        {{"bank", "--song", "a=" + kSong, "--ram", "0x10000"}, 2, "sonorak-export : --ram 0x10000 : une adresse"},
        {{"bank", "--song", "a=" + kSong, "--ram", "0x"}, 2, "sonorak-export : --ram 0x : une adresse"},
        {{"bank", "--song", "a=" + kSong, "--ram", "0x-1"}, 2, "sonorak-export : --ram 0x-1 : une adresse"},
        {{"bank", "--song", "a=" + kSong, "--ram", "0x 10"}, 2, "sonorak-export : --ram 0x 10 : une adresse"},
        {{"bank", dir + "/game.snb", "--vgm", "tir", "--at", "-3:tir", "-o", dir + "/x.vgm"}, 2,
         "sonorak-export : --at -3:tir : donnez TRAME:EFFET, la trame comptée de 0\n"},
        {{"bank", dir + "/game.snb", "--vgm", "tir", "--at", "3:", "-o", dir + "/x.vgm"}, 2,
         "sonorak-export : --at 3: : donnez TRAME:EFFET"},
        {{"bank", dir + "/game.snb", "--vgm", "tir", "--at", "tir", "-o", dir + "/x.vgm"}, 2,
         "sonorak-export : --at tir : donnez TRAME:EFFET"},
        {{"bank", dir + "/game.snb", "--vgm", "tir", "--at", "99999999999:tir", "-o", dir + "/x.vgm"}, 2,
         "sonorak-export : --at 99999999999:tir : donnez TRAME:EFFET"},
        // A bank's songs end as each says: the options that would change it do not go with it.
        {{"bank", dir + "/game.snb", "--loop", "2"}, 2, "sonorak-export : chaque chanson de la banque finit comme elle le dit"},
        {{"bank", dir + "/game.snb", "--no-loop"}, 2, "sonorak-export : chaque chanson de la banque finit comme elle le dit"},
        {{"bank", "--song", "a=" + kSong, "--loops", "3"}, 2, "sonorak-export : chaque chanson de la banque finit comme elle le dit"},
        {{"bank", dir + "/game.snb", "--vgm", "titre", "--fade", "0", "-o", dir + "/x.vgm"}, 2,
         "sonorak-export : chaque chanson de la banque finit comme elle le dit"},
        // A name typed that cannot name a sound is refused before any file is read.
        {{"bank", "--song", "2a=" + dir + "/missing.mus"}, 2,
         "sonorak-export : --song 2a=" + dir + "/missing.mus : « 2a » ne peut pas nommer un son : une lettre, puis"},
        {{"bank", "--song", "a=" + kSong, "--effect", "tir-2=" + dir + "/shot.voi:1"}, 2,
         "sonorak-export : --effect tir-2=" + dir + "/shot.voi:1 : « tir-2 » ne peut pas nommer un son"},
        // A song or an effect whose notes cannot be made is named with its file and its place.
        {{"bank", "--song", "titre=" + kSong, "--song", "faux=" + dir + "/bad.mus", "-o", dir + "/x.s"}, 1,
         dir + "/bad.mus: V1P1, ligne 2: 'X' n'est pas une valeur entière correcte\n"},
        {{"bank", "--song", "titre=" + kSong, "--effect", "boum=" + dir + "/shot.voi:bruit", "-o", dir + "/x.s"}, 1,
         dir + "/shot.voi: effet « boum », ligne 1: La ligne 'O5:DC:DO  -0' n'est pas une note valide\n"},
        {{"bank", dir + "/bad.snb", "--vgm", "titre", "-o", dir + "/x.vgm"}, 1,
         dir + "/bad.snb: effet « tir », ligne 2: 'X' n'est pas une valeur entière correcte\n"},
        // A name the bank does not hold is a usage error too, told once the bank is read.
        {{"bank", dir + "/game.snb", "--vgm", "titre", "--at", "010:pan", "-o", dir + "/x.vgm"}, 2,
         "sonorak-export : --at 010:pan : la banque n'a pas d'effet de ce nom\nusage : "},
        {{"bank", "--song", "a=" + dir + "/title.mus", "-o", dir + "/title.mus"}, 1, "Le fichier de sortie "},
        {{"bank", dir + "/game.snb", "--at", "1:tir"}, 2, "sonorak-export : --at va avec --vgm\n"},
        {{"bank", dir + "/game.snb", "--vgm", "tir"}, 2, "sonorak-export : --vgm écrit un fichier binaire"},
        {{"bank", dir + "/game.snb", "--vgm", "pan", "-o", dir + "/x.vgm"}, 2,
         "sonorak-export : --vgm pan : la banque n'a ni chanson ni effet de ce nom\nusage : "},
        {{"bank", "--song", "a=" + kSong, "--vgm", "b", "-o", dir + "/x.vgm"}, 2,
         "sonorak-export : --vgm b : la banque n'a ni chanson ni effet de ce nom\n"},
        {{"bank", "--song", "a=" + dir + "/long.mus", "--vgm", "a", "-o", dir + "/x.vgm"}, 1,
         "Rendu trop long pour un fichier VGM : 5145000000 échantillons, au plus 4294967295\n"},
        {{"bank", dir + "/game.snb", "--vgm", "titre", "--at", "2147483647:tir", "-o", dir + "/x.vgm"}, 1,
         "L'effet « tir » commence à la trame 2147483647, après les 5843492 trames qu'un fichier VGM compte au plus\n"},
        {{"bank", dir + "/game.snb", "-o", dir + "/same", "--header", dir + "/same"}, 1,
         "Le module et l'en-tête iraient dans le même fichier "},
        // The songs a bank file names: not itself, not a FIFO (which would wait for a writer).
        {{"bank", dir + "/self.snb", "-o", dir + "/x.s"}, 1,
         dir + "/self.snb : la chanson « a » est le fichier de banque lui-même\n"},
        {{"bank", dir + "/fifo.snb", "-o", dir + "/x.s"}, 1,
         "Ne peut ouvrir le fichier " + dir + "/fifo.mus : ce n'est pas un fichier ordinaire\n"},
        // The header is not left behind by a module that cannot be written, and its own failure
        // names it.
        {{"bank", dir + "/game.snb", "-o", dir + "/no/x.s", "--header", dir + "/x.h"}, 1,
         "Ne peut créer le fichier " + dir + "/no/x.s : "},
        {{"bank", dir + "/game.snb", "-o", dir + "/x.s", "--header", "/dev/full"}, 1, "/dev/full : disque plein\n"},
    };
    // A melody past the format's samples: 1,000 rows of 7,000 frames at 120 BPM.
    test::WriteFile(dir + "/long.mus", "V1P1:\r\n" + Repeat("O4:DC:DO  -0\r\n", 1000) + "ListMelodieV1:\r\n" + Repeat("V1P1\r\n", 1000));
    test::WriteFile(dir + "/bad.mus", "V1P1:\r\nO4:DC:DO  -0\r\nOX:DC:RE  -0\r\n-\r\nListMelodieV1:\r\nV1P1\r\n");
    test::WriteFile(dir + "/bad.snb", "BANQUE SONORAK 1\r\nCHANSON=titre\r\nTEMPO=150\r\nFICHIER=title.mus\r\n"
                                      "EFFET=tir\r\nCANAL=1\r\nTEMPO=150\r\nLIGNES=3\r\nO5:DC:DO  -0\r\nOX:DC:MI  -2\r\n-\r\n");
    test::WriteFile(dir + "/self.snb", "BANQUE SONORAK 1\r\nCHANSON=a\r\nTEMPO=150\r\nFICHIER=self.snb\r\n");
    test::WriteFile(dir + "/fifo.snb", "BANQUE SONORAK 1\r\nCHANSON=a\r\nTEMPO=150\r\nFICHIER=fifo.mus\r\n");
    ASSERT_EQ(::mkfifo((dir + "/fifo.mus").c_str(), 0600), 0);
    for (const Case& c : cases) {
        Args args = {"sonorak-export"};
        args.insert(args.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(args.back());
        const Outcome outcome = Exec(args);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.err.substr(0, c.message.size()), c.message);
        EXPECT_EQ(outcome.out, "");
    }
    for (const char* output : {"/same", "/x.vgm", "/x.s", "/x.h"})
        EXPECT_FALSE(std::filesystem::exists(dir + output)) << output;
    EXPECT_EQ(test::ReadFile(dir + "/title.mus"), test::ReadFile(kSong));
}

TEST(Exporter, WarnsOfTheRowsTheConsoleMisreads)
{
    // A row of V1P1 and V3P5: the table counts V3P5, which has no sound byte. module and melody
    // say so after the drift; with --exact-tempo the row is written right and nothing is said.
    const test::TempDir folder;
    const std::string song = folder.path() + "/rows.mus";
    test::WriteFile(song, sonorak::JoinLines({"V1P1:", "O4:CR:DO  -0", "*", "-", "V3P5:", "O4:CR:MI  -0", "*", "-",
                                              "ListMelodieV1:", "V1P1", "V1P1", "ListMelodieV2:", "ListMelodieV3:", "-",
                                              "V3P5"}));
    const std::string misread = "Sur la console, la ligne 2 de la mélodie est mal lue (« V3P5 » de la voix 3 n'y a pas "
                                "de numéro de son) ; « Tempo précis » l'écrit juste\n";
    for (const std::string command : {"module", "melody"}) {
        SCOPED_TRACE(command);
        const std::string out = command == "melody" ? " -o " + folder.path() + "/rows.vgm" : "";
        const Outcome plain = ExecLine("sonorak-export " + command + " " + song + out);
        EXPECT_EQ(plain.status, 0);
        EXPECT_EQ(plain.err, misread);
        const Outcome exact = ExecLine("sonorak-export " + command + " --exact-tempo " + song + out);
        EXPECT_EQ(exact.status, 0);
        EXPECT_EQ(exact.err, "");
    }
    const Outcome code = ExecLine("sonorak-export code " + song);
    EXPECT_EQ(code.err, "");
}
