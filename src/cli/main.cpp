// sonorak-export: the module, the code view, the VGM renderings and the sound of a song, without
// a window.
#include "audio/audio_export.h"
#include "codegen/console_drift.h"
#include "codegen/module.h"
#include "editor/unplayable_notes.h"
#include "files/song_file.h"
#include "files/text_file.h"
#include "model/errors.h"
#include "os/output_file.h"
#include "os7/console_render.h"
#include "vgm/vgm_writer.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace sonorak;

namespace {

constexpr const char* kUsage =
    "usage: sonorak-export module  SONG.mus [--bpm N] [--pal] [--exact-tempo] [-o FILE]\n"
    "       sonorak-export code    SONG.mus [--bpm N] [--pal] [--exact-tempo] [-o FILE]\n"
    "       sonorak-export pattern SONG.mus [--bpm N] [--pal] [--exact-tempo] [--console] -o FILE.vgm\n"
    "       sonorak-export melody  SONG.mus [--bpm N] [--pal] [--exact-tempo] [--console] -o FILE.vgm\n"
    "       sonorak-export pattern|melody SONG.mus [...] --audio FILE.wav|.flac|.ogg\n"
    "\n"
    "  module   the assembler module of the song (_snd_table, _Melodie)\n"
    "  code     the sound data of the song's three voice lists\n"
    "  pattern  the voice lists rendered as a VGM file\n"
    "  melody   the arranged melody rendered as a VGM file\n"
    "\n"
    "  --bpm N  tempo in beats per minute (default 120)\n"
    "  --pal    50 frames per second instead of 60\n"
    "  --exact-tempo  every beat lasts 60/N s to the frame, in the sound data and the renderings\n"
    "  --console  render the generated sound data as the console's BIOS plays it\n"
    "  -o FILE  write to FILE instead of standard output (text commands); - is standard output\n"
    "  --audio FILE  the rendering as sound, 44.1 kHz 16-bit stereo: WAV, FLAC or Ogg Vorbis\n"
    "           after the extension of FILE (.wav, .flac, .ogg)\n";

struct Options {
    std::string command;
    std::string song;
    std::string output;
    std::string audio;
    Tempo tempo;
    bool console = false;
};

int usageError(const std::string& why)
{
    std::fprintf(stderr, "sonorak-export: %s\n%s", why.c_str(), kUsage);
    return 2;
}

bool parseBpm(const char* text, long& bpm)
{
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < INT_MIN || value > INT_MAX)
        return false;
    bpm = value;
    return true;
}

// 0 when the arguments are good, else the exit code.
int parseArguments(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return -1;
        }
        if (arg == "--pal") {
            options.tempo.pal = true;
        } else if (arg == "--exact-tempo") {
            options.tempo.exact = true;
        } else if (arg == "--console") {
            options.console = true;
        } else if (arg == "--bpm" || arg == "-o" || arg == "--audio") {
            if (i + 1 >= argc)
                return usageError(arg + " needs a value");
            const char* value = argv[++i];
            if (arg == "-o" && *value == '\0')
                return usageError("-o needs a file name (- for standard output)");
            if (arg == "-o")
                options.output = value;
            else if (arg == "--audio")
                options.audio = value;
            else if (!parseBpm(value, options.tempo.bpm))
                return usageError(std::string("not a whole number: ") + value);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option " + arg);
        } else if (options.command.empty()) {
            options.command = arg;
        } else if (options.song.empty()) {
            options.song = arg;
        } else {
            return usageError("unexpected argument " + arg);
        }
    }
    const std::string& c = options.command;
    if (c != "module" && c != "code" && c != "pattern" && c != "melody")
        return usageError(c.empty() ? "no command given" : "unknown command " + c);
    if (options.song.empty())
        return usageError("no song file given");
    const bool rendering = c == "pattern" || c == "melody";
    if (rendering && options.output.empty() && options.audio.empty())
        return usageError(c + " writes a binary file: give it with -o FILE.vgm or --audio FILE.wav");
    if (!rendering && !options.audio.empty())
        return usageError("--audio goes with pattern or melody");
    if (!rendering && options.console)
        return usageError("--console goes with pattern or melody");
    if (!options.output.empty() && !options.audio.empty())
        return usageError("give -o or --audio, not both"); // so a failure still writes nothing
    return 0;
}

// One line on standard error for each list the command renders that holds notes the chip
// cannot play. The outputs stay as they are.
void warnUnplayableNotes(const Document& doc, const std::string& command)
{
    const NoteScope scope = command == "module" || command == "melody" ? NoteScope::Slots : NoteScope::Voices;
    for (const std::string& warning : UnplayableNotesWarnings(doc, scope))
        std::fprintf(stderr, "%s\n", warning.c_str());
}

// How far the voices drift apart on the console without the exact tempo, for the module and the
// melody. The outputs stay as they are.
void warnConsoleDrift(const Document& doc, const std::string& command)
{
    if (command != "module" && command != "melody")
        return;
    if (const std::string warning = ConsoleDriftWarning(doc, NoteScope::Slots); !warning.empty())
        std::fprintf(stderr, "%s\n", warning.c_str());
}

