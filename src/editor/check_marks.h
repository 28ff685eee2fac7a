#pragma once
#include "model/line_list.h"

#include <vector>

namespace sonorak {

// After the user toggled a mark in `voice`: the whole note at the selected line takes the mark
// of its note line, a "*" follows the line above it, a "-" is never marked.
// A note cut short by the end of the list marks up to the end, then throws ListIndexError.
void ApplyCheckRule(LineList& voice);

// The user's click in the check box of the selected line, or the space bar on it: the line's mark
// flips, then the rule runs. Nothing happens without a selected line.
void ToggleCheckMark(LineList& voice);

// A range of whole notes marked from an anchor line, as Shift with a click or the arrows marks
// it: the marks the list had when the range began stay, and the range, widened to whole notes
// (back from a "*" to its note line, forward over a note's "*" lines), is marked over them, "-"
// lines excepted. Extending the range again first takes back its previous extent.
class NoteRangeMarks {
public:
    // Starts a range at line `anchor` of `list`.
    void begin(const LineList& list, int anchor);
    // Whether a range of `list` is going on.
    bool active(const LineList& list) const { return m_list == &list; }
    // The range now runs from the anchor to line `to`.
    void extend(LineList& list, int to);
    void end() { m_list = nullptr; }

private:
    const LineList* m_list = nullptr;
    int m_anchor = -1;
    int m_first = 0, m_last = -1; // the lines the range marked last
    std::vector<int> m_kept;      // the lines marked before it, in order
};

} // namespace sonorak
