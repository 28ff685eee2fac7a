/*
 * Keeps check marks on whole notes, a note being its note line and the "*" lines after it. A
 * single toggle spreads from the selected line by the length its duration code gives, while a
 * range looks at the "*" lines actually present. The range remembers the marks it started from and
 * the extent it last marked, so it can grow or shrink without losing earlier marks.
 */
#include "check_marks.h"

#include "model/note_line.h"

#include <algorithm>

namespace sonorak {

void ApplyCheckRule(LineList& voice)
{
    const int index = voice.selected();
    if (index < 0)
        return;
    const std::string_view line = voice.at(index);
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

void NoteRangeMarks::begin(const LineList& list, int anchor)
{
    m_list = &list;
    m_anchor = anchor;
    // An empty extent, so the first extend has nothing to take back.
    m_first = 0;
    m_last = -1;
    m_kept = list.markedLines();
}

void NoteRangeMarks::extend(LineList& list, int to)
{
    if (!active(list) || list.empty())
        return;
    const int last = list.count() - 1;
    // The previous extent is cut to the present last line, since the list may have become shorter.
    // The binary search relies on the kept lines being in ascending order.
    for (int i = m_first; i <= std::min(m_last, last); ++i)
        if (!std::binary_search(m_kept.begin(), m_kept.end(), i))
            list.setMark(i, false);
    int first = std::clamp(std::min(m_anchor, to), 0, last);
    int end = std::clamp(std::max(m_anchor, to), 0, last);
    while (first > 0 && ReadsAsContinuationLine(list.at(first)))
        --first;
    while (end < last && ReadsAsContinuationLine(list.at(end + 1)))
        ++end;
    // A "-" line gets back the mark it had when the range began.
    for (int i = first; i <= end; ++i)
        list.setMark(i, !ReadsAsEmptyLine(list.at(i)) || std::binary_search(m_kept.begin(), m_kept.end(), i));
    m_first = first;
    m_last = end;
}

} // namespace sonorak
