// sonorak-import: a Standard MIDI File, or a VGM file of one SN76489, brought into a song file.
#include "editor/document.h"
#include "files/song_file.h"
#include "files/text_file.h"
#include "import/midi_import.h"
#include "import/vgm_import.h"
#include "vgm/vgm_reader.h"
#include "model/errors.h"
#include "os/output_file.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include <unistd.h>

using namespace sonorak;

namespace {

constexpr const char* kUsage =
    "usage : sonorak-import FICHIER.mid -o CHANSON.mus [--reduce | --channels A,B,C]\n"
    "                       [--volume N] [--no-drums]\n"
    "        sonorak-import FICHIER.vgm|.vgz -o CHANSON.mus\n"
    "\n"
    "Importe un fichier MIDI standard dans un fichier de chanson : les trois voix\n"
    "réduites du fichier, rangées en patterns et en mélodie, au tempo du fichier en\n"
    "« Tempo précis ». Importe de même un fichier VGM (ou VGZ, compressé) d'un seul\n"
    "SN76489 : ses trois voix et son bruit, ses enveloppes en instruments, une ligne\n"
    "par rang du fichier.\n"
    "\n"
    "  -o FICHIER       le fichier de chanson écrit ; « - » pour la sortie standard\n"
    "  --reduce         réduit tous les canaux sauf le 10 (percussions) à trois voix\n"
    "                   (par défaut)\n"
    "  --channels A,B,C un canal MIDI (1 à 16) par voix ; moins de trois laisse les\n"
    "                   autres voix vides\n"
    "  --volume N       un même volume (0 à 15) pour toutes les notes, au lieu de la\n"
    "                   vélocité\n"
    "  --no-drums       laisse de côté les percussions du canal 10, que l'import met\n"
    "                   sinon sur la voix de bruit en pads de batterie\n"
    "                   (ces quatre options ne valent que pour un fichier MIDI)\n"
    "  --help           affiche cette aide\n"
    "\n"
    "« - » comme FICHIER lit l'entrée standard ; un FICHIER nommé doit être un\n"
    "fichier ordinaire. Un fichier VGM se reconnaît à son nom (.vgm, .vgz) ou à son\n"
    "contenu. Le tempo à donner à l'éditeur, avec « Tempo précis », et le compte\n"
    "rendu de l'import sont écrits sur la sortie standard, ou sur la sortie d'erreur\n"
    "quand la chanson y va.\n";

struct Options {
    std::string input;
    std::string output;
    ImportOptions import;
    bool channelsGiven = false;
    bool reduceGiven = false;
    bool midiOptionGiven = false; // --reduce, --channels, --volume or --no-drums
};

int usageError(const std::string& why)
{
    std::fprintf(stderr, "sonorak-import : %s\n%s", why.c_str(), kUsage);
    return 2;
}

// Accepts plain digits only, so a sign, a space or an empty text fails. Three digits at most keep
// atoi far from overflow. out is written before the range test: "99" for a volume stores 99 and
// returns false, so a caller must drop the value on failure.
bool parseNumber(const std::string& text, int low, int high, int& out)
{
    if (text.empty() || text.size() > 3)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    out = std::atoi(text.c_str());
    return out >= low && out <= high;
}

// Fills one entry per number and leaves the rest as they were. "1,2" sets the first two entries.
// "1,,3" and "1,2," fail on an empty part.
bool parseChannels(const std::string& text, std::array<int, 3>& channels)
{
    std::size_t voice = 0;
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = text.find(',', from);
        // The count is tested before channels[voice] is touched: in "1,2,3,4" the fourth part
        // finds voice at 3 and stops there.
        if (voice == channels.size() ||
            !parseNumber(text.substr(from, comma == std::string::npos ? comma : comma - from), 1,
                         16, channels[voice]))
            return false;
        ++voice;
        if (comma == std::string::npos)
            return true;
        from = comma + 1;
    }
}

// A name that ends as a VGM file's, in any case, as the editor knows one.
bool namedVgm(const std::string& path)
{
    return KindOfFile(path) == OpenedKind::Vgm;
}

constexpr const char* kMidiOnly = "--reduce, --channels, --volume et --no-drums ne valent que pour un fichier MIDI";

