#include "voice_file.h"

#include "model/errors.h"
#include "text_file.h"

namespace sonorak {

void SaveActiveVoice(const Document& doc, const std::string& path)
{
    if (const LineList* voice = ActiveVoiceList(doc))
        GuardMemory([&] { WriteFileReplacing(path, JoinLines(voice->lines()), WriteFailure::Create); });
}

std::vector<std::string> ReadVoiceFile(const std::string& path, FileKinds kinds)
{
    return GuardMemory([&] {
        const std::string bytes = ReadFileBytes(path, kinds);
        const std::string_view text = SkipByteOrderMark(bytes);
        std::size_t lines = 0, loaded = 0;
        ForEachLine(text, [&](std::string_view line) {
            ++lines;
            loaded += LoadedLineBytes(line);
        });
        CheckLoadedSize(loaded, lines, text.size(), path);
        return SplitLines(text, lines);
    });
}

void LoadActiveVoice(Document& doc, const std::string& path, FileKinds kinds)
{
    if (LineList* voice = ActiveVoiceList(doc))
        voice->assign(ReadVoiceFile(path, kinds));
}

} // namespace sonorak
