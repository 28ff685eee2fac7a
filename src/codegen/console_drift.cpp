#include "console_drift.h"

#include "console_timing.h"
#include "editor/melody_rows.h"
#include "model/errors.h"
#include "model/note_line.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sonorak {
namespace {

// What the console makes of one voice: the frames its notes last and the lines they cover,
// those before the list's first "-", whose end byte ends the sound.
struct VoiceTiming {
    long console = 0;
    long lines = 0;
    bool sounds = false; // the list holds lines: its sound is in the table, in its voice's area
};

VoiceTiming voiceTiming(const LineList& list, const Tempo& tempo)
{
    VoiceTiming timing;
    timing.sounds = !list.empty();
    ConsoleNotes notes(list.lines(), tempo);
    for (ConsoleNote note; notes.next(note);)
        timing.console += note.frames;
    timing.lines = static_cast<long>(notes.end());
    return timing;
}

// How far `voices` drift apart, each by its console frames against the editor's for its lines.
long driftApart(const std::vector<VoiceTiming>& voices, long step)
{
    std::optional<long> high, low;
    for (const VoiceTiming& voice : voices) {
        if (voice.lines == 0)
            continue; // a voice that plays nothing keeps no time
        const long own = voice.console - voice.lines * step;
        high = std::max(high.value_or(own), own);
        low = std::min(low.value_or(own), own);
    }
    return high ? *high - *low : 0;
}

ConsoleDrift worstDrift(const Document& doc, NoteScope scope)
{
    const long step = StepFrames(doc.tempo);
    // The noise's voice drifts as the others do, when the song has one.
    const int voiceLists = UsesNoise(doc) ? kVoiceLists : kVoices;
    std::vector<VoiceTiming> voices;
    if (scope == NoteScope::Voices) {
        for (int v = 0; v < voiceLists; ++v)
            voices.push_back(voiceTiming(doc.voiceList(v), doc.tempo));
        return {driftApart(voices, step), 0, -1};
    }
    // A slot times the same in every row that plays it: each one's timing is worked out once,
    // when a row first plays it, so a slot that cannot be rendered fails where it always did.
    std::array<std::optional<VoiceTiming>, kAllSlots> slots;
    const auto timing = [&](int slot) -> const VoiceTiming& {
        auto& known = slots[static_cast<std::size_t>(slot)];
        if (!known)
            known = voiceTiming(doc.slotList(slot), doc.tempo);
        return *known;
    };
    // A row starts the sounds of its slots that hold lines, each in its voice's area, and the
    // console starts the next row once the row's frames are over: a sound still playing in an
    // area is cut there, and what a row leaves alone ("-", an empty slot, whose entry is the
    // silent sound's, "V3P5") plays on into the rows after it, up to its end or to the row that
    // starts its voice again. After the last row the table goes on at its first row or its loop
    // row, which cuts what the last rows left playing; a tune that ends cuts nothing.
    struct Playing {
        int row = -1;        // the row that started it, -1 for nothing
        long end = 0;        // the frame its notes end on
        bool again = false;  // started on the table's second pass
    };
    std::array<Playing, kVoiceLists> playing{};
    const MelodyRows rows(doc);
    std::vector<ConsoleDrift> drifts(static_cast<std::size_t>(rows.count()));
    for (int row = 0; row < rows.count(); ++row)
        drifts[static_cast<std::size_t>(row)].row = row;
    long start = 0; // the frame the row begins on
    const auto begin = [&](int row, bool again) {
        if (!rows.listed(row))
            return; // the table leaves it out
        voices.clear();
        for (int v = 0; v < voiceLists; ++v) {
            const int slot = rows.sound(row, v);
            if (slot < 0)
                continue;
            const VoiceTiming& voice = timing(slot);
            voices.push_back(voice);
            if (!voice.sounds)
                continue;
            Playing& area = playing[static_cast<std::size_t>(v)];
            if (area.row >= 0 && area.end > start) {
                long& cut = drifts[static_cast<std::size_t>(area.row)].cut;
                cut = std::max(cut, area.end - start);
            }
            area = {row, start + voice.console, again};
        }
        if (!again)
            drifts[static_cast<std::size_t>(row)].frames = driftApart(voices, step);
        start += rows.frames(row, step);
    };
    for (int row = 0; row < rows.count(); ++row)
        begin(row, false);
    // The second pass, as far as what the first left playing lasts.
    const auto leftPlaying = [&] {
        return std::any_of(playing.begin(), playing.end(),
                           [&](const Playing& area) { return area.row >= 0 && !area.again && area.end > start; });
    };
    if (doc.ending.kind != MelodyEnding::Kind::Stop) {
        const int from = doc.ending.kind == MelodyEnding::Kind::Loop ? doc.ending.row : 0;
        for (int row = from; row < rows.count() && leftPlaying(); ++row)
            begin(row, true);
    }
    ConsoleDrift worst;
    for (const ConsoleDrift& drift : drifts)
        if (std::max(drift.frames, drift.cut) > std::max(worst.frames, worst.cut))
            worst = drift;
    return worst;
}

std::string frameCount(long frames)
{
    return std::to_string(frames) + (frames == 1 ? " trame" : " trames");
}

} // namespace

ConsoleDrift WorstConsoleDrift(const Document& doc, NoteScope scope)
{
    if (doc.tempo.exact)
        return {};
    try {
        return worstDrift(doc, scope);
    } catch (const Error&) {
        // One unreadable line drops the whole result, even rows already measured.
        return {};
    }
}

std::string ConsoleDriftWarning(const Document& doc, NoteScope scope)
{
    const ConsoleDrift drift = WorstConsoleDrift(doc, scope);
    if (drift.frames == 0 && drift.cut == 0)
        return {};
    const std::string row = drift.row < 0 ? "la pattern" : "la ligne " + std::to_string(drift.row + 1) + " de la mélodie";
    const std::string cut = "coupe ses notes " + frameCount(drift.cut) + " avant leur fin";
    if (drift.frames == 0)
        return "Sur la console, " + row + " " + cut + " ; « Tempo précis » les garde entières";
    const std::string apart = "Sur la console, les voix de " + row + " se décalent de " + frameCount(drift.frames);
    if (drift.cut == 0)
        return apart + " ; « Tempo précis » supprime ce décalage";
    return apart + " et la ligne coupe leurs notes " + frameCount(drift.cut) +
           " avant leur fin ; « Tempo précis » supprime ce décalage et les garde entières";
}

} // namespace sonorak
