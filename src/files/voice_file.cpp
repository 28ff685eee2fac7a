#include "voice_file.h"

#include "text_file.h"

namespace sonorak {

void SaveActiveVoice(const Document& doc, const std::string& path)
{
    if (const LineList* voice = ActiveVoiceList(doc))
        WriteFileReplacing(path, JoinLines(voice->lines()), WriteFailure::Create);
}

void LoadActiveVoice(Document& doc, const std::string& path)
{
    if (LineList* voice = ActiveVoiceList(doc))
        voice->assign(SplitLines(ReadFileBytes(path)));
}

} // namespace sonorak
