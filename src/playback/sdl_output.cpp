#include "sdl_output.h"

#include "audio/decoder.h"

#include <SDL.h>

namespace sonorak {
namespace {

void callback(void* engine, Uint8* stream, int bytes)
{
    static_cast<Engine*>(engine)->pull(reinterpret_cast<std::int16_t*>(stream),
                                       static_cast<std::size_t>(bytes) / (2 * sizeof(std::int16_t)));
}

} // namespace

SdlOutput::~SdlOutput()
{
    if (m_device != 0)
        SDL_CloseAudioDevice(m_device);
    if (m_initialised)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string SdlOutput::open(Engine& engine)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return SDL_GetError();
    m_initialised = true;
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kOutputBlockFrames;
    want.callback = callback;
    want.userdata = &engine;
    SDL_AudioSpec have{};
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0)
        return SDL_GetError();
    SDL_PauseAudioDevice(m_device, 0);
    return {};
}

} // namespace sonorak
