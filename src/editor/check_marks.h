#pragma once
#include "model/line_list.h"

namespace sonorak {

// After the user toggled a mark in `voice`: the whole note at the selected line takes the mark
// of its note line, a "*" follows the line above it, a "-" is never marked.
// A note cut short by the end of the list marks up to the end, then throws ListIndexError.
void ApplyCheckRule(LineList& voice);

// The user's click in the check box of the selected line, or the space bar on it: the line's mark
// flips, then the rule runs. Nothing happens without a selected line.
void ToggleCheckMark(LineList& voice);

} // namespace sonorak
