#include "voice_file.h"

#include "model/errors.h"
#include "text_file.h"

namespace sonorak {

void SaveActiveVoice(const Document& doc, const std::string& path)
{
    const int active = ActiveVoice(doc);
    if (active >= 0)
        GuardMemory([&] {
            WriteFileReplacing(path, JoinLines(doc.voices[static_cast<std::size_t>(active)].lines()),
                               WriteFailure::Create);
        });
}

void LoadActiveVoice(Document& doc, const std::string& path)
{
    const int active = ActiveVoice(doc);
    if (active >= 0)
        GuardMemory([&] {
            const std::string bytes = ReadFileBytes(path);
            const std::string_view text = SkipByteOrderMark(bytes);
            std::size_t lines = 0, loaded = 0;
            ForEachLine(text, [&](std::string_view line) {
                ++lines;
                loaded += LoadedLineBytes(line);
            });
            CheckLoadedSize(loaded, lines, text.size(), path);
            doc.voices[static_cast<std::size_t>(active)].assign(SplitLines(text));
        });
}

} // namespace sonorak
