// VGMPLAY: plays a VGM file through the default audio output, or writes it as a WAV, FLAC or Ogg
// Vorbis file.
// The whole file is read and checked at start, so the editor may rewrite it while it plays.
#include "audio/audio_render.h"
#include "audio/decoder.h"
#include "audio/vgm_check.h"
#include "files/text_file.h"
#include "model/errors.h"
#include "os/output_file.h"
#include "os/sound_library_messages.h"

#include <SDL.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A VGM file gives its end as a 32-bit offset from byte 4: nothing larger can be one.
constexpr std::uint64_t kLargestVgm = sonorak::kVgmLargest + 4;

constexpr const char* kUsage =
    "usage : VGMPLAY FICHIER.vgm\n"
    "        VGMPLAY --wav SORTIE.wav FICHIER.vgm\n"
    "\n"
    "Joue un fichier VGM du SN76489 sur la sortie audio par défaut.\n"
    "\n"
    "  --wav SORTIE.wav  écrit le son décodé dans SORTIE.wav au lieu de le jouer\n"
    "                    (44,1 kHz, 16 bits, stéréo) : en FLAC ou en Ogg Vorbis si\n"
    "                    le nom finit par .flac ou .ogg, en WAV sinon ; « - » pour\n"
    "                    la sortie standard, en WAV\n"
    "  --help            affiche cette aide\n";

// A refusal or a failure, told as "VGMPLAY : <text>" with exit status 1.
struct Failure {
    std::string text;
};

// Reads and checks the file in one pass. Only a regular file is read: it is opened without
// waiting (a FIFO with no writer would hold the open forever) and its kind and size are checked
// before its first byte is read, so a file too large to be a VGM costs nothing.
CheckedVgm readVgm(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw Failure{"Ne peut ouvrir le fichier " + sonorak::QuotePath(path) + " : " + sonorak::SystemReason(errno)};
    struct stat info {};
    std::string refusal;
    if (::fstat(fd, &info) != 0)
        refusal = "Ne peut ouvrir le fichier " + sonorak::QuotePath(path) + " : " + sonorak::SystemReason(errno);
    else if (S_ISDIR(info.st_mode))
        refusal = sonorak::QuotePath(path) + " : c'est un dossier, pas un fichier VGM";
    else if (!S_ISREG(info.st_mode))
        refusal = sonorak::QuotePath(path) + " : ce n'est pas un fichier ordinaire";
    else if (static_cast<std::uint64_t>(info.st_size) > kLargestVgm)
        refusal = sonorak::QuotePath(path) + " : trop grand pour un fichier VGM (" + std::to_string(info.st_size) + " octets)";
    if (!refusal.empty()) {
        ::close(fd);
        throw Failure{refusal};
    }
    int readError = 0;
    CheckedVgm vgm;
    std::string why;
    try {
        why = CheckVgmStream(
            [&](std::uint8_t* into, std::size_t size) -> std::size_t {
                for (;;) {
                    const ssize_t n = ::read(fd, into, size);
                    if (n >= 0)
                        return static_cast<std::size_t>(n); // a file cut short while we read is checked as it is
                    if (errno != EINTR) {
                        readError = errno;
                        return 0;
                    }
                }
            },
            vgm);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    if (readError != 0)
        throw Failure{"Ne peut lire le fichier " + sonorak::QuotePath(path) + " : " + sonorak::SystemReason(readError)};
    if (!why.empty())
        throw Failure{sonorak::QuotePath(path) + " : " + why};
    return vgm;
}

// The sound file --wav names: WAV, or FLAC or Ogg Vorbis when its name says so, as the editor's
// export writes them; a name of no sound format ("-", a FIFO, "sortie") is WAV.
sonorak::AudioFormat formatOf(const std::string& out)
{
    return sonorak::AudioFormatOf(out, sonorak::AudioFormat::Wav);
}

// The sound file through the same audio unit as the editor's export: written straight into a file
// beside its place and renamed at the end, a WAV never past the 4 GiB of the RIFF format.
// "-" is standard output, written into as a FIFO or a device is, or replaced as its file is.
int writeSound(const CheckedVgm& vgm, const std::string& out)
{
    try {
        sonorak::RenderAudio(vgm.file, out == "-" ? "/dev/stdout" : out, formatOf(out));
    } catch (const sonorak::IoError& error) {
        throw Failure{(out == "-" ? std::string("sortie standard") : sonorak::QuotePath(out)) + " : " +
                      sonorak::SystemReason(error.code())};
    } catch (const sonorak::FileCreateError& error) {
        throw Failure{error.terminalText()};
    } catch (const sonorak::Error& error) {
        throw Failure{error.what()};
    }
    return 0;
}

int play(Decoder& decoder)
{
    sonorak::os::SilenceSoundLibraryMessages();
    if (SDL_Init(SDL_INIT_AUDIO) != 0)
        throw Failure{std::string("pas de sortie audio : ") + SDL_GetError()};
    SDL_AudioSpec wanted{};
    wanted.freq = sonorak::kVgmSampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0) {
        const std::string why = SDL_GetError();
        SDL_Quit();
        throw Failure{"pas de sortie audio : " + why};
    }
    SDL_PauseAudioDevice(device, 0);
    const Uint32 ahead = sonorak::kVgmSampleRate * 4 / 2; // half a second of 16-bit stereo
    std::vector<std::int16_t> samples(kDecodeBlockFrames * 2);
    while (const std::size_t frames = decoder.decode(samples.data(), kDecodeBlockFrames)) {
        while (SDL_GetQueuedAudioSize(device) > ahead)
            SDL_Delay(10);
        SDL_QueueAudio(device, samples.data(), static_cast<Uint32>(frames * 4));
    }
    while (SDL_GetQueuedAudioSize(device) > 0)
        SDL_Delay(10);
    SDL_Delay(50);
    SDL_CloseAudioDevice(device);
    SDL_Quit();
    return 0;
}

