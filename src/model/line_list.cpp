#include "line_list.h"

#include "errors.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <utility>

namespace sonorak {
namespace {

// Moves the gap of `slots`, `size` wide, from before `from` to before `to` (both counted in
// lines): the lines between cross it. What is left in the gap is never read.
template <typename T>
void shiftGap(std::vector<T>& slots, std::size_t from, std::size_t to, std::size_t size)
{
    // Source and target can overlap, so the copy direction matters. With a gap of 3 going from 5
    // to 2, slots 2 to 4 move to 5 to 7, last one first; going from 2 to 5, slots 5 to 7 move to 2
    // to 4, first one first.
    if (to < from)
        std::move_backward(slots.begin() + to, slots.begin() + from, slots.begin() + from + size);
    else
        std::move(slots.begin() + from + size, slots.begin() + to + size, slots.begin() + from);
}

// The blocks a list writes its lines' text into: small for a list of a few lines entered, up to
// 64 KiB for one that grows, so a long session of edits holds a few blocks, not thousands.
constexpr std::size_t kFirstBlock = 256;
constexpr std::size_t kLargestBlock = std::size_t{64} << 10;
// Lines that take this many bytes or fewer are never copied together for the bytes they waste.
constexpr std::size_t kWasteAllowed = std::size_t{1} << 20;
// Lines handed over with only the blocks they lie in when there are at most this many; more
// take every block of the list.
constexpr std::size_t kFewLines = 16;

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
    LineTexts replaced;
    if (m_recorder)
        replaced = copyOf(0, count());
    other.closeGap();
    m_store = other.m_store;
    m_gapStart = m_gapSize = 0;
    m_room = nullptr; // the block being written is shared now: the next text goes to a new one
    m_roomLeft = 0;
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
        shiftGap(views(), m_gapStart, index, m_gapSize);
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
    const std::size_t spare = end == views().size() ? 0 : gapSpare(views().size());
    const std::size_t wider = room - m_gapSize + spare;
    views().insert(views().begin() + static_cast<std::ptrdiff_t>(end), wider, std::string_view());
    if (m_checkable)
        m_marks.insert(m_marks.begin() + static_cast<std::ptrdiff_t>(end), wider, 0);
    m_gapSize += wider;
}

void LineList::closeGap() const
{
    if (m_gapSize > 0) {
        const std::size_t lines = views().size() - m_gapSize;
        moveGap(lines);
        views().resize(lines);
        if (m_checkable)
            m_marks.resize(lines);
        m_gapSize = 0;
    }
    m_gapStart = 0; // no gap anywhere, whatever lines come in next
}

LineRange LineList::lines() const
{
    closeGap();
    return views();
}

void LineList::unshare()
{
    if (m_store.use_count() == 1) {
        // Copies let go of on another thread: what they read there comes before what is written
        // here (their release pairs with this fence).
        std::atomic_thread_fence(std::memory_order_acquire);
        return;
    }
    // Another list holds the lines, with no gap: ours get the room an assigned list gets. The
    // blocks are shared; the one this list writes into is written past what the other sees.
    auto own = std::make_shared<LineTexts>();
    own->m_lines.reserve(capacityFor(views().size()));
    own->m_lines.assign(views().begin(), views().end());
    own->m_blocks = store().m_blocks;
    own->m_textBytes = store().m_textBytes;
    own->m_heldBytes = store().m_heldBytes;
    m_store = std::move(own);
}

std::string_view LineList::keep(std::string_view text)
{
    if (text.empty())
        return {};
    if (text.size() > m_roomLeft) {
        const std::size_t size = std::max(text.size(), std::clamp(store().m_heldBytes / 8, kFirstBlock, kLargestBlock));
        auto block = std::make_shared<std::string>(size, '\0');
        m_room = block->data();
        m_roomLeft = size;
        store().m_heldBytes += size;
        store().m_blocks.push_back(std::move(block));
    }
    char* const at = m_room;
    std::memcpy(at, text.data(), text.size());
    m_room += text.size();
    m_roomLeft -= text.size();
    store().m_textBytes += text.size();
    return {at, text.size()};
}

void LineList::compactWhenWasteful()
{
    if (store().m_heldBytes <= 2 * store().m_textBytes + kWasteAllowed)
        return;
    closeGap();
    store() = CopiedLines(views(), views().capacity()); // the room kept for the gap
    m_room = nullptr;
    m_roomLeft = 0;
}

LineTexts LineList::copyOf(int first, int count) const
{
    LineTexts part;
    const auto lines = static_cast<std::size_t>(count);
    part.m_lines.reserve(lines);
    for (int i = first; i < first + count; ++i) {
        part.m_lines.push_back(views()[slot(i)]);
        part.m_textBytes += part.m_lines.back().size();
    }
    part.m_heldBytes = part.m_textBytes;
    if (part.m_textBytes == 0)
        return part;
    if (lines > kFewLines) {
        part.m_blocks = store().m_blocks;
        return part;
    }
    // A few lines (a change at one place) keep only the blocks they lie in.
    const std::less<const char*> before;
    for (std::string_view line : part.m_lines) {
        if (line.empty())
            continue;
        const auto holds = [&](const TextBlock& block) {
            return !before(line.data(), block->data()) && before(line.data(), block->data() + block->size());
        };
        const auto block = std::find_if(store().m_blocks.begin(), store().m_blocks.end(), holds);
        if (block == store().m_blocks.end()) { // a line outside them: all kept rather than lose its bytes
            part.m_blocks = store().m_blocks;
            return part;
        }
        if (std::find(part.m_blocks.begin(), part.m_blocks.end(), *block) == part.m_blocks.end())
            part.m_blocks.push_back(*block);
    }
    return part;
}

void LineList::checkIndex(int index) const
{
    if (index < 0 || index >= count())
        throw ListIndexError(index);
}

std::string_view LineList::at(int index) const
{
    checkIndex(index);
    return views()[slot(index)];
}

bool LineList::mark(int index) const
{
    checkIndex(index);
    // m_checkable is tested first because m_marks is empty on a list without marks.
    return m_checkable && m_marks[slot(index)] != 0;
}

std::vector<int> LineList::markedLines() const
{
    std::vector<int> marked;
    // Also covers lists without marks, which have no mark storage to scan.
    if (m_markCount == 0)
        return marked;
    marked.reserve(static_cast<std::size_t>(m_markCount));
    // The slots before the gap, then those after it.
    const char* const marks = m_marks.data();
    // The gap is skipped because its slots can still hold marks of removed or moved lines.
    const std::size_t parts[2][2] = {{0, m_gapStart}, {m_gapStart + m_gapSize, m_marks.size()}};
    for (const auto& [first, end] : parts) {
        const char* at = marks + first;
        while (static_cast<int>(marked.size()) < m_markCount && at < marks + end) {
            // Searches for the byte 1, so marks must be stored as exactly 0 or 1.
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

void LineList::insert(int index, std::string_view text)
{
    insert(index, LineRange(&text, 1));
}

void LineList::insert(int index, const std::vector<std::string>& texts)
{
    std::vector<std::string_view> views(texts.begin(), texts.end());
    insert(index, LineRange(views));
}

void LineList::fillGap(LineRange texts)
{
    const std::size_t first = m_gapStart;
    std::copy(texts.begin(), texts.end(), views().begin() + static_cast<std::ptrdiff_t>(first));
    if (m_checkable)
        std::fill_n(m_marks.begin() + static_cast<std::ptrdiff_t>(first), texts.size(), 0);
    m_gapStart += texts.size();
    m_gapSize -= texts.size();
}

void LineList::insert(int index, LineRange texts)
{
    if (texts.empty())
        return;
    if (index < 0 || index > count())
        index = count();
    const int n = static_cast<int>(texts.size());
    if (m_observer)
        m_observer->beginInsert(index, n);
    unshare();
    // The texts first: they may be this list's own lines, whose slots the gap is about to move.
    std::vector<std::string_view> kept;
    kept.reserve(texts.size());
    for (std::string_view text : texts)
        kept.push_back(keep(text));
    openGap(index, kept.size());
    fillGap(kept);
    if (m_selected >= index)
        m_selected += n;
    compactWhenWasteful();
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
    LineTexts removed;
    if (m_recorder)
        removed = copyOf(first, n);
    if (m_observer)
        m_observer->beginRemove(first, n);
    unshare();
    // The removed lines join the gap, which stands before them.
    moveGap(static_cast<std::size_t>(first));
    const auto from = static_cast<std::ptrdiff_t>(m_gapStart + m_gapSize);
    const auto to = from + n;
    std::for_each(views().begin() + from, views().begin() + to, [this](std::string_view& line) {
        store().m_textBytes -= line.size();
        line = {};
    });
    if (m_checkable)
        m_markCount -= static_cast<int>(std::count(m_marks.begin() + from, m_marks.begin() + to, 1));
    m_gapSize += static_cast<std::size_t>(n);
    const int before = m_selected;
    if (m_selected >= first + n)
        m_selected -= n;
    else if (m_selected >= first)
        m_selected = -1;
    compactWhenWasteful();
    if (m_observer) {
        m_observer->endRemove();
        if (m_selected != before)
            m_observer->selectionChanged(m_selected);
    }
    if (m_recorder)
        m_recorder->spliced(*this, first, 0, std::move(removed));
}

void LineList::replace(int index, std::string_view text)
{
    checkIndex(index);
    LineTexts replaced;
    if (m_recorder)
        replaced = copyOf(index, 1);
    unshare();
    const std::string_view kept = keep(text);
    const std::size_t at = slot(index);
    store().m_textBytes -= views()[at].size();
    views()[at] = kept;
    if (m_checkable && m_marks[at] != 0) {
        m_marks[at] = 0;
        --m_markCount;
    }
    compactWhenWasteful();
    if (m_observer)
        m_observer->linesChanged(index, index);
    if (m_recorder)
        m_recorder->spliced(*this, index, 1, std::move(replaced));
}

void LineList::clear()
{
    assign(LineTexts());
}

void LineList::exchangeAll(LineTexts& lines)
{
    const bool wasSelected = m_selected >= 0;
    if (m_observer)
        m_observer->beginReset();
    unshare();
    closeGap();
    std::swap(store(), lines);
    m_room = nullptr; // the block being written, if any, went with the old lines
    m_roomLeft = 0;
    if (m_checkable)
        m_marks.reserve(views().capacity());
    m_marks.assign(m_checkable ? views().size() : 0, 0);
    m_markCount = 0;
    m_selected = -1;
    if (m_observer) {
        m_observer->endReset();
        if (wasSelected)
            m_observer->selectionChanged(-1);
    }
}

void LineList::assign(const std::vector<std::string>& texts)
{
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    assign(LineRange(views));
}

void LineList::assign(LineRange texts)
{
    assign(CopiedLines(texts, capacityFor(texts.size())));
}

void LineList::assign(LineTexts texts)
{
    LineTexts replaced = std::move(texts);
    exchangeAll(replaced);
    if (m_recorder && !(replaced.empty() && views().empty()))
        m_recorder->spliced(*this, 0, count(), std::move(replaced));
}

void LineList::swapRange(int first, int count, LineTexts& lines)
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
        // marks and their selection. The blocks of both go to both: each side's lines may lie
        // in any of them.
        LineTexts replaced = copyOf(first, count);
        for (int i = 0; i < count; ++i) {
            const std::size_t at = slot(first + i);
            store().m_textBytes += lines[static_cast<std::size_t>(i)].size();
            store().m_textBytes -= views()[at].size();
            views()[at] = lines[static_cast<std::size_t>(i)];
            if (m_checkable && m_marks[at] != 0) {
                m_marks[at] = 0;
                --m_markCount;
            }
        }
        for (TextBlock& block : lines.m_blocks)
            if (std::find(store().m_blocks.begin(), store().m_blocks.end(), block) == store().m_blocks.end())
                store().m_blocks.push_back(std::move(block));
        store().m_heldBytes += lines.m_textBytes;
        lines = std::move(replaced);
        compactWhenWasteful();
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
    LineTexts replaced = copyOf(first, count);
    removeRange(first, count);
    insert(first, lines.lines());
    lines = std::move(replaced);
    m_recorder = recorder;
}

void LineList::select(int index)
{
    // Unlike at(), an index outside the list is no error here and means no selection.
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
    // Returning when the mark is already as asked keeps m_markCount equal to the marks set.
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
