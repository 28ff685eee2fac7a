#include "sound_library_messages.h"

#include <dlfcn.h>

namespace sonorak::os {
namespace {

extern "C" void dropMessage(const char*, int, const char*, int, const char*, ...) {}

using Handler = void (*)(const char*, int, const char*, int, const char*, ...);

} // namespace

void SilenceSoundLibraryMessages()
{
    // The instance SDL will use: the soname it loads, kept loaded so the handler stays set.
    void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa)
        return;
    using SetHandler = int (*)(Handler);
    if (const auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler")))
        set(dropMessage);
}

} // namespace sonorak::os
