#include "flatten.h"

#include "editor/melody_lists.h"

#include <algorithm>
#include <vector>

namespace sonorak {

namespace {

void appendNonEmpty(const std::vector<std::string>& source, std::vector<std::string>& target)
{
    for (const std::string& line : source)
        if (line != "-")
            target.push_back(line);
}

} // namespace

void AppendNonEmptyLines(const LineList& source, LineList& target)
{
    std::vector<std::string> lines;
    appendNonEmpty(source.lines(), lines);
    target.insert(-1, lines);
}

void FlattenMelody(Document& doc)
{
    std::array<std::vector<std::string>, kVoices> steps;
    const int rows = EqualiseLists(doc.melody);
    for (int row = 0; row < rows; ++row) {
        std::size_t longest = 0;
        for (int v = 0; v < kVoices; ++v) {
            const std::string& name = doc.melody[static_cast<std::size_t>(v)].at(row);
            for (int p = 0; p < kSlotsPerVoice; ++p) {
                const int slot = v * kSlotsPerVoice + p;
                if (name != SlotName(slot))
                    continue;
                appendNonEmpty(doc.patterns[static_cast<std::size_t>(slot)].lines(),
                               steps[static_cast<std::size_t>(v)]);
            }
            longest = std::max(longest, steps[static_cast<std::size_t>(v)].size());
        }
        for (auto& voice : steps)
            voice.resize(longest, "-");
    }
    for (int v = 0; v < kVoices; ++v)
        doc.flattened[static_cast<std::size_t>(v)].assign(std::move(steps[static_cast<std::size_t>(v)]));
}

} // namespace sonorak
