#pragma once
// ALSA, which SDL opens for the sound output, prints its own English lines on standard error
// when it finds no sound card ("ALSA lib pcm.c:… cannot find card '0'"). The program says in
// French what failed; those lines are kept off the terminal.

namespace sonorak::os {

// Gives ALSA's library, when the system has it, a handler for its messages that drops them.
// Call before the sound output is opened; does nothing without ALSA.
void SilenceSoundLibraryMessages();

} // namespace sonorak::os
