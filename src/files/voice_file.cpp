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
            doc.voices[static_cast<std::size_t>(active)].assign(
                SplitLines(SkipByteOrderMark(ReadFileBytes(path))));
        });
}

} // namespace sonorak