volatile std::sig_atomic_t g_interrupt = 0;

extern "C" void onInterrupt(int signal)
{
    g_interrupt = signal;
}

// Writes the sound file; an interruption cancels it, leaving no file, and ends the program by
// the same signal.
void exportAudio(Document& doc, const Options& options)
{
    const int signals[] = {SIGINT, SIGTERM};
    struct sigaction previous[2] {};
    for (int i = 0; i < 2; ++i) {
        sigaction(signals[i], nullptr, &previous[i]);
        if (previous[i].sa_handler == SIG_IGN)
            continue; // a background job keeps ignoring them
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(signals[i], &action, nullptr);
    }
    const bool melody = options.command == "melody";
    const AudioSource source = options.console ? (melody ? AudioSource::ConsoleMelody : AudioSource::ConsolePattern)
                                               : (melody ? AudioSource::Melody : AudioSource::Pattern);
    const bool done = ExportAudio(doc, source, options.audio, [](double) { return g_interrupt == 0; });
    for (int i = 0; i < 2; ++i)
        sigaction(signals[i], &previous[i], nullptr);
    if (!done || g_interrupt != 0) {
        std::raise(static_cast<int>(g_interrupt));
        throw AudioError("Export audio interrompu");
    }
}

// Standard output as a sink; a failure is the input/output error.
struct StandardOutput : ByteSink {
    void write(const std::uint8_t* data, std::size_t size) override
    {
        if (std::fwrite(data, 1, size, stdout) != size)
            throw IoError(errno);
    }
    void commit()
    {
        if (std::fflush(stdout) != 0)
            throw IoError(errno);
    }
};

// Where the output goes: standard output, or a file replaced only once all is written.
class Output : public ByteSink {
public:
    explicit Output(const std::string& path) : m_path(path)
    {
        if (!toStandardOutput())
            m_file = std::make_unique<VgmFile>(path, WriteFailure::Create);
    }
    void write(const std::uint8_t* data, std::size_t size) override
    {
        if (m_file)
            m_file->write(data, size);
        else
            m_stdout.write(data, size);
    }
    void commit()
    {
        if (m_file)
            m_file->commit();
        else
            m_stdout.commit();
    }
    bool toStandardOutput() const { return m_path.empty() || m_path == "-"; }

private:
    std::string m_path;
    std::unique_ptr<VgmFile> m_file;
    StandardOutput m_stdout;
};

// The song's own failures are told with the file and the place: "song.mus: VOIX1, ligne 12: ...".
[[noreturn]] void rethrowPlaced(const Error& error, const std::string& song)
{
    std::string text = song + ": ";
    if (!error.place().empty())
        text += error.place() + ": ";
    throw Error(text + error.what());
}

// Loads the song and writes the output the command asks for. Nothing reaches the output before
// the rendering has passed its checks; a file output is replaced only at the end.
void run(const Options& options)
{
    Document doc;
    LoadSong(doc, options.song);
    doc.tempo = options.tempo;
    warnUnplayableNotes(doc, options.command);
    warnConsoleDrift(doc, options.command);
    if (!options.audio.empty()) {
        try {
            exportAudio(doc, options);
        } catch (const FileCreateError&) {
            throw;
        } catch (const AudioError&) {
            throw;
        } catch (const Error& error) {
            rethrowPlaced(error, options.song);
        }
        return;
    }
    Output output(options.output);
    try {
        if (options.command == "pattern" || options.command == "melody") {
            if (options.console && options.command == "melody")
                os7::RenderConsoleMelody(doc, output);
            else if (options.console)
                os7::RenderConsolePattern(doc, output);
            else if (options.command == "melody")
                RenderMelody(doc, output);
            else
                RenderPattern(doc, output);
        } else {
            TextLines memo;
            if (options.command == "module")
                GenerateModule(doc, memo);
            else
                GeneratePatternCode(doc, memo);
            const std::string text = JoinLines(memo);
            output.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        }
    } catch (const IoError& error) {
        throw Error((output.toStandardOutput() ? std::string("-") : options.output) + ": " + error.what());
    } catch (const FileCreateError&) {
        throw;
    } catch (const Error& error) {
        rethrowPlaced(error, options.song);
    }
    try {
        output.commit();
    } catch (const IoError& error) {
        throw Error((output.toStandardOutput() ? std::string("-") : options.output) + ": " + error.what());
    }
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const int code = parseArguments(argc, argv, options))
        return code < 0 ? 0 : code;
    os::RemoveTemporaryFileOnSignals();
    try {
        if (!options.audio.empty())
            AudioFormatOf(options.audio); // before any work, so a wrong name costs nothing
        const std::string& target = options.audio.empty() ? options.output : options.audio;
        if (!target.empty() && target != "-" && os::SameFile(target, options.song))
            throw Error("Le fichier de sortie " + target + " est le fichier d'entrée " + options.song +
                        " : rien n'est écrit");
        run(options);
    } catch (const Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s\n", OutOfMemoryError().what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sonorak-export: %s\n", error.what());
        return 1;
    }
    return 0;
}
