#include "song_file.h"

#include "model/errors.h"
#include "model/note_line.h"
#include "text_file.h"

#include <array>
#include <vector>

namespace sonorak {
namespace {

constexpr int kSections = 21;

// Section order of the file: the voices, the fifteen slots, the melody lists.
template <typename Doc>
auto sectionLists(Doc& doc)
{
    std::array<decltype(&doc.voices[0]), kSections> lists{};
    int i = 0;
    for (auto& voice : doc.voices)
        lists[i++] = &voice;
    for (auto& slot : doc.patterns)
        lists[i++] = &slot;
    for (auto& melody : doc.melody)
        lists[i++] = &melody;
    return lists;
}

const std::array<std::string, kSections>& sectionHeaders()
{
    static const std::array<std::string, kSections> headers = [] {
        std::array<std::string, kSections> names{};
        int i = 0;
        for (int v = 1; v <= kVoices; ++v)
            names[i++] = "VOIX" + std::to_string(v) + ":";
        for (int slot = 0; slot < kSlots; ++slot)
            names[i++] = SlotName(slot) + ":";
        for (int v = 1; v <= kVoices; ++v)
            names[i++] = "ListMelodieV" + std::to_string(v) + ":";
        return names;
    }();
    return headers;
}

int sectionOf(std::string_view line)
{
    const std::string_view trimmed = TrimControl(line);
    if (trimmed.size() < 5 || trimmed.back() != ':')
        return -1; // every header ends with ':'; most lines are notes
    const auto& headers = sectionHeaders();
    for (int i = 0; i < kSections; ++i)
        if (trimmed == headers[i])
            return i;
    return -1;
}

} // namespace

std::string SongText(const Document& doc)
{
    const auto lists = sectionLists(doc);
    const auto& headers = sectionHeaders();
    std::size_t size = 0;
    for (int i = 0; i < kSections; ++i)
        size += headers[i].size() + 2 + JoinedSize(lists[i]->lines());
    std::string text;
    text.reserve(size);
    for (int i = 0; i < kSections; ++i) {
        AppendLine(text, headers[i]);
        for (const std::string& line : lists[i]->lines())
            AppendLine(text, line);
    }
    return text;
}

SongReport LoadSongText(Document& doc, std::string_view text, const std::string& name)
{
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    SongReport report;
    std::size_t lineNumber = 0;
    // Counted first, so each list is allocated once at its size: a long song takes about the
    // memory of its lines and no more.
    text = SkipByteOrderMark(text);
    std::array<std::size_t, kSections> counts{};
    std::size_t lines = 0, loaded = 0;
    int current = -1;
    ForEachLine(text, [&](std::string_view line) {
        ++lineNumber;
        const int header = sectionOf(line);
        if (header >= 0) {
            current = header;
            report.anyHeader = true;
            return;
        }
        if (line.substr(0, kMark.size()) == kMark && sectionOf(line.substr(kMark.size())) >= 0) {
            if (report.markedHeaders++ == 0)
                report.firstMarked = lineNumber;
        }
        if (current >= 0) {
            ++counts[static_cast<std::size_t>(current)];
            ++lines;
            loaded += LoadedLineBytes(line);
        } else if (report.strayLines++ == 0) {
            report.firstStray = lineNumber;
            report.firstStrayText = std::string(line.substr(0, 200));
        }
    });
    CheckLoadedSize(loaded, lines, text.size(), name);
    std::array<std::vector<std::string>, kSections> sections;
    for (int i = 0; i < kSections; ++i)
        sections[static_cast<std::size_t>(i)].reserve(counts[static_cast<std::size_t>(i)]);
    current = -1;
    ForEachLine(text, [&](std::string_view line) {
        const int header = sectionOf(line);
        if (header >= 0)
            current = header;
        else if (current >= 0)
            sections[static_cast<std::size_t>(current)].emplace_back(line);
    });
    auto lists = sectionLists(doc);
    for (int i = 0; i < kSections; ++i)
        lists[static_cast<std::size_t>(i)]->assign(std::move(sections[static_cast<std::size_t>(i)]));
    return report;
}

void SaveSong(const Document& doc, const std::string& path)
{
    GuardMemory([&] { WriteFileReplacing(path, SongText(doc), WriteFailure::Create); });
}

SongReport LoadSong(Document& doc, const std::string& path)
{
    SongReport report;
    GuardMemory([&] { report = LoadSongText(doc, ReadFileBytes(path), path); });
    return report;
}

} // namespace sonorak
