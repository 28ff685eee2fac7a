// VGMPLAY: plays a VGM file through the default audio output, or writes it as a WAV file.
// The whole file is read and checked at start, so the editor may rewrite it while it plays.
#include "audio/audio_render.h"
#include "audio/decoder.h"
#include "audio/vgm_check.h"
#include "model/errors.h"
#include "os/output_file.h"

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

constexpr std::size_t kChunkFrames = 2048;
// A VGM file gives its end as a 32-bit offset: nothing larger can be one.
constexpr std::uint64_t kLargestVgm = 0xFFFFFFFFull + 4;

constexpr const char* kUsage =
    "usage: VGMPLAY FILE.vgm            play the file through the default audio output\n"
    "       VGMPLAY --wav OUT.wav FILE  write the decoded audio (44.1 kHz, 16-bit stereo)\n";

// A refusal or a failure, told as "VGMPLAY: <text>" with exit status 1.
struct Failure {
    std::string text;
};

std::vector<std::uint8_t> readVgm(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Failure{"Ne peut ouvrir le fichier " + path};
    struct stat info {};
    std::string refusal;
    if (::fstat(fd, &info) != 0)
        refusal = "Ne peut ouvrir le fichier " + path;
    else if (S_ISDIR(info.st_mode))
        refusal = path + " : c'est un dossier, pas un fichier VGM";
    else if (!S_ISREG(info.st_mode))
        refusal = path + " : ce n'est pas un fichier ordinaire";
    else if (static_cast<std::uint64_t>(info.st_size) > kLargestVgm)
        refusal = path + " : trop grand pour un fichier VGM (" + std::to_string(info.st_size) + " octets)";
    if (!refusal.empty()) {
        ::close(fd);
        throw Failure{refusal};
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    data.resize(done); // a file cut short while we read is checked as it is
    return data;
}

// The WAV file through the same audio unit as the editor's export: written beside its place and
// renamed at the end, never past the 4 GiB of the RIFF format.
int writeWav(const std::vector<std::uint8_t>& data, const std::string& out)
{
    try {
        sonorak::RenderAudio(data, out, sonorak::AudioFormat::Wav);
    } catch (const sonorak::IoError& error) {
        throw Failure{out + " : " + error.what()};
    } catch (const sonorak::Error& error) {
        throw Failure{error.what()};
    }
    return 0;
}

int play(Decoder& decoder)
{
    if (SDL_Init(SDL_INIT_AUDIO) != 0)
        throw Failure{std::string("pas de sortie audio : ") + SDL_GetError()};
    SDL_AudioSpec wanted{};
    wanted.freq = kSampleRate;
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
    const Uint32 ahead = kSampleRate * 4 / 2; // half a second of 16-bit stereo
    std::vector<std::int16_t> samples(kChunkFrames * 2);
    while (const std::size_t frames = decoder.decode(samples.data(), kChunkFrames)) {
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

int run(const std::string& input, const std::string& wavOut)
{
    if (!wavOut.empty() && sonorak::os::SameFile(wavOut, input))
        throw Failure{"le fichier WAV " + wavOut + " est le fichier lu " + input + " : rien n'est écrit"};
    CheckedVgm vgm;
    {
        const std::vector<std::uint8_t> data = readVgm(input);
        const std::string refusal = CheckVgm(data.data(), data.size(), vgm);
        if (!refusal.empty())
            throw Failure{input + " : " + refusal};
        if (!wavOut.empty())
            return writeWav(data, wavOut);
    }
    Decoder decoder;
    const std::string error = decoder.open(std::move(vgm));
    if (!error.empty())
        throw Failure{input + " : " + error};
    return decoder.totalFrames() > 0 ? play(decoder) : 0; // nothing to play is silence
}

} // namespace

int main(int argc, char** argv)
{
    std::string wavOut;
    std::string input;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--wav" && i + 1 < argc && argv[i + 1][0] != '\0') {
            wavOut = argv[++i];
        } else if (input.empty() && (arg.empty() || arg[0] != '-')) {
            input = arg;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (input.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    sonorak::os::RemoveTemporaryFileOnSignals();
    try {
        return run(input, wavOut);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "VGMPLAY: %s\n", failure.text.c_str());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "VGMPLAY: %s\n", sonorak::OutOfMemoryError().what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "VGMPLAY: erreur inattendue : %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "VGMPLAY: erreur inattendue\n");
    }
    return 1;
}
