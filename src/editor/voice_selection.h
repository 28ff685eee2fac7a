#pragma once
// Picking the voice to edit and the moment to edit it at.
#include "document.h"

#include <string_view>

namespace sonorak {

enum class MouseButton { Left, Right, Middle };

// A press on voice list `voice` (0..2). `rowUnderPointer` is the line under the pointer or -1.
// Runs before the selection change of the same click: the list becomes the active one.
void VoiceMouseDown(Document& doc, int voice, MouseButton button, int rowUnderPointer);

// The user selected line `row` of voice list `voice`: the other lists align on that row, and
// the line's volume then octave are shown (each restyling the note when its group changes).
// A list that is not the active one (reached from the keyboard) aligns and shows without restyle,
// so no line of another list is rewritten.
void VoiceSelectionChanged(Document& doc, int voice, int row);

// Shows the volume and octave of the selected line of voice list `voice` in the two groups,
// without restyling, when it is a note that sounds: after a deletion the groups show the note
// that the next click rewrites. A rest, a separator, "-" or "*" leaves the groups as they are.
void ShowSelectedNote(Document& doc, int voice);

// Puts the line's volume into the Volume group; restyles when the group changes.
void ShowNoteVolume(Document& doc, std::string_view line, bool restyle = true);
// Puts the line's octave into the Octave group; restyles when the group changes.
void ShowNoteOctave(Document& doc, std::string_view line, bool restyle = true);
// Shows the line's instrument as the one chosen (nothing is rewritten).
void ShowNoteInstrument(Document& doc, std::string_view line);

// A new selection of the Octave or Volume group, as a user click makes it: when it differs
// from the current one, the selected note of the active voice list is restyled.
void SelectOctave(Document& doc, int octave, bool restyle = true);
void SelectVolume(Document& doc, int volume, bool restyle = true);

} // namespace sonorak