// 0 when the arguments are good, -1 after --help written, else the exit code.
int parseArguments(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            return PrintHelp(kUsage) == 0 ? -1 : 1;
        }
        options.midiOptionGiven = options.midiOptionGiven || arg == "--reduce" || arg == "--no-drums" ||
                                  arg == "--channels" || arg == "--volume";
        if (arg == "--reduce") {
            options.reduceGiven = true;
        } else if (arg == "--no-drums") {
            options.import.drums = false;
        } else if (arg == "-o" || arg == "--channels" || arg == "--volume") {
            if (i + 1 >= argc)
                return usageError(QuotePath(arg) + " demande une valeur");
            const std::string value = argv[++i];
            if (arg == "-o") {
                options.output = value;
            } else if (arg == "--channels") {
                options.channelsGiven = true;
                if (!parseChannels(value, options.import.channels))
                    return usageError("canaux incorrects : « " + QuotePath(value) +
                                      " » (un à trois nombres de 1 à 16, séparés par des virgules)");
            } else if (!parseNumber(value, 0, 15, options.import.volume)) {
                return usageError("volume incorrect : « " + QuotePath(value) + " » (un nombre de 0 à 15)");
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("option inconnue " + QuotePath(arg));
        } else if (options.input.empty()) {
            options.input = arg;
        } else {
            return usageError("argument en trop : " + QuotePath(arg));
        }
    }
    if (options.input.empty())
        return usageError("aucun fichier MIDI ou VGM donné");
    if (options.output.empty())
        return usageError("aucun fichier de sortie : donnez -o CHANSON.mus, ou -o - pour la "
                          "sortie standard");
    if (options.channelsGiven && options.reduceGiven)
        return usageError("--reduce et --channels s'excluent");
    if (options.midiOptionGiven && namedVgm(options.input))
        return usageError(kMidiOnly); // a file read as VGM by its name: told before it is read
    options.import.reduce = !options.channelsGiven;
    return 0;
}

// A file named as a VGM file is read as the window reads one: too large, it is told as itself,
// not as a MIDI file.
std::string readInput(const std::string& path)
{
    if (path == "-")
        return ReadMidiStream(stdin, path);
    return namedVgm(path) ? ReadFileBytes(path, FileKinds::RegularOnly) : ReadMidiBytes(path);
}

// The file an input or output names: a path, or "-" for the standard stream `fd`.
os::FileAt named(const std::string& name, int fd)
{
    return name == "-" ? os::FileAt(fd) : os::FileAt(name);
}

// The output is the file read: told as what each of them is. Standard input is read as a MIDI or
// a VGM file by its bytes, not known before it is read.
[[noreturn]] void refuseOutputOverInput(const Options& options)
{
    const bool fromStandardInput = options.input == "-";
    const std::string read = fromStandardInput      ? std::string("le fichier lu sur l'entrée standard")
                             : namedVgm(options.input) ? std::string("le fichier VGM lu")
                                                       : std::string("le fichier MIDI lu");
    if (options.output == "-")
        throw Error("La sortie standard est " + read + (fromStandardInput ? "" : " " + QuotePath(options.input)) +
                    " : rien n'est écrit");
    FileCreateError refusal(options.output);
    refusal.setReason("c'est " + read);
    throw refusal;
}

void writeAll(std::FILE* out, const std::string& text)
{
    // The flush pushes out what stdio still buffers, so a full disk or a closed output is reported
    // here as an error instead of being lost at exit.
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0)
        throw IoError(errno);
}

// Writes `text` to standard output; a failure names it, with the system's reason.
void writeReport(const std::string& text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw Error("Ne peut écrire le compte rendu sur la sortie standard : " + SystemReason(errno) +
                    " ; la chanson n'est pas écrite");
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const int code = parseArguments(argc, argv, options))
        return code < 0 ? 0 : code;
    os::RemoveTemporaryFileOnSignals();
    const bool outputIsInput = os::SameFile(named(options.input, STDIN_FILENO), named(options.output, STDOUT_FILENO));
    os::KeepMessagesOutOf({named(options.input, STDIN_FILENO)});
    try {
        if (outputIsInput)
            refuseOutputOverInput(options);
        const std::string input = readInput(options.input);
        Document doc;
        std::vector<std::string> lines;
        if (LooksLikeVgm(input) || namedVgm(options.input)) {
            if (options.midiOptionGiven)
                return usageError(kMidiOnly);
            VgmImportResult result = ImportVgm(input);
            // The song is its arrangement: the whole voices are let go before it is written, the
            // arrangement as it goes into the document.
            result.voices = TuneVoices{};
            lines = VgmImportReportLines(result.report);
            ApplyVgmImport(doc, std::move(result));
        } else {
            ImportResult result = ImportMidi(input, options.import);
            result.voices = TuneVoices{};
            lines = ImportReportLines(result.report);
            ApplyMidiImport(doc, std::move(result), false);
        }
        const std::string song = SongText(doc);
        std::string report;
        for (const std::string& line : lines)
            report += line + "\n";
        if (options.output == "-") {
            try {
                writeAll(stdout, song);
            } catch (const IoError& error) {
                throw Error("sortie standard : " + SystemReason(error.code()));
            }
            std::fputs(report.c_str(), stderr);
        } else {
            // The report goes out once the song's bytes are out and before they replace anything:
            // a report that cannot be written fails the command with the old song in place, and
            // a song that cannot be written is not reported.
            for (const std::string& text : LeftBackupTexts(options.output))
                std::fprintf(stderr, "%s\n", text.c_str());
            try {
                FileWriter file(options.output, WriteFailure::Create);
                file.write(song.data(), song.size());
                file.push();
                writeReport(report);
                file.commit();
            } catch (const IoError& error) {
                throw Error(QuotePath(options.output) + " : " + SystemReason(error.code()));
            }
        }
    } catch (const std::exception&) {
        std::fprintf(stderr, "%s\n", CommandFailureText("sonorak-import", true).c_str());
        return 1;
    }
    return 0;
}
