#include "song_file.h"

#include "model/errors.h"
#include "model/line_list.h"
#include "model/note_line.h"
#include "text_file.h"

#include <array>
#include <vector>

namespace sonorak {
namespace {

// The sections of a song without noise; a song with noise has the noise's sections after them.
constexpr int kToneSections = 21;
constexpr int kSections = kToneSections + 2 + kSlotsPerVoice;

// Section order of the file: the voices, the fifteen slots, the melody lists; then the noise's
// voice list, its five slots and its melody list.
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
    lists[i++] = &doc.noise;
    for (auto& slot : doc.noisePatterns)
        lists[i++] = &slot;
    lists[i++] = &doc.noiseMelody;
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
        names[i++] = "BRUIT:";
        for (int slot = kSlots; slot < kAllSlots; ++slot)
            names[i++] = SlotName(slot) + ":";
        names[i++] = "ListMelodieBruit:";
        return names;
    }();
    return headers;
}

int sectionOf(std::string_view line)
{
    // Most lines are notes, whose last byte is printable and no ':': told without trimming.
    if (!line.empty() && static_cast<unsigned char>(line.back()) > 32 && line.back() != ':')
        return -1;
    const std::string_view trimmed = TrimControl(line);
    if (trimmed.size() < 4 || trimmed.back() != ':')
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
    const int sections = UsesNoise(doc) ? kSections : kToneSections;
    std::size_t size = 0;
    for (int i = 0; i < sections; ++i)
        size += headers[i].size() + 2 + JoinedSize(lists[i]->lines());
    std::string text;
    text.reserve(size);
    for (int i = 0; i < sections; ++i) {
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
    std::array<bool, kSections> found{};
    int current = -1;
    ForEachLine(text, [&](std::string_view line) {
        ++lineNumber;
        const int header = sectionOf(line);
        if (header >= 0) {
            current = header;
            found[static_cast<std::size_t>(header)] = true;
            report.anyHeader = true;
            return;
        }
        if (!line.empty() && line[0] == kMark[0] && line.substr(0, kMark.size()) == kMark &&
            sectionOf(line.substr(kMark.size())) >= 0) {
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
        sections[static_cast<std::size_t>(i)].reserve(LineList::capacityFor(counts[static_cast<std::size_t>(i)]));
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
    // A song without noise still gets the noise list a new song has.
    if (!found[kToneSections])
        doc.noise.assign({std::string(kEmptyLine)});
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
