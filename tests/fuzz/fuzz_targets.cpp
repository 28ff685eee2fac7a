#include "fuzz_targets.h"
#include "../test_support.h"

#include "codegen/bank.h"
#include "codegen/module.h"
#include "editor/check_marks.h"
#include "editor/clipboard.h"
#include "editor/delete_note.h"
#include "editor/melody_rows.h"
#include "editor/note_entry.h"
#include "editor/voice_selection.h"
#include "export/cvbasic.h"
#include "files/bank_file.h"
#include "export/cvbasic.h"
#include "files/song_file.h"
#include "files/text_file.h"
#include "import/midi_import.h"
#include "import/vgm_import.h"
#include "model/errors.h"
#include "model/note_line.h"
#include "render/console_render.h"
#include "vgm/flatten.h"
#include "vgm/vgm_format.h"
#include "vgm/vgm_writer.h"

#include "audio/decoder.h"
#include "audio/vgm_check.h"

#include <cstdio>
#include <cstdlib>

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

// The first byte picks the tempo, the frame rate and the exact tempo; the rest is the song file.
// Then the two code generators.
void LoadFuzzedSongAndGenerate(Document& doc, const std::uint8_t* data, std::size_t size)
{
    doc.tempo.bpm = kTempos[data[0] % 10];
    doc.tempo.pal = (data[0] & 0x80) != 0;
    doc.tempo.exact = (data[0] & 0x40) != 0;
    LoadSongText(doc, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    TextLines memo;
    attempt([&] { GeneratePatternCode(doc, memo); });
    attempt([&] { GenerateModule(doc, memo); });
}

} // namespace

void FuzzSong(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;
    Document doc;
    LoadFuzzedSongAndGenerate(doc, data, size);
    attempt([&] { test::RenderVoices(doc.voices[0], doc.voices[1], doc.voices[2], doc.tempo); });
    for (const bool pattern : {false, true})
        attempt([&] { ExportCvbasic(doc, CvbasicOptions{"musique", pattern}); });
    attempt([&] {
        FlattenMelody(doc);
        test::RenderVoices(doc.flattened[0], doc.flattened[1], doc.flattened[2], doc.tempo);
    });
}

namespace {

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

std::uint32_t read32(const Bytes& file, std::size_t at)
{
    return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | static_cast<std::uint32_t>(file[at + 3]) << 24;
}

// The melody's file as it would be without its loop, for a file that has one: the loop fields
// cleared, and the end command where players turn back taken off.
Bytes withoutLoop(Bytes file)
{
    const std::uint32_t loop = read32(file, kVgmLoopOffsetField);
    if (loop == 0)
        return file;
    if (kVgmLoopOffsetField + loop >= file.size() || file.back() != kVgmEnd ||
        read32(file, kVgmLoopSamplesField) > read32(file, kVgmSamplesField))
        broken("the melody's loop is not in its file");
    file.pop_back();
    VgmPut32(file.data() + kVgmEndOffsetField, static_cast<std::uint32_t>(file.size() - 4));
    VgmPut32(file.data() + kVgmLoopOffsetField, 0);
    VgmPut32(file.data() + kVgmLoopSamplesField, 0);
    return file;
}

// Renders through the entry point the window and the exporter use, when the score is small
// enough to hold, and checks the file against its announced size and what the player accepts.
template <typename Render>
void renderAndCheck(const Score& score, const Tempo& tempo, Render render, Bytes& file)
{
    const RenderingSize size = CheckRendering(score, tempo);
    if (size.bytes > (8u << 20))
        return;
    MemorySink out;
    render(out);
    if (out.bytes.size() != size.bytes || read32(out.bytes, 4) != size.bytes - 4 || read32(out.bytes, 0x18) != size.samples)
        broken("rendering differs from its announced size");
    CheckedVgm vgm;
    if (!CheckVgm(out.bytes.data(), out.bytes.size(), vgm).empty() || vgm.samples != size.samples)
        broken("the player refuses what the editor writes");
    file = std::move(out.bytes);
}

} // namespace

void FuzzExport(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;
    Document doc;
    LoadFuzzedSongAndGenerate(doc, data, size);
    Bytes file;
    attempt([&] {
        renderAndCheck(PatternScore(doc), doc.tempo, [&](ByteSink& out) { RenderPattern(doc, out); }, file);
    });
    file.clear();
    attempt([&] {
        const Score score = MelodyScore(doc);
        renderAndCheck(score, doc.tempo, [&](ByteSink& out) { RenderMelody(doc, out); }, file);
        // The flattened lists, when they are small enough to build, render to the same bytes but
        // for the melody's loop: for a song rendered a line at a time (no noise, no instrument,
        // which sound frame by frame; no exact tempo, with which the melody plays as the console's
        // routine plays the module).
        std::uint64_t steps = 0;
        bool lineByLine = !UsesNoise(doc) && !doc.tempo.exact;
        for (const Score::Segment& segment : score.segments())
            steps += segment.steps;
        for (const LineList& slot : doc.patterns)
            for (const std::string_view line : slot.lines())
                lineByLine = lineByLine && line.find('/') == std::string::npos;
        if (!file.empty() && steps <= 100000 && lineByLine) {
            FlattenMelody(doc);
            if (test::RenderVoices(doc.flattened[0], doc.flattened[1], doc.flattened[2], doc.tempo) != withoutLoop(file))
                broken("the melody rendering differs from the flattened lists' rendering");
        }
    });
    // The console's rendering of the melody, when the editor's was a few minutes at most (the
    // console is played frame by frame): a file the player accepts, of the length it gives, its
    // loop in it.
    if (!file.empty() && file.size() <= (256u << 10))
        attempt([&] {
            MemorySink console;
            const std::uint64_t samples = os7::RenderConsoleMelody(doc, console);
            CheckedVgm vgm;
            if (!CheckVgm(console.bytes.data(), console.bytes.size(), vgm).empty() || vgm.samples != samples)
                broken("the player refuses the console's rendering of the melody");
            withoutLoop(console.bytes);
        });
}

