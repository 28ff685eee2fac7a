#pragma once
#include <string>

// The audio engine's figures: note key to sound, the playhead against the samples, CPU while
// playing.

// The note key with the preview on, at `lines` lines a voice, through the window and SDL's
// audio output (the dummy driver when no other is asked for). The window's work folder is `dir`.
void NoteKeyFigures(int lines, const std::string& dir);
// The playhead and the CPU over a ten-minute tune; the window's work folder is `dir`.
void PlaybackFigures(const std::string& dir);
