#pragma once
// The editor's start-up: options, the application, the window, the event loop.

// Runs the editor and returns its exit code; with `quitOnceShown` it quits as soon as the window
// is shown (the start-up benchmark).
int RunEditor(int argc, char** argv, bool quitOnceShown = false);
