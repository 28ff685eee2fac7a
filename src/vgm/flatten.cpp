/*
 * Expands the melody's slot references into one plain list of steps a voice, all of the same
 * length. FlattenMelody first evens out the melody lists, then measures the rows to size its
 * output, and last copies the slots' lines row by row. The slot lookups of the measuring pass are
 * kept for the copying pass, so nothing may change the melody or the slots between the two.
 */
#include "flatten.h"

#include "model/note_line.h"

#include <algorithm>
#include <vector>

namespace sonorak {

namespace {

void appendNonEmpty(const std::vector<std::string>& source, std::vector<std::string>& target)
{
    for (const std::string& line : source)
        if (!IsEmptyLine(line))
            target.push_back(line);
}

} // namespace

void AppendNonEmptyLines(const LineList& source, LineList& target)
{
    // Gathered apart first, so that `source` is read in full before `target` changes, and `target`
    // takes a single insertion.
    std::vector<std::string> lines;
    appendNonEmpty(source.lines(), lines);
    target.insert(-1, lines);
}

void FlattenMelody(Document& doc)
{
    const int rows = EqualiseMelody(doc);

    // Which slot each row expands, and how many steps the slots add, so each list is sized once.
    std::array<std::size_t, kSlots> stepsOf{};
    for (int slot = 0; slot < kSlots; ++slot)
        for (const std::string& line : doc.patterns[static_cast<std::size_t>(slot)].lines())
            stepsOf[static_cast<std::size_t>(slot)] += !IsEmptyLine(line);
    std::vector<std::array<int, kVoices>> expansion(static_cast<std::size_t>(rows));
    std::size_t total = 0;
    for (int row = 0; row < rows; ++row) {
        // A row lasts as long as its longest slot: slots with 4, 0 and 2 non-empty lines add 4
        // steps. A negative slot adds none.
        std::size_t longest = 0;
        for (int v = 0; v < kVoices; ++v) {
            const int slot = MelodySlot(doc.melody[static_cast<std::size_t>(v)].at(row), v);
            expansion[static_cast<std::size_t>(row)][static_cast<std::size_t>(v)] = slot;
            if (slot >= 0)
                longest = std::max(longest, stepsOf[static_cast<std::size_t>(slot)]);
        }
        total += longest;
    }

    // The previous flattening's storage is refilled: no fresh memory for long tunes.
    std::array<std::vector<std::string>, kVoices> steps;
    for (int v = 0; v < kVoices; ++v) {
        steps[static_cast<std::size_t>(v)] = doc.flattened[static_cast<std::size_t>(v)].release();
        steps[static_cast<std::size_t>(v)].clear();
        steps[static_cast<std::size_t>(v)].reserve(total);
    }
    for (int row = 0; row < rows; ++row) {
        std::size_t longest = 0;
        for (int v = 0; v < kVoices; ++v) {
            auto& voice = steps[static_cast<std::size_t>(v)];
            const int slot = expansion[static_cast<std::size_t>(row)][static_cast<std::size_t>(v)];
            if (slot >= 0)
                appendNonEmpty(doc.patterns[static_cast<std::size_t>(slot)].lines(), voice);
            // Sizes are those of the whole voice so far, not of the row. Since the voices leave
            // each row equally long, padding to the longest keeps the next row aligned: from 10
            // steps each, slots of 4, 0 and 2 lines bring all to 14.
            longest = std::max(longest, voice.size());
        }
        for (auto& voice : steps)
            voice.resize(longest, std::string(kEmptyLine));
    }
    for (int v = 0; v < kVoices; ++v)
        doc.flattened[static_cast<std::size_t>(v)].assign(std::move(steps[static_cast<std::size_t>(v)]));
}

} // namespace sonorak
