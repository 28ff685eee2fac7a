#pragma once
// The files the window opens without a dialog: named on the command line or dropped on it.
// A song, a voice or a MIDI file, known by its extension in any case.
#include <QString>

class QMimeData;

enum class OpenedKind { None, Song, Voice, Midi };

// What the window does with `path`: ".mus" a song, ".voi" a voice, ".mid" a MIDI file.
OpenedKind KindOfFile(const QString& path);

// The dropped file the window opens: the first local file of a kind it knows; empty otherwise.
QString DroppedFile(const QMimeData* data);
