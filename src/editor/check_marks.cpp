/*
 * Keeps the marks of a note's lines in step: the toggle flips the selected line, then the rule
 * spreads or corrects marks from there.
 */
#include "check_marks.h"

#include "model/note_line.h"

namespace sonorak {

void ApplyCheckRule(LineList& voice)
{
    const int index = voice.selected();
    if (index < 0)
        return;
    const std::string& line = voice.at(index);
    if (IsEmptyLine(line)) {
        voice.setMark(index, false);
        return;
    }
    if (IsContinuationLine(line)) {
        if (index > 0)
            voice.setMark(index, voice.mark(index - 1));
        return;
    }
    const bool mark = voice.mark(index);
    const int continuations = ContinuationCount(ParseDuration(line));
    // A note at row 4 with 3 continuations passes its mark to rows 5, 6 and 7.
    for (int i = 1; i <= continuations; ++i)
        voice.setMark(index + i, mark);
}

void ToggleCheckMark(LineList& voice)
{
    const int row = voice.selected();
    if (row < 0)
        return;
    voice.setMark(row, !voice.mark(row));
    ApplyCheckRule(voice);
}

} // namespace sonorak
