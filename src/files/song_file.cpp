#include "song_file.h"

#include "model/errors.h"
#include "model/line_list.h"
#include "model/note_line.h"
#include "text_file.h"

#include <algorithm>
#include <array>
#include <vector>

namespace sonorak {
namespace {

// The sections of a song without noise; a song with noise has the noise's sections after them.
constexpr int kToneSections = 21;
constexpr int kSections = kToneSections + 2 + kSlotsPerVoice;
// The melody's ending, after every list, in a song that has one: "BOUCLE:" and the row the tune
// goes back to, counted from 1, or "-" when it ends.
constexpr int kEndingSection = kSections;
constexpr std::string_view kEndingHeader = "BOUCLE:";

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

// Whether `line` may be a header, or a header behind a byte order mark: most lines are notes,
// whose last byte is printable and no ':', told without trimming.
bool MayBeHeader(std::string_view line)
{
    return line.empty() || static_cast<unsigned char>(line.back()) <= 32 || line.back() == ':';
}

int sectionOf(std::string_view line)
{
    if (!MayBeHeader(line))
        return -1;
    const std::string_view trimmed = TrimControl(line);
    if (trimmed.size() < 4 || trimmed.back() != ':')
        return -1; // every header ends with ':'; most lines are notes
    const auto& headers = sectionHeaders();
    for (int i = 0; i < kSections; ++i)
        if (trimmed == headers[i])
            return i;
    return trimmed == kEndingHeader ? kEndingSection : -1;
}

std::string endingLine(const MelodyEnding& ending)
{
    return ending.kind == MelodyEnding::Kind::Stop ? std::string(kEmptyLine) : std::to_string(ending.row + 1);
}

// The first line of the ending's section that reads as one; anything else leaves the start.
MelodyEnding parseEnding(const std::vector<std::string_view>& lines)
{
    for (const std::string_view raw : lines) {
        const std::string_view line = TrimControl(raw);
        if (line == kEmptyLine)
            return MelodyEnding::stop();
        if (line.empty() || line.size() > 9 || line.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        if (const int row = std::stoi(std::string(line)); row >= 1)
            return MelodyEnding::loopAt(row - 1);
    }
    return {};
}

} // namespace

std::string SongText(const Document& doc)
{
    const auto lists = sectionLists(doc);
    const auto& headers = sectionHeaders();
    const int sections = UsesNoise(doc) ? kSections : kToneSections;
    // The room of the whole text, its ending too: a text that outgrew it would be copied whole
    // into twice the room for its last line.
    const bool ends = doc.ending.kind != MelodyEnding::Kind::Restart;
    const std::string ending = ends ? endingLine(doc.ending) : std::string();
    std::size_t size = ends ? kEndingHeader.size() + 2 + ending.size() + 2 : 0;
    for (int i = 0; i < sections; ++i)
        size += headers[i].size() + 2 + JoinedSize(lists[i]->lines());
    std::string text;
    text.reserve(size);
    for (int i = 0; i < sections; ++i) {
        AppendLine(text, headers[i]);
        for (const std::string_view line : lists[i]->lines())
            AppendLine(text, line);
    }
    if (ends) {
        AppendLine(text, kEndingHeader);
        AppendLine(text, ending);
    }
    return text;
}

SongReport LoadSongText(Document& doc, std::string_view text, const std::string& name)
{
    return LoadSongText(doc, std::make_shared<const std::string>(text), name);
}

SongReport LoadSongText(Document& doc, const TextBlock& bytes, const std::string& name)
{
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    SongReport report;
    const std::string_view text = SkipByteOrderMark(*bytes);
    // One pass: each section's lines are gathered, and go to its list when the section ends.
    std::array<std::vector<std::string_view>, kSections + 1> sections;
    std::array<std::size_t, kSections + 1> textBytes{};
    GatheredLines gathered(MostLoadedLines(text.size()));
    std::size_t otherLines = 0; // the headers and the lines before the first
    bool sawNoise = false;
    int current = -1;
    const auto endSection = [&] {
        if (current >= 0)
            textBytes[static_cast<std::size_t>(current)] += gathered.moveTo(sections[static_cast<std::size_t>(current)]);
    };
    // A line that may be a header, or comes before any: whether a section takes it.
    const auto sectionTakes = [&](std::string_view line) {
        const std::size_t lineNumber = gathered.count() + otherLines + 1;
        if (const int header = sectionOf(line); header >= 0) {
            endSection();
            current = header;
            sawNoise |= header == kToneSections;
            report.anyHeader = true;
            ++otherLines;
            return false;
        }
        if (!line.empty() && line[0] == kMark[0] && line.substr(0, kMark.size()) == kMark &&
            sectionOf(line.substr(kMark.size())) >= 0) {
            if (report.markedHeaders++ == 0)
                report.firstMarked = lineNumber;
        }
        if (current < 0) {
            if (report.strayLines++ == 0) {
                report.firstStray = lineNumber;
                report.firstStrayText = std::string(line.substr(0, 200));
            }
            ++otherLines;
        }
        return current >= 0;
    };
    ForEachLine(text, [&](std::string_view line) {
        // Most lines are notes of the current section, told by their last byte.
        if ((current < 0 || MayBeHeader(line)) && !sectionTakes(line))
            return;
        gathered.add(line);
    });
    CheckLoadedSize(gathered.count(), text.size(), name);
    endSection();
    doc.ending = parseEnding(sections[kEndingSection]);
    auto lists = sectionLists(doc);
    for (std::size_t i = 0; i < kSections; ++i)
        lists[i]->assign(LineTexts(std::move(sections[i]), bytes, textBytes[i]));
    // A song without noise still gets the noise list a new song has.
    if (!sawNoise)
        doc.noise.assign(std::vector<std::string>{std::string(kEmptyLine)});
    return report;
}

void SaveSong(const Document& doc, const std::string& path)
{
    GuardMemory([&] { WriteFileReplacing(path, SongText(doc), WriteFailure::Create); });
}

SongReport LoadSong(Document& doc, const std::string& path, FileKinds kinds)
{
    SongReport report;
    GuardMemory([&] { report = LoadSongText(doc, std::make_shared<const std::string>(ReadFileBytes(path, kinds)), path); });
    return report;
}

} // namespace sonorak
