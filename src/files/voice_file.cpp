#include "voice_file.h"

#include "text_file.h"

namespace sonorak {

void SaveActiveVoice(const Document& doc, const std::string& path)
{
    const int active = ActiveVoice(doc);
    if (active >= 0)
        WriteFileReplacing(path, JoinLines(doc.voices[static_cast<std::size_t>(active)].lines()),
                           WriteFailure::Create);
}

void LoadActiveVoice(Document& doc, const std::string& path)
{
    const int active = ActiveVoice(doc);
    if (active >= 0)
        doc.voices[static_cast<std::size_t>(active)].assign(SplitLines(ReadFileBytes(path)));
}

} // namespace sonorak
