#pragma once
// Lines kept as views of the bytes they lie in: a song's lines are views of the file as it was
// read, 16 bytes a line instead of a string each, and the block of those bytes lives as long as
// a line, a list, a copy or an undo step needs it. The bytes of a block never change once a
// line views them, so lines can be shared between lists and read on another thread.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sonorak {

// Lines read in order, each a view valid as long as whatever handed out the range keeps it.
class LineRange {
public:
    using value_type = std::string_view;
    using const_iterator = const std::string_view*;
    using iterator = const_iterator;

    LineRange() = default;
    LineRange(const std::string_view* first, std::size_t size) : m_first(first), m_size(size) {}
    LineRange(const std::vector<std::string_view>& lines) : m_first(lines.data()), m_size(lines.size()) {}

    const_iterator begin() const { return m_first; }
    const_iterator end() const { return m_first + m_size; }
    const std::string_view* data() const { return m_first; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::string_view operator[](std::size_t i) const { return m_first[i]; }
    std::string_view front() const { return m_first[0]; }
    std::string_view back() const { return m_first[m_size - 1]; }
    // The lines copied into strings of their own.
    std::vector<std::string> strings() const { return {begin(), end()}; }

private:
    const std::string_view* m_first = nullptr;
    std::size_t m_size = 0;
};

bool operator==(LineRange a, LineRange b);
bool operator==(LineRange a, const std::vector<std::string>& b);
inline bool operator==(const std::vector<std::string>& a, LineRange b) { return b == a; }
inline bool operator!=(LineRange a, LineRange b) { return !(a == b); }
inline bool operator!=(LineRange a, const std::vector<std::string>& b) { return !(a == b); }
inline bool operator!=(const std::vector<std::string>& a, LineRange b) { return !(b == a); }

// A block of bytes that lines view; shared by every holder of such a line.
using TextBlock = std::shared_ptr<const std::string>;

// Lines together with the blocks their bytes lie in: what a list holds, what a loaded file
// gives it, what a change replaced and the undo history keeps.
class LineTexts {
public:
    LineTexts() = default;
    // Views of `bytes`, taking `textBytes` of them together.
    LineTexts(std::vector<std::string_view> lines, TextBlock bytes, std::size_t textBytes);

    LineRange lines() const { return m_lines; }
    std::size_t size() const { return m_lines.size(); }
    bool empty() const { return m_lines.empty(); }
    std::string_view operator[](std::size_t i) const { return m_lines[i]; }
    std::string_view front() const { return m_lines.front(); }
    // The blocks the lines' bytes lie in (a holder of the lines keeps them alive).
    const std::vector<TextBlock>& blocks() const { return m_blocks; }
    // The memory the lines take beside their blocks: their views and the list of blocks.
    std::size_t viewBytes() const
    {
        return m_lines.capacity() * sizeof(std::string_view) + m_blocks.capacity() * sizeof(TextBlock);
    }

private:
    friend class LineList;
    std::vector<std::string_view> m_lines;
    std::vector<TextBlock> m_blocks;
    // The bytes the lines take, and those the list has written or taken in since its lines were
    // last copied together: when the second is far more than the first, most of it is the
    // text of lines replaced or removed, and the lines are copied into one new block.
    std::size_t m_textBytes = 0;
    std::size_t m_heldBytes = 0;
};

// The texts copied into one block of their own, with room for `room` lines.
LineTexts CopiedLines(LineRange texts, std::size_t room = 0);
// The same for strings.
LineTexts CopiedLines(const std::vector<std::string>& texts);

} // namespace sonorak
