#pragma once
// The warnings the status bar adds to a play command or an export: what the chip cannot play and
// how the console's voices drift apart.
#include "editor/document.h"
#include "editor/unplayable_notes.h"

#include <QString>

// What the chip cannot play of `scope` and how far the console's voices
// drift apart without "Tempo précis", for the status bar; empty when nothing.
QString RenderingWarnings(const sonorak::Document& doc, sonorak::NoteScope scope);
