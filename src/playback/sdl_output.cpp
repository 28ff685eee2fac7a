/*
 * Plays an Engine through SDL2, whose functions are looked up at run time. Opening goes through
 * library, audio subsystem, device and unpausing, and returns a message at the first step that
 * fails. SDL's audio thread then drives the engine through the callback.
 */
#include "sdl_output.h"

#include "audio/decoder.h"
#include "os/shared_library.h"
#include "os/sound_library_messages.h"

#include <SDL.h>

namespace sonorak {
namespace {

// SDL2, with the thirty libraries behind it (sound servers, Wayland, X extensions), is loaded at
// the first playback rather than when the editor starts.
struct Sdl : os::SharedLibrary {
    decltype(SDL_InitSubSystem)* initSubSystem = nullptr;
    decltype(SDL_QuitSubSystem)* quitSubSystem = nullptr;
    decltype(SDL_OpenAudioDevice)* openAudioDevice = nullptr;
    decltype(SDL_PauseAudioDevice)* pauseAudioDevice = nullptr;
    decltype(SDL_CloseAudioDevice)* closeAudioDevice = nullptr;
    decltype(SDL_GetError)* getError = nullptr;

    Sdl() : SharedLibrary("libSDL2-2.0.so.0")
    {
        bind(initSubSystem, "SDL_InitSubSystem");
        bind(quitSubSystem, "SDL_QuitSubSystem");
        bind(openAudioDevice, "SDL_OpenAudioDevice");
        bind(pauseAudioDevice, "SDL_PauseAudioDevice");
        bind(closeAudioDevice, "SDL_CloseAudioDevice");
        bind(getError, "SDL_GetError");
    }
};

// Built on the first call and kept for the process, so a failed load is not tried again.
const Sdl& sdl()
{
    static const Sdl library;
    return library;
}

void callback(void* engine, Uint8* stream, int bytes)
{
    // A stereo frame is 4 bytes: a block of 4096 bytes asks for 1024 frames.
    static_cast<Engine*>(engine)->pull(reinterpret_cast<std::int16_t*>(stream),
                                       static_cast<std::size_t>(bytes) / (2 * sizeof(std::int16_t)));
}

} // namespace

SdlOutput::~SdlOutput()
{
    // Closing the device ends the callbacks, which use the engine, so the engine must outlive the
    // open device.
    if (m_device != 0)
        sdl().closeAudioDevice(m_device);
    if (m_initialised)
        sdl().quitSubSystem(SDL_INIT_AUDIO);
}

std::string SdlOutput::open(Engine& engine)
{
    const Sdl& library = sdl();
    if (!library.error().empty())
        return "Impossible de charger SDL2 : " + library.error();
    os::SilenceSoundLibraryMessages();
    if (library.initSubSystem(SDL_INIT_AUDIO) != 0)
        return library.getError();
    // Set before the device is tried, so that the destructor releases the subsystem even when no
    // device opens.
    m_initialised = true;
    SDL_AudioSpec want{};
    want.freq = kVgmSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kOutputBlockFrames;
    want.callback = callback;
    want.userdata = &engine;
    SDL_AudioSpec have{};
    // With no changes allowed, SDL converts for the hardware itself and the callback keeps the
    // requested format.
    m_device = library.openAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0)
        return library.getError();
    library.pauseAudioDevice(m_device, 0);
    return {};
}

} // namespace sonorak
