#include "line_list.h"

#include "errors.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace sonorak {

LineList::LineList(const LineList& other)
    : m_lines(other.m_lines), m_marks(other.m_marks), m_selected(other.m_selected),
      m_checkable(other.m_checkable), m_background(other.m_background)
{
}

LineList& LineList::operator=(const LineList& other)
{
    if (this == &other)
        return *this;
    if (m_observer)
        m_observer->beginReset();
    std::vector<std::string> replaced = std::move(m_lines);
    m_lines = other.m_lines;
    m_marks = other.m_marks;
    m_selected = other.m_selected;
    m_checkable = other.m_checkable;
    m_background = other.m_background;
    if (m_observer) {
        m_observer->endReset();
        m_observer->selectionChanged(m_selected);
        m_observer->backgroundChanged(m_background);
    }
    if (m_recorder)
        m_recorder->spliced(*this, 0, count(), std::move(replaced));
    return *this;
}

void LineList::checkIndex(int index) const
{
    if (index < 0 || index >= count())
        throw ListIndexError(index);
}

const std::string& LineList::at(int index) const
{
    checkIndex(index);
    return m_lines[index];
}

bool LineList::mark(int index) const
{
    checkIndex(index);
    return m_checkable && m_marks[index] != 0;
}

void LineList::insert(int index, std::string text)
{
    std::vector<std::string> one;
    one.push_back(std::move(text));
    insert(index, std::move(one));
}

void LineList::insert(int index, std::vector<std::string> texts)
{
    if (texts.empty())
        return;
    if (index < 0 || index > count())
        index = count();
    const int n = static_cast<int>(texts.size());
    if (m_observer)
        m_observer->beginInsert(index, n);
    m_lines.insert(m_lines.begin() + index, std::make_move_iterator(texts.begin()),
                   std::make_move_iterator(texts.end()));
    if (m_checkable)
        m_marks.insert(m_marks.begin() + index, texts.size(), 0);
    if (m_selected >= index)
        m_selected += n;
    if (m_observer) {
        m_observer->endInsert();
        if (m_selected >= index)
            m_observer->selectionChanged(m_selected);
    }
    if (m_recorder)
        m_recorder->spliced(*this, index, n, {});
}

void LineList::remove(int index)
{
    removeRange(index, 1);
}

void LineList::removeRange(int first, int n)
{
    if (n <= 0)
        return;
    checkIndex(first);
    checkIndex(first + n - 1);
    std::vector<std::string> removed;
    if (m_recorder)
        removed.assign(std::make_move_iterator(m_lines.begin() + first),
                       std::make_move_iterator(m_lines.begin() + first + n));
    if (m_observer)
        m_observer->beginRemove(first, n);
    m_lines.erase(m_lines.begin() + first, m_lines.begin() + first + n);
    if (m_checkable)
        m_marks.erase(m_marks.begin() + first, m_marks.begin() + first + n);
    const int before = m_selected;
    if (m_selected >= first + n)
        m_selected -= n;
    else if (m_selected >= first)
        m_selected = -1;
    if (m_observer) {
        m_observer->endRemove();
        if (m_selected != before)
            m_observer->selectionChanged(m_selected);
    }
    if (m_recorder)
        m_recorder->spliced(*this, first, 0, std::move(removed));
}

void LineList::replace(int index, std::string text)
{
    checkIndex(index);
    std::string replaced = std::exchange(m_lines[index], std::move(text));
    if (m_checkable)
        m_marks[index] = 0;
    if (m_observer)
        m_observer->linesChanged(index, index);
    if (m_recorder)
        m_recorder->spliced(*this, index, 1, {std::move(replaced)});
}

void LineList::clear()
{
    assign({});
}

void LineList::exchangeAll(std::vector<std::string>& lines)
{
    const bool wasSelected = m_selected >= 0;
    if (m_observer)
        m_observer->beginReset();
    m_lines.swap(lines);
    m_marks.assign(m_checkable ? m_lines.size() : 0, 0);
    m_selected = -1;
    if (m_observer) {
        m_observer->endReset();
        if (wasSelected)
            m_observer->selectionChanged(-1);
    }
}

void LineList::assign(std::vector<std::string> texts)
{
    std::vector<std::string> replaced = std::move(texts);
    exchangeAll(replaced);
    if (m_recorder && !(replaced.empty() && m_lines.empty()))
        m_recorder->spliced(*this, 0, count(), std::move(replaced));
}

std::vector<std::string> LineList::release()
{
    std::vector<std::string> lines;
    lines.swap(m_lines);
    assign(std::vector<std::string>()); // tells the observer and clears marks and selection
    return lines;
}

void LineList::swapRange(int first, int count, std::vector<std::string>& lines)
{
    if (count > 0) {
        checkIndex(first);
        checkIndex(first + count - 1);
    } else if (first < 0 || first > this->count()) {
        throw ListIndexError(first);
    }
    if (count > 0 && count == static_cast<int>(lines.size())) {
        // As many lines back as there are: exchanged where they stand, so a long list moves
        // nothing and its views repaint these rows only. As a removal would, this drops their
        // marks and their selection.
        std::swap_ranges(m_lines.begin() + first, m_lines.begin() + first + count, lines.begin());
        if (m_checkable)
            std::fill(m_marks.begin() + first, m_marks.begin() + first + count, 0);
        if (m_observer)
            m_observer->linesChanged(first, first + count - 1);
        if (m_selected >= first && m_selected < first + count)
            select(-1);
        return;
    }
    if (first == 0 && count == this->count()) {
        // The whole list (a cleared or loaded one taken back): the two lists trade places.
        exchangeAll(lines);
        return;
    }
    LineListRecorder* recorder = std::exchange(m_recorder, nullptr);
    std::vector<std::string> replaced(std::make_move_iterator(m_lines.begin() + first),
                                      std::make_move_iterator(m_lines.begin() + first + count));
    removeRange(first, count);
    insert(first, std::move(lines));
    lines = std::move(replaced);
    m_recorder = recorder;
}

void LineList::select(int index)
{
    if (index < 0 || index >= count())
        index = -1;
    if (index == m_selected)
        return;
    m_selected = index;
    if (m_observer)
        m_observer->selectionChanged(index);
}

void LineList::setMark(int index, bool on)
{
    checkIndex(index);
    if (!m_checkable || (m_marks[index] != 0) == on)
        return;
    m_marks[index] = on ? 1 : 0;
    if (m_observer)
        m_observer->linesChanged(index, index);
}

void LineList::setBackground(Background colour)
{
    if (colour == m_background)
        return;
    m_background = colour;
    if (m_observer)
        m_observer->backgroundChanged(colour);
}

} // namespace sonorak