void FuzzPlayer(const std::uint8_t* data, std::size_t size)
{
    CheckedVgm vgm;
    if (!CheckVgm(data, size, vgm).empty())
        return;
    CheckedVgm again;
    if (!CheckVgm(vgm.file.data(), vgm.file.size(), again).empty() || again.samples != vgm.samples ||
        again.file != vgm.file)
        broken("the player's clean copy is not what it checked");
    Decoder decoder;
    if (!decoder.open(std::move(vgm)).empty())
        return;
    // Long enough to run through the stream of most inputs, short enough for many runs.
    std::int16_t samples[2048 * 2];
    std::uint64_t decoded = 0;
    while (decoded < 400000) {
        const std::size_t n = decoder.decode(samples, 2048);
        if (n == 0)
            break;
        decoded += n;
    }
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

void FuzzVgmImport(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;
    // The first byte's bit 0 set: the rest is a whole file. Clear: the rest is the stream of a
    // file of one SN76489 whose header is good, at 50 Hz with bit 7, looping with bit 1 on the
    // stream's byte that bits 6-2 pick.
    std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 1) == 0) {
        VgmHeaderBytes header = VgmHeader(kVgmHeaderSize + file.size(), 0, chip::kClock, data[0] & 0x80 ? 50 : 60);
        if (data[0] & 2)
            VgmSetLoop(header, kVgmHeaderSize + (data[0] >> 2 & 0x1F) % (file.size() + 1), 0);
        file.insert(0, reinterpret_cast<const char*>(header.data()), header.size());
    }
    VgmImportResult result;
    try {
        result = ImportVgm(file);
    } catch (const Error&) {
        return;
    }
    for (const std::vector<std::string>& voice : result.voices)
        if (voice.empty() || voice.back() != kEmptyLine)
            broken("an imported voice does not end with its end line");
    VgmImportReportLines(result.report);
    VgmImportSummary(result.report);
    Document doc;
    ApplyVgmImport(doc, result);
    if (doc.ending.kind == MelodyEnding::Kind::Loop && doc.ending.row >= MelodyRows(doc).count())
        broken("the imported loop row is past the melody");
    const std::string text = SongText(doc);
    Document again;
    LoadSongText(again, text);
    if (SongText(again) != text || again.ending != doc.ending)
        broken("the imported song does not read back as itself");
    TextLines memo;
    attempt([&] { GenerateModule(doc, memo); });
    attempt([&] { ExportCvbasic(doc, {}); });
}

namespace {

// The songs a fuzzed bank names stand for: the tone voices with a melody that restarts, and the
// noise with a melody that loops on its second row.
Document BankSongStandIn(std::size_t index)
{
    Document doc;
    doc.patterns[0].assign({"O4:NO:DO  -0", "*", "*", "*", "-"});
    doc.patterns[5].assign({"O3:BL:SOL -2", "-"});
    doc.melody[0].assign({"V1P1", "V1P1"});
    doc.melody[1].assign({"V2P1"});
    if (index % 2 == 1) {
        doc.noisePatterns[0].assign({"B0:CR:BLAN-0", "*", "-"});
        doc.noiseMelody.assign({"BP1", "BP1"});
        doc.ending = MelodyEnding::loopAt(1);
    }
    return doc;
}

} // namespace

void FuzzBank(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    BankFile file;
    try {
        file = ParseBankText(text, "fuzz.snb");
    } catch (const Error&) {
        return;
    }
    const std::string written = BankText(file);
    if (BankText(ParseBankText(written, "fuzz.snb")) != written)
        broken("a bank file written does not read back as itself");
    Bank bank;
    bank.ramBase = file.ramBase;
    for (std::size_t s = 0; s < file.songs.size(); ++s) {
        bank.songs.push_back({file.songs[s].name, BankSongStandIn(s)});
        bank.songs.back().doc.tempo = file.songs[s].tempo;
    }
    bank.effects = file.effects;
    BankModule module;
    try {
        module = GenerateBank(bank, "FUZZ_H");
    } catch (const Error&) {
        return;
    }
    if (module.sounds.size() > static_cast<std::size_t>(kLargestSoundNumber))
        broken("a bank module holds more sounds than the BIOS plays");
    // The console's rendering of the first song with every effect started on its first frame,
    // for banks whose effects are short enough to play many times a second.
    std::size_t lines = 0;
    std::vector<os7::BankTrigger> triggers;
    for (const BankEffect& effect : bank.effects) {
        lines += effect.lines.count();
        triggers.push_back({0, effect.name});
    }
    if (lines > 256)
        return;
    MemorySink out;
    attempt([&] { os7::RenderConsoleBank(bank, bank.songs.empty() ? std::string() : bank.songs[0].name, triggers, out); });
}
