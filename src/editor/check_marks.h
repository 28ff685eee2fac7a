#pragma once
#include "model/line_list.h"

namespace sonorak {

// After the user toggled a mark in `voice`: the whole note at the selected line takes the mark
// of its note line, a "*" follows the line above it, a "-" is never marked.
// A note cut short by the end of the list marks up to the end, then throws ListIndexError.
void ApplyCheckRule(LineList& voice);

} // namespace sonorak
