#pragma once
// The editor's start-up: options, the application, the window, the event loop.

#include <QIcon>

#include <string>

// What the command line asks: `sonorak [--from-menu] [FICHIER]`; `error` tells what is wrong
// with it (an unknown option, a second file).
struct EditorArguments {
    bool help = false;
    bool fromMenu = false;
    std::string file;
    std::string error;
};
EditorArguments ParseEditorArguments(int argc, char** argv);

// The window's icon, from the files installed with the menu entry beside `editorFolder` (or drawn
// in the build tree), in the sizes a title bar and a window switcher show.
QIcon WindowIcon(const QString& editorFolder);

// Runs the editor and returns its exit code; with `quitOnceShown` it quits once the window has
// been painted for the first time (the start-up benchmark).
int RunEditor(int argc, char** argv, bool quitOnceShown = false);
