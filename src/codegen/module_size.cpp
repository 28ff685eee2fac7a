#include "module_size.h"

#include "model/note_line.h"

#include <algorithm>

namespace sonorak {
namespace {

constexpr std::size_t kNoteBytes = 4;     // channel, period low, volume and period high, frames
constexpr std::size_t kEndBytes = 1;      // 0x50, 0x90 or 0xD0
constexpr std::size_t kTableBytes = 16 * 4; // "vide" and fifteen slots: two words each
constexpr std::size_t kRowLengthBytes = 2;

std::size_t slotBytes(const std::vector<std::string>& lines)
{
    std::size_t bytes = 0;
    for (const std::string& line : lines) {
        if (ReadsAsEmptyLine(line))
            bytes += kEndBytes;
        else if (!ReadsAsContinuationLine(line))
            bytes += kNoteBytes;
    }
    return bytes;
}

// A row's bytes: nothing when no voice is present; else its length word, the first byte, and
// one byte for each further voice that names a slot of its own that has a form in the table.
std::size_t rowBytes(const std::array<const std::string*, kVoices>& row)
{
    bool first = true;
    std::size_t bytes = 0;
    for (int v = 0; v < kVoices; ++v) {
        const std::string* name = row[static_cast<std::size_t>(v)];
        if (!name || IsEmptyLine(*name))
            continue;
        const int slot = MelodySlot(*name, v);
        if (first)
            bytes = kRowLengthBytes + 1;
        else if (slot >= 0 && slot != kSlots - 1)
            ++bytes;
        first = false;
    }
    return bytes;
}

template <typename Slot, typename Melody>
std::size_t moduleBytes(Slot slot, Melody melody)
{
    std::size_t bytes = kEndBytes + kTableBytes + kRowLengthBytes; // "vide", the table, the end
    for (int s = 0; s < kSlots; ++s)
        bytes += slotBytes(slot(s));
    std::size_t rows = 0;
    for (int v = 0; v < kVoices; ++v)
        rows = std::max(rows, melody(v).size());
    for (std::size_t r = 0; r < rows; ++r) {
        std::array<const std::string*, kVoices> row{};
        for (int v = 0; v < kVoices; ++v)
            if (r < melody(v).size())
                row[static_cast<std::size_t>(v)] = &melody(v)[r];
        bytes += rowBytes(row);
    }
    return bytes;
}

} // namespace

std::size_t ModuleBytes(const std::array<std::vector<std::string>, kSlots>& patterns,
                        const std::array<std::vector<std::string>, kVoices>& melody)
{
    return moduleBytes([&](int s) -> const std::vector<std::string>& { return patterns[static_cast<std::size_t>(s)]; },
                       [&](int v) -> const std::vector<std::string>& { return melody[static_cast<std::size_t>(v)]; });
}

std::size_t ModuleBytes(const Document& doc)
{
    return moduleBytes([&](int s) -> const std::vector<std::string>& { return doc.slotList(s).lines(); },
                       [&](int v) -> const std::vector<std::string>& { return doc.melodyList(v).lines(); });
}

} // namespace sonorak
