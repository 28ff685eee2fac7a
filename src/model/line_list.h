#pragma once
// An ordered list of text lines with at most one selected line, an optional check mark per line
// and a background colour. Every list of the document is one.
//
// The lines are kept with a gap, an unused run of slots at the place of the last change, so a
// change moves only the lines between it and the one before: lines entered, deleted, taken back
// and made again at one place of a long voice cost their own lines, not the voice's length.
// lines() closes the gap (the reader goes over every line anyway); a list is read and changed
// from one thread only. A copy shares the lines until one of the two changes them, so a copy of
// the document is cheap and can be read on another thread while the window goes on editing.
//
// A line is a view of bytes held by the list (LineTexts): a loaded song's lines view the file
// read, the text of a line entered or changed goes into the list's own blocks, written once.
#include "line_texts.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sonorak {

enum class Background { Default, White, Yellow };

// Told of every change, so a view repaints only what changed.
class LineListObserver {
public:
    virtual ~LineListObserver() = default;
    // Each structural change is announced before it is made and reported after it.
    virtual void beginInsert(int first, int count) = 0;
    virtual void endInsert() = 0;
    virtual void beginRemove(int first, int count) = 0;
    virtual void endRemove() = 0;
    virtual void beginReset() = 0;
    virtual void endReset() = 0;
    virtual void linesChanged(int first, int last) = 0; // text or mark
    virtual void selectionChanged(int index) = 0;
    virtual void backgroundChanged(Background colour) = 0;
};

class LineList;

// Told of every change of the lines themselves, with the lines it replaced, so the change can be
// taken back. Marks and the selection are not recorded.
class LineListRecorder {
public:
    virtual ~LineListRecorder() = default;
    // Lines [first, first + count) of `list` now stand where `replaced` stood.
    virtual void spliced(LineList& list, int first, int count, LineTexts replaced) = 0;
};

class LineList {
public:
    explicit LineList(bool checkable = false) : m_checkable(checkable) {}
    // A copy holds the same lines, marks and selection, but tells no view of its changes. It
    // shares the lines: the first change of either list copies them.
    LineList(const LineList& other);
    LineList& operator=(const LineList& other);

    // The room to reserve for `lines` lines that will be assigned to a list: the lines, and the
    // gap the first edit among them opens, so that edit moves lines instead of reallocating them.
    static std::size_t capacityFor(std::size_t lines) { return lines + gapSpare(lines) + kLongestNote; }
    // Number of lines.
    int count() const { return static_cast<int>(store().size() - m_gapSize); }
    bool empty() const { return count() == 0; }
    bool checkable() const { return m_checkable; }

    // The text of line `index`, valid until the list next changes; throws ListIndexError when
    // the list does not hold it.
    std::string_view at(int index) const;
    // Every line, first to last, valid until the list next changes.
    LineRange lines() const;

    // The selected index, or -1.
    int selected() const { return m_selected; }
    // The selected line's text; throws ListIndexError(-1) when none is selected.
    std::string_view selectedText() const { return at(m_selected); }

    // The check mark of line `index`; throws ListIndexError.
    bool mark(int index) const;
    // The marked lines' indices, first to last: the scan stops at the last mark.
    std::vector<int> markedLines() const;

    Background background() const { return m_background; }

    // Inserts before `index` (appends at -1); a selection at or after it moves down with its line.
    void insert(int index, std::string_view text);
    void insert(int index, const std::vector<std::string>& texts);
    void insert(int index, LineRange texts);
    void append(std::string_view text) { insert(-1, text); }
    // Removes line `index`; removing the selected line leaves none selected.
    void remove(int index);
    // Removes `count` lines from `first` on, as one change.
    void removeRange(int first, int count);
    // Replaces the text of a line and clears its mark; the selection stays.
    void replace(int index, std::string_view text);
    // Removes every line; none is selected.
    void clear();
    // Replaces every line; none is selected, no line is marked.
    void assign(const std::vector<std::string>& texts);
    void assign(LineRange texts);
    // The same with lines that bring their blocks: a loaded file's lines, kept where they are.
    void assign(LineTexts texts);

    // Puts `lines` in place of lines [first, first + count) and hands the replaced lines back in
    // `lines`, unmarked and unrecorded: how a recorded change is taken back and made again.
    void swapRange(int first, int count, LineTexts& lines);

    // Selects `index`, or none when the list does not hold it.
    void select(int index);
    // Sets the mark of a line (a no-op on lists without marks); throws ListIndexError.
    void setMark(int index, bool on);
    void setBackground(Background colour);

    void setObserver(LineListObserver* observer) { m_observer = observer; }
    void setRecorder(LineListRecorder* recorder) { m_recorder = recorder; }

private:
    // The longest note entered at once: a ronde and its fifteen continuation lines.
    static constexpr std::size_t kLongestNote = 16;
    // The share of a list of `lines` lines by which a gap in its middle is widened, so that lines
    // entered one by one at a place move the rest of the list only now and then.
    static std::size_t gapSpare(std::size_t lines) { return lines / 32 > 16 ? lines / 32 : 16; }
    void checkIndex(int index) const;
    LineTexts& store() const { return *m_store; }
    std::vector<std::string_view>& views() const { return m_store->m_lines; }
    // The lines' storage to change, the list's own: copied first while a copy shares it.
    void unshare();
    // Where line `index` is kept in the store and m_marks.
    std::size_t slot(int index) const
    {
        const auto i = static_cast<std::size_t>(index);
        return i < m_gapStart ? i : i + m_gapSize;
    }
    // Puts the gap before line `index` (0 to count()), moving the lines between.
    void moveGap(std::size_t index) const;
    // The gap before line `index`, at least `room` slots wide.
    void openGap(int index, std::size_t room);
    // No gap: the store holds the lines and nothing else.
    void closeGap() const;
    // Every line replaced by `lines`, the old ones handed back in it: none marked, none selected,
    // the view reset. Unrecorded.
    void exchangeAll(LineTexts& lines);
    // The lines [first, first + count), with the blocks they lie in.
    LineTexts copyOf(int first, int count) const;
    // `text` copied into the list's own block: the view to keep.
    std::string_view keep(std::string_view text);
    // Lines into the gap at m_gapStart, which has room for them, unmarked.
    void fillGap(LineRange texts);
    // After a change: the lines copied into one new block when the old ones hold far more
    // bytes than the lines take (lines replaced and removed over a long session).
    void compactWhenWasteful();

    // The lines, with the gap's m_gapSize slots from m_gapStart on (empty views).
    // Shared with the copies made since the last change, which see no gap.
    std::shared_ptr<LineTexts> m_store = std::make_shared<LineTexts>();
    mutable std::vector<char> m_marks; // one per slot of the store when checkable, else empty
    mutable std::size_t m_gapStart = 0;
    mutable std::size_t m_gapSize = 0;
    // The unwritten end of the list's newest block, where the next line's text goes; a copy
    // starts without one, so two lists never write into the same block.
    char* m_room = nullptr;
    std::size_t m_roomLeft = 0;
    int m_markCount = 0;
    int m_selected = -1;
    bool m_checkable;
    Background m_background = Background::Default;
    LineListObserver* m_observer = nullptr;
    LineListRecorder* m_recorder = nullptr;
};

} // namespace sonorak
