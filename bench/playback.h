#pragma once
// The audio engine's figures: note key to sound, the playhead against the samples, CPU while
// playing.

// The note key with the preview on, at `lines` lines a voice, through the window and SDL's
// audio output (the dummy driver when no other is asked for).
void NoteKeyFigures(int lines);
// The playhead and the CPU over a ten-minute tune.
void PlaybackFigures();
