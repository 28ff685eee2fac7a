/*
 * Copies lines of text into one block and takes views of that block, so the result no longer
 * depends on the source bytes; comparisons go by content, not by address.
 */
#include "line_texts.h"

#include <algorithm>
#include <cstring>

namespace sonorak {

bool operator==(LineRange a, LineRange b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool operator==(LineRange a, const std::vector<std::string>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](std::string_view x, const std::string& y) { return x == y; });
}

LineTexts::LineTexts(std::vector<std::string_view> lines, TextBlock bytes, std::size_t textBytes)
    : m_lines(std::move(lines)), m_textBytes(textBytes), m_heldBytes(textBytes)
{
    // A null block stays out of the list, so the holders listed always own bytes.
    if (bytes)
        m_blocks.push_back(std::move(bytes));
}

LineTexts CopiedLines(LineRange texts, std::size_t room)
{
    std::vector<std::string_view> views;
    views.reserve(std::max(room, texts.size()));
    std::size_t size = 0;
    // The whole size is summed before anything is copied, because a block that grew later could
    // move and leave the views dangling.
    for (std::string_view text : texts)
        size += text.size();
    auto block = std::make_shared<std::string>(size, '\0');
    char* at = block->data();
    for (std::string_view text : texts) {
        if (!text.empty())
            std::memcpy(at, text.data(), text.size());
        views.emplace_back(text.empty() ? nullptr : at, text.size());
        at += text.size();
    }
    // When the lines hold no bytes at all, no block is kept for them.
    return LineTexts(std::move(views), size > 0 ? std::move(block) : nullptr, size);
}

LineTexts CopiedLines(const std::vector<std::string>& texts)
{
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    return CopiedLines(LineRange(views));
}

} // namespace sonorak
