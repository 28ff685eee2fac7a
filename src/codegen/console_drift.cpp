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
};

VoiceTiming voiceTiming(const LineList& list, const Tempo& tempo)
{
    VoiceTiming timing;
    ConsoleNotes notes(list.lines(), tempo);
    for (ConsoleNote note; notes.next(note);)
        timing.console += note.frames;
    timing.lines = static_cast<long>(notes.end());
    return timing;
}

// The drift apart of `voices` and what a row of `rowFrames` frames cuts of them (no cut for 0).
ConsoleDrift rowDrift(const std::vector<VoiceTiming>& voices, long step, long rowFrames, int row)
{
    ConsoleDrift drift{0, 0, row};
    std::optional<long> high, low;
    for (const VoiceTiming& voice : voices) {
        if (rowFrames > 0)
            drift.cut = std::max(drift.cut, voice.console - rowFrames);
        if (voice.lines == 0)
            continue; // a voice that plays nothing keeps no time
        const long own = voice.console - voice.lines * step;
        high = std::max(high.value_or(own), own);
        low = std::min(low.value_or(own), own);
    }
    if (high)
        drift.frames = *high - *low;
    return drift;
}

ConsoleDrift worstDrift(const Document& doc, NoteScope scope)
{
    ConsoleDrift worst;
    const long step = StepFrames(doc.tempo);
    const auto consider = [&worst](const ConsoleDrift& drift) {
        if (std::max(drift.frames, drift.cut) > std::max(worst.frames, worst.cut))
            worst = drift;
    };
    // The noise's voice drifts as the others do, when the song has one.
    const int voiceLists = UsesNoise(doc) ? kVoiceLists : kVoices;
    std::vector<VoiceTiming> voices;
    if (scope == NoteScope::Voices) {
        for (int v = 0; v < voiceLists; ++v)
            voices.push_back(voiceTiming(doc.voiceList(v), doc.tempo));
        consider(rowDrift(voices, step, 0, -1));
        return worst;
    }
    // A slot times the same in every row that plays it: each one's timing is worked out once,
    // when a row first plays it, so a slot that cannot be rendered fails where it always did.
    std::array<std::optional<VoiceTiming>, kAllSlots> slots;
    const MelodyRows rows(doc);
    for (int row = 0; row < rows.count(); ++row) {
        voices.clear();
        for (int v = 0; v < voiceLists; ++v) {
            const int slot = rows.sound(row, v);
            if (slot < 0)
                continue;
            auto& timing = slots[static_cast<std::size_t>(slot)];
            if (!timing)
                timing = voiceTiming(doc.slotList(slot), doc.tempo);
            voices.push_back(*timing);
        }
        consider(rowDrift(voices, step, rows.frames(row, step), row));
    }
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
