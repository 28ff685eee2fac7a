/*
 * Saves the active voice list to a file and loads it back, by way of the text file functions.
 */
#include "voice_file.h"

#include "model/errors.h"
#include "text_file.h"

namespace sonorak {

void SaveActiveVoice(const Document& doc, const std::string& path)
{
    if (const LineList* voice = ActiveVoiceList(doc))
        GuardMemory([&] { WriteFileReplacing(path, JoinLines(voice->lines()), WriteFailure::Create); });
}

LineTexts ReadVoiceFile(const std::string& path, FileKinds kinds)
{
    return GuardMemory([&] {
        // Shared, because the lines made from it are views into these bytes.
        const auto bytes = std::make_shared<const std::string>(ReadFileBytes(path, kinds));
        return LoadedLines(bytes, SkipByteOrderMark(*bytes), path);
    });
}

void LoadActiveVoice(Document& doc, const std::string& path, FileKinds kinds)
{
    // A read that throws never reaches assign().
    if (LineList* voice = ActiveVoiceList(doc))
        voice->assign(ReadVoiceFile(path, kinds));
}

} // namespace sonorak
