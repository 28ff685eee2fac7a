#include "line_list.h"

#include "errors.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <utility>

namespace sonorak {
namespace {

// Moves the gap of `slots`, `size` wide, from before `from` to before `to` (both counted in
// lines): the lines between cross it. What is left in the gap is never read.
template <typename T>
void shiftGap(std::vector<T>& slots, std::size_t from, std::size_t to, std::size_t size)
{
    if (to < from)
        std::move_backward(slots.begin() + to, slots.begin() + from, slots.begin() + from + size);
    else
        std::move(slots.begin() + from + size, slots.begin() + to + size, slots.begin() + from);
}

} // namespace

LineList::LineList(const LineList& other)
    : m_store((other.closeGap(), other.m_store)), m_marks(other.m_marks), m_markCount(other.m_markCount), m_selected(other.m_selected),
      m_checkable(other.m_checkable), m_background(other.m_background)
{
}

LineList& LineList::operator=(const LineList& other)
{
    if (this == &other)
        return *this;
    if (m_observer)
        m_observer->beginReset();
    std::vector<std::string> replaced;
    if (m_recorder) {
        unshare();
        closeGap();
        replaced = std::move(store());
    }
    other.closeGap();
    m_store = other.m_store;
    m_gapStart = m_gapSize = 0;
    m_marks = other.m_marks;
    m_markCount = other.m_markCount;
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

void LineList::moveGap(std::size_t index) const
{
    if (m_gapSize > 0 && index != m_gapStart) {
        shiftGap(store(), m_gapStart, index, m_gapSize);
        if (m_checkable)
            shiftGap(m_marks, m_gapStart, index, m_gapSize);
    }
    m_gapStart = index;
}

void LineList::openGap(int index, std::size_t room)
{
    moveGap(static_cast<std::size_t>(index));
    if (m_gapSize >= room)
        return;
    // At the end the vector grows by itself.
    const std::size_t end = m_gapStart + m_gapSize;
    const std::size_t spare = end == store().size() ? 0 : gapSpare(store().size());
    const std::size_t wider = room - m_gapSize + spare;
    store().insert(store().begin() + static_cast<std::ptrdiff_t>(end), wider, std::string());
    if (m_checkable)
        m_marks.insert(m_marks.begin() + static_cast<std::ptrdiff_t>(end), wider, 0);
    m_gapSize += wider;
}

void LineList::closeGap() const
{
    if (m_gapSize > 0) {
        const std::size_t lines = store().size() - m_gapSize;
        moveGap(lines);
        store().resize(lines);
        if (m_checkable)
            m_marks.resize(lines);
        m_gapSize = 0;
    }
    m_gapStart = 0; // no gap anywhere, whatever lines come in next
}

const std::vector<std::string>& LineList::lines() const
{
    closeGap();
    return store();
}

void LineList::unshare()
{
    if (m_store.use_count() == 1) {
        // Copies let go of on another thread: what they read there comes before what is written
        // here (their release pairs with this fence).
        std::atomic_thread_fence(std::memory_order_acquire);
        return;
    }
    // Another list holds the lines, with no gap: ours get the room an assigned list gets.
    auto own = std::make_shared<std::vector<std::string>>();
    own->reserve(capacityFor(store().size()));
    own->assign(store().begin(), store().end());
    m_store = std::move(own);
}

void LineList::checkIndex(int index) const
{
    if (index < 0 || index >= count())
        throw ListIndexError(index);
}

const std::string& LineList::at(int index) const
{
    checkIndex(index);
    return store()[slot(index)];
}

bool LineList::mark(int index) const
{
    checkIndex(index);
    return m_checkable && m_marks[slot(index)] != 0;
}

std::vector<int> LineList::markedLines() const
{
    std::vector<int> marked;
    if (m_markCount == 0)
        return marked;
    marked.reserve(static_cast<std::size_t>(m_markCount));
    // The slots before the gap, then those after it.
    const char* const marks = m_marks.data();
    const std::size_t parts[2][2] = {{0, m_gapStart}, {m_gapStart + m_gapSize, m_marks.size()}};
    for (const auto& [first, end] : parts) {
        const char* at = marks + first;
        while (static_cast<int>(marked.size()) < m_markCount && at < marks + end) {
            const void* found = std::memchr(at, 1, static_cast<std::size_t>(marks + end - at));
            if (!found)
                break;
            at = static_cast<const char*>(found);
            const auto where = static_cast<std::size_t>(at - marks);
            marked.push_back(static_cast<int>(where < m_gapStart ? where : where - m_gapSize));
            ++at;
        }
    }
    return marked;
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
    unshare();
    openGap(index, texts.size());
    const auto first = static_cast<std::ptrdiff_t>(m_gapStart);
    std::move(texts.begin(), texts.end(), store().begin() + first);
    if (m_checkable)
        std::fill_n(m_marks.begin() + first, n, 0);
    m_gapStart += texts.size();
    m_gapSize -= texts.size();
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
    if (m_observer)
        m_observer->beginRemove(first, n);
    unshare();
    // The removed lines join the gap, which stands before them.
    moveGap(static_cast<std::size_t>(first));
    const auto from = static_cast<std::ptrdiff_t>(m_gapStart + m_gapSize);
    const auto to = from + n;
    if (m_recorder)
        removed.assign(std::make_move_iterator(store().begin() + from), std::make_move_iterator(store().begin() + to));
    std::for_each(store().begin() + from, store().begin() + to, [](std::string& line) { std::string().swap(line); });
    if (m_checkable)
        m_markCount -= static_cast<int>(std::count(m_marks.begin() + from, m_marks.begin() + to, 1));
    m_gapSize += static_cast<std::size_t>(n);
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
    unshare();
    const std::size_t at = slot(index);
    std::string replaced = std::exchange(store()[at], std::move(text));
    if (m_checkable && m_marks[at] != 0) {
        m_marks[at] = 0;
        --m_markCount;
    }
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
    unshare();
    closeGap();
    store().swap(lines);
    if (m_checkable)
        m_marks.reserve(store().capacity());
    m_marks.assign(m_checkable ? store().size() : 0, 0);
    m_markCount = 0;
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
    if (m_recorder && !(replaced.empty() && store().empty()))
        m_recorder->spliced(*this, 0, count(), std::move(replaced));
}

std::vector<std::string> LineList::release()
{
    unshare();
    closeGap();
    std::vector<std::string> lines;
    lines.swap(store());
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
    unshare();
    if (count > 0 && count == static_cast<int>(lines.size())) {
        // As many lines back as there are: exchanged where they stand, so a long list moves
        // nothing and its views repaint these rows only. As a removal would, this drops their
        // marks and their selection.
        for (int i = 0; i < count; ++i) {
            const std::size_t at = slot(first + i);
            std::swap(store()[at], lines[static_cast<std::size_t>(i)]);
            if (m_checkable && m_marks[at] != 0) {
                m_marks[at] = 0;
                --m_markCount;
            }
        }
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
    std::vector<std::string> replaced;
    replaced.reserve(static_cast<std::size_t>(count));
    for (int i = first; i < first + count; ++i)
        replaced.push_back(std::move(store()[slot(i)]));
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
    const std::size_t at = slot(index);
    if (!m_checkable || (m_marks[at] != 0) == on)
        return;
    m_marks[at] = on ? 1 : 0;
    m_markCount += on ? 1 : -1;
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
