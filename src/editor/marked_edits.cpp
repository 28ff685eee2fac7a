#include "marked_edits.h"

#include "clipboard.h"
#include "model/instrument.h"
#include "model/note_line.h"

#include <algorithm>
#include <optional>

namespace sonorak {
namespace {

constexpr int kSemitones = 12;     // DO .. SI, entry codes 1 .. 12
constexpr int kHighestOctave = 7;  // the Octave group's last item

// The entry code (1..12) of a note line's name, or nothing for rests, separators and any other
// text. The names are those the note buttons write.
std::optional<int> EntryCodeOf(std::string_view line)
{
    if (const int code = EntryCodeOfName(ParseNoteName(line)))
        return code;
    return std::nullopt;
}

int VolumeOf(std::string_view line)
{
    return static_cast<int>(std::min(HexToInt(ParseVolume(line)), 15L));
}

// A note line in the standard form of the note buttons, with the duration code of `line`.
std::string NoteLineLike(std::string_view line, int entryCode, int octave, int volume)
{
    std::string built = BuildNoteLine(entryCode, octave, 0, volume);
    const std::size_t code = built.find(':') + 1;
    built.replace(code, 2, ParseDuration(line));
    return built;
}

// Rewrites each marked line of the active voice list that `rewrite` gives a new text for.
template <typename Rewrite>
MarkedEditCount RewriteMarked(Document& doc, Rewrite rewrite)
{
    MarkedEditCount count;
    LineList* list = ActiveVoiceList(doc);
    if (!list)
        return count;
    for (const int i : list->markedLines()) {
        const std::string_view line = list->at(i);
        if (ReadsAsEmptyLine(line) || ReadsAsContinuationLine(line))
            continue;
        // The note is rewritten without its instrument, which stays with it as it was.
        const std::string_view bare = WithoutInstrument(line);
        if (std::optional<std::string> text = rewrite(bare, count)) {
            text->append(std::string_view(line).substr(bare.size()));
            if (*text != line)
                list->replace(i, std::move(*text));
            list->setMark(i, true);
            ++count.changed;
        }
    }
    return count;
}

} // namespace

MarkedEditCount TransposeMarkedNotes(Document& doc, int semitones)
{
    return RewriteMarked(doc, [semitones](std::string_view line, MarkedEditCount& count) -> std::optional<std::string> {
        const std::optional<int> code = EntryCodeOf(line);
        if (!code)
            return std::nullopt;
        const int pitch = ParseOctave(line) * kSemitones + (*code - 1) + semitones;
        if (pitch < 0 || pitch >= (kHighestOctave + 1) * kSemitones) {
            ++count.kept;
            return std::nullopt;
        }
        return NoteLineLike(line, pitch % kSemitones + 1, pitch / kSemitones, VolumeOf(line));
    });
}

MarkedEditCount SetMarkedVolume(Document& doc, int volume)
{
    return RewriteMarked(doc, [volume](std::string_view line, MarkedEditCount&) -> std::optional<std::string> {
        const std::optional<int> code = EntryCodeOf(line);
        if (!code)
            return std::nullopt;
        return NoteLineLike(line, *code, std::min(ParseOctave(line), kHighestOctave), volume);
    });
}

void CopySlotToSlot(Document& doc, int from, int to)
{
    if (from != to)
        CopyLinesToList(doc.slotList(from), doc.slotList(to));
}

} // namespace sonorak
