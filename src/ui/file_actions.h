#pragma once
// The files the window opens without a dialog: named on the command line, dropped on it, or
// chosen among the recent files. A song, a voice, a MIDI or a VGM file, known by its extension in any
// case. A path is the system's bytes, kept as they are from where it comes to the system call:
// a name that is not UTF-8 still opens.
#include <QString>

#include <string>

class QMimeData;

// The dropped file the window opens: the first local file of a kind it knows, its name's bytes
// as the URL carries them; empty otherwise.
std::string DroppedFile(const QMimeData* data);

// A path for the eye: its bytes as the system's locale reads them, or as Latin-1 when they are
// not in its encoding.
QString ShownPath(const std::string& path);
// The file name at the end of `path`, for the eye.
QString ShownFileName(const std::string& path);

// `path` from the current folder, when it is relative.
std::string AbsolutePath(const std::string& path);

// The system's bytes of a file a dialog chose. Qt reads a name that is not UTF-8 with
// replacement characters, which name no file: each such part of `path` is matched among its
// folder's entries by the name Qt shows for each, and the entry's own bytes taken when exactly
// one matches. A name typed for a new file is kept as typed.
std::string SystemPath(const QString& path);
// SystemPath(`path`) with `filter`'s extension ("Melodie (*.mus)|*.MUS": ".mus") added to a
// name typed without one, so that a module saved as "tune" does not later open as a song.
std::string ChosenPath(const QString& path, const QString& filter);
