#include "fuzz_targets.h"

#include "codegen/module.h"
#include "editor/check_marks.h"
#include "editor/clipboard.h"
#include "editor/delete_note.h"
#include "editor/note_entry.h"
#include "editor/voice_selection.h"
#include "files/song_file.h"
#include "files/text_file.h"
#include "import/midi_import.h"
#include "model/errors.h"
#include "vgm/flatten.h"
#include "vgm/vgm_writer.h"

#include <string_view>

using namespace sonorak;

namespace {

struct Quiet : Messenger {
    void showMessage(const std::string&) override {}
};

const long kTempos[] = {120, 31, 90, 150, 1770, 30, 0, -31, 2147483647, -2147483647};

template <typename Command>
void attempt(Command command)
{
    try {
        command();
    } catch (const Error&) {
        // A clear error for the user: what the command is allowed to end with.
    }
}

} // namespace

void FuzzSong(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;
    Document doc;
    doc.tempo.bpm = kTempos[data[0] % 10];
    doc.tempo.pal = (data[0] & 0x80) != 0;
    LoadSongText(doc, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    TextLines memo;
    attempt([&] { GeneratePatternCode(doc, memo); });
    attempt([&] { GenerateModule(doc, memo); });
    attempt([&] { RenderVGM(doc.voices[0], doc.voices[1], doc.voices[2], doc.tempo); });
    attempt([&] {
        FlattenMelody(doc);
        RenderVGM(doc.flattened[0], doc.flattened[1], doc.flattened[2], doc.tempo);
    });
}

void FuzzVoice(const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return;
    Document doc;
    Quiet quiet;
    const std::uint8_t* op = data;
    doc.voices[1].assign(SplitLines(std::string_view(reinterpret_cast<const char*>(data + 8), size - 8)));
    LineList& voice = doc.voices[1];
    VoiceMouseDown(doc, 1, MouseButton::Right, -1);
    for (int i = 0; i < 8; ++i) {
        const int row = voice.empty() ? -1 : op[i] % (voice.count() + 1) - (op[i] % 7 == 0);
        switch (op[i] >> 5) {
        case 0:
            attempt([&] { VoiceSelectionChanged(doc, 1, row); });
            break;
        case 1:
            voice.select(row);
            doc.note = op[i] & 3;
            attempt([&] { InsertNote(doc, 1 + op[i] % 14, quiet); });
            break;
        case 2:
            voice.select(row);
            attempt([&] { DeleteNote(doc, 1, quiet); });
            break;
        case 3:
            voice.select(row);
            attempt([&] {
                if (voice.selected() >= 0)
                    voice.setMark(voice.selected(), !voice.mark(voice.selected()));
                ApplyCheckRule(voice);
            });
            break;
        case 4:
            attempt([&] { SelectOctave(doc, op[i] % 8); });
            attempt([&] { SelectVolume(doc, op[i] % 16); });
            break;
        case 5:
            attempt([&] { CopyMarkedToClipboard(doc); });
            break;
        case 6:
            voice.select(row);
            attempt([&] { PasteClipboard(doc, quiet); });
            break;
        default:
            attempt([&] { UncheckAll(doc); });
            attempt([&] { CopyToPattern(doc, 1 + op[i] % 5); });
            break;
        }
    }
}

void FuzzMidi(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    ImportOptions options;
    options.reduce = (data[0] & 1) == 0;
    options.channels = {data[0] >> 1 & 0xF, (data[0] >> 5) + 1, 10};
    options.volume = (data[0] & 0x80) ? data[0] & 0xF : -1;
    attempt([&] { SummariseMidi(bytes); });
    attempt([&] { ImportMidi(bytes, options); });
}
