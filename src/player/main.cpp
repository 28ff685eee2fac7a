// VGMPLAY: plays a VGM file through the default audio output, or writes it as a WAV file.
// The whole file is read at start, so the editor may rewrite it while it plays.
#include "wav_writer.h"

#include <SDL.h>
#include <gme/gme.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSampleRate = 44100;
constexpr int kChunkFrames = 2048;

constexpr const char* kUsage =
    "usage: VGMPLAY FILE.vgm            play the file through the default audio output\n"
    "       VGMPLAY --wav OUT.wav FILE  write the decoded audio (44.1 kHz, 16-bit stereo)\n";

std::uint32_t read32(const std::vector<char>& data, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(data[offset + i]);
    return value;
}

struct Decoder {
    Music_Emu* emu = nullptr;
    long totalFrames = 0; // stereo frames at 44.1 kHz, from the header
    ~Decoder() { gme_delete(emu); }
};

// Opens the file; an empty `error` and a null emulator mean a file with no stream (silence).
bool openDecoder(const std::vector<char>& data, Decoder& decoder, std::string& error)
{
    if (data.size() < 0x40 || std::memcmp(data.data(), "Vgm ", 4) != 0) {
        error = "not a VGM file";
        return false;
    }
    decoder.totalFrames = static_cast<long>(read32(data, 0x18));
    const std::uint32_t version = read32(data, 0x08);
    const std::uint32_t relative = read32(data, 0x34);
    const std::size_t start = version >= 0x150 && relative != 0 ? 0x34 + relative : 0x40;
    if (start >= data.size() || decoder.totalFrames == 0)
        return true;
    if (gme_err_t err = gme_open_data(data.data(), static_cast<long>(data.size()), &decoder.emu,
                                      kSampleRate)) {
        error = err;
        return false;
    }
    gme_ignore_silence(decoder.emu, 1); // play the rests and the lead-in as they are
    if (gme_err_t err = gme_start_track(decoder.emu, 0)) {
        error = err;
        return false;
    }
    return true;
}

// Decodes the next chunk; returns the frames decoded, 0 at the end.
int decodeChunk(Decoder& decoder, long& done, std::vector<std::int16_t>& samples)
{
    if (!decoder.emu || done >= decoder.totalFrames || gme_track_ended(decoder.emu))
        return 0;
    const int frames = static_cast<int>(std::min<long>(kChunkFrames, decoder.totalFrames - done));
    samples.resize(static_cast<std::size_t>(frames) * 2);
    if (gme_play(decoder.emu, frames * 2, samples.data()))
        return 0;
    done += frames;
    return frames;
}

int writeWav(const std::string& out, Decoder& decoder)
{
    WavWriter wav(out, kSampleRate);
    if (!wav.ok()) {
        std::fprintf(stderr, "VGMPLAY: cannot create %s\n", out.c_str());
        return 1;
    }
    std::vector<std::int16_t> samples;
    long done = 0;
    while (const int frames = decodeChunk(decoder, done, samples))
        wav.write(samples.data(), static_cast<std::size_t>(frames) * 2);
    if (!wav.finish()) {
        std::fprintf(stderr, "VGMPLAY: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

int play(Decoder& decoder)
{
    if (SDL_Init(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "VGMPLAY: no audio output: %s\n", SDL_GetError());
        return 1;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = kSampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0) {
        std::fprintf(stderr, "VGMPLAY: no audio output: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_PauseAudioDevice(device, 0);
    const Uint32 ahead = kSampleRate * 4 / 2; // half a second of 16-bit stereo
    std::vector<std::int16_t> samples;
    long done = 0;
    while (const int frames = decodeChunk(decoder, done, samples)) {
        while (SDL_GetQueuedAudioSize(device) > ahead)
            SDL_Delay(10);
        SDL_QueueAudio(device, samples.data(), static_cast<Uint32>(frames) * 4);
    }
    while (SDL_GetQueuedAudioSize(device) > 0)
        SDL_Delay(10);
    SDL_Delay(50);
    SDL_CloseAudioDevice(device);
    SDL_Quit();
    return 0;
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
        if (arg == "--wav" && i + 1 < argc) {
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
    std::ifstream file(input, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "VGMPLAY: cannot open %s\n", input.c_str());
        return 1;
    }
    const std::vector<char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Decoder decoder;
    std::string error;
    if (!openDecoder(data, decoder, error)) {
        std::fprintf(stderr, "VGMPLAY: %s: %s\n", input.c_str(), error.c_str());
        return 1;
    }
    if (wavOut.empty())
        return decoder.emu ? play(decoder) : 0; // a file with no stream is silence
    return writeWav(wavOut, decoder);
}