int run(const std::string& input, const std::string& wavOut, bool outputIsInput)
{
    if (outputIsInput)
        throw Failure{(wavOut == "-" ? std::string("la sortie standard")
                                     : std::string("le fichier ") + sonorak::AudioFormatName(formatOf(wavOut)) + " " +
                                           sonorak::QuotePath(wavOut)) +
                      " est le fichier lu " + sonorak::QuotePath(input) + " : rien n'est écrit"};
    CheckedVgm vgm = readVgm(input);
    if (!wavOut.empty()) {
        for (const std::string& text : sonorak::LeftBackupTexts(wavOut == "-" ? "/dev/stdout" : wavOut))
            std::fprintf(stderr, "VGMPLAY : %s\n", text.c_str());
        return writeSound(vgm, wavOut);
    }
    Decoder decoder;
    const std::string error = decoder.open(std::move(vgm));
    if (!error.empty())
        throw Failure{sonorak::QuotePath(input) + " : " + error};
    return decoder.totalFrames() > 0 ? play(decoder) : 0; // nothing to play is silence
}

int usageError(const std::string& why)
{
    std::fprintf(stderr, "VGMPLAY : %s\n%s", why.c_str(), kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string wavOut;
    std::string input;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            return sonorak::PrintHelp(kUsage, "VGMPLAY : ");
        }
        if (arg == "--wav") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
                return usageError("--wav demande un nom de fichier");
            wavOut = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("option inconnue " + sonorak::QuotePath(arg));
        } else if (!input.empty()) {
            return usageError("argument en trop : " + sonorak::QuotePath(arg));
        } else {
            input = arg;
        }
    }
    if (input.empty())
        return usageError("aucun fichier VGM donné");
    sonorak::os::RemoveTemporaryFileOnSignals();
    const bool outputIsInput =
        !wavOut.empty() && sonorak::os::SameFile(wavOut == "-" ? sonorak::os::FileAt(STDOUT_FILENO) : sonorak::os::FileAt(wavOut), input);
    sonorak::os::KeepMessagesOutOf({input});
    try {
        return run(input, wavOut, outputIsInput);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "VGMPLAY : %s\n", failure.text.c_str());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "VGMPLAY : %s\n", sonorak::OutOfMemoryError().what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "VGMPLAY : erreur inattendue : %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "VGMPLAY : erreur inattendue\n");
    }
    return 1;
}
