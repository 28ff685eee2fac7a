#include "console_drift.h"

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

// Console frames less editor frames for the lines the console plays: those before the list's
// first "-", whose end byte ends the sound.
long voiceDrift(const LineList& list, const Tempo& tempo, long step)
{
    // A tune uses a handful of durations: each one's frame count is worked out once.
    std::vector<std::pair<std::string, long>> known;
    long console = 0, lines = 0;
    for (const std::string& line : list.lines()) {
        if (ReadsAsEmptyLine(line))
            break;
        ++lines;
        if (ReadsAsContinuationLine(line))
            continue;
        std::string duration = ParseDuration(line);
        auto found = std::find_if(known.begin(), known.end(), [&](const auto& entry) { return entry.first == duration; });
        if (found == known.end()) {
            const long frames = FrameCount(duration, tempo);
            known.emplace_back(std::move(duration), frames);
            found = known.end() - 1;
        }
        if (found->second < 0)
            throw InvalidLineError(line);
        console += found->second;
    }
    return console - lines * step;
}

ConsoleDrift worstDrift(const Document& doc, NoteScope scope)
{
    ConsoleDrift worst;
    const long step = StepFrames(doc.tempo);
    auto consider = [&](const std::vector<long>& drifts, int row) {
        long high = 0, low = 0;
        for (const long drift : drifts) {
            high = std::max(high, drift);
            low = std::min(low, drift);
        }
        if (high - low > worst.frames)
            worst = {high - low, row};
    };
    // The noise's voice drifts as the others do, when the song has one.
    const int voiceLists = UsesNoise(doc) ? kVoiceLists : kVoices;
    std::vector<long> drifts;
    if (scope == NoteScope::Voices) {
        for (int v = 0; v < voiceLists; ++v)
            drifts.push_back(voiceDrift(doc.voiceList(v), doc.tempo, step));
        consider(drifts, -1);
        return worst;
    }
    // A slot drifts the same in every row that plays it: each one's drift is worked out once,
    // when a row first plays it, so a slot that cannot be rendered fails where it always did.
    std::array<std::optional<long>, kAllSlots> slotDrift;
    const MelodyRows rows(doc);
    for (int row = 0; row < rows.count(); ++row) {
        drifts.clear();
        for (int v = 0; v < voiceLists; ++v) {
            const int slot = rows.sound(row, v);
            if (slot < 0)
                continue;
            std::optional<long>& drift = slotDrift[static_cast<std::size_t>(slot)];
            if (!drift)
                drift = voiceDrift(doc.slotList(slot), doc.tempo, step);
            drifts.push_back(*drift);
        }
        consider(drifts, row);
    }
    return worst;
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
    if (drift.frames == 0)
        return {};
    const std::string where = drift.row < 0 ? "de la pattern"
                                            : "de la ligne " + std::to_string(drift.row + 1) + " de la mélodie";
    return "Sur la console, les voix " + where + " se décalent de " + std::to_string(drift.frames) +
           (drift.frames == 1 ? " image" : " images") + " ; « Tempo précis » supprime ce décalage";
}

} // namespace sonorak
