/*
 * Expands the melody into one step list per voice by gathering views of the slots' non-empty
 * lines, then copying them into the document. A first pass over the rows resolves each melody cell
 * to a slot and adds up the space needed; a second appends the lines and pads. Between rows all
 * voices have the same length, which is what keeps them aligned.
 */
#include "flatten.h"

#include "model/note_line.h"

#include <algorithm>
#include <vector>

namespace sonorak {

namespace {

void appendNonEmpty(LineRange source, std::vector<std::string_view>& target)
{
    for (const std::string_view line : source)
        if (!IsEmptyLine(line))
            target.push_back(line);
}

} // namespace

void AppendNonEmptyLines(const LineList& source, LineList& target)
{
    std::vector<std::string_view> lines;
    appendNonEmpty(source.lines(), lines);
    target.insert(-1, LineRange(lines));
}

void FlattenMelody(Document& doc)
{
    // Padding comes first so that `at(row)` below finds a line in each voice's list.
    const int rows = EqualiseMelody(doc);

    // Which slot each row expands, and how many steps the slots add, so each list is sized once.
    std::array<std::size_t, kSlots> stepsOf{};
    for (int slot = 0; slot < kSlots; ++slot)
        for (const std::string_view line : doc.patterns[static_cast<std::size_t>(slot)].lines())
            stepsOf[static_cast<std::size_t>(slot)] += !IsEmptyLine(line);
    std::vector<std::array<int, kVoices>> expansion(static_cast<std::size_t>(rows));
    std::size_t total = 0;
    for (int row = 0; row < rows; ++row) {
        std::size_t longest = 0;
        for (int v = 0; v < kVoices; ++v) {
            const int slot = MelodySlot(doc.melody[static_cast<std::size_t>(v)].at(row), v);
            expansion[static_cast<std::size_t>(row)][static_cast<std::size_t>(v)] = slot;
            if (slot >= 0)
                longest = std::max(longest, stepsOf[static_cast<std::size_t>(slot)]);
        }
        total += longest;
    }

    // Views of the slots' lines, whose text each flattened list then copies into one block.
    std::array<std::vector<std::string_view>, kVoices> steps;
    for (auto& voice : steps)
        voice.reserve(total);
    for (int row = 0; row < rows; ++row) {
        std::size_t longest = 0;
        for (int v = 0; v < kVoices; ++v) {
            auto& voice = steps[static_cast<std::size_t>(v)];
            const int slot = expansion[static_cast<std::size_t>(row)][static_cast<std::size_t>(v)];
            // A voice without a slot in this row gains no lines here, only the padding below.
            if (slot >= 0)
                appendNonEmpty(doc.patterns[static_cast<std::size_t>(slot)].lines(), voice);
            // These are running totals, not the row's own lengths: voices that all stood at 8 and
            // gain 4, 2 and 0 lines are now at 12, 10 and 8, and are padded to 12.
            longest = std::max(longest, voice.size());
        }
        for (auto& voice : steps)
            voice.resize(longest, kEmptyLine);
    }
    for (int v = 0; v < kVoices; ++v)
        doc.flattened[static_cast<std::size_t>(v)].assign(LineRange(steps[static_cast<std::size_t>(v)]));
}

} // namespace sonorak
