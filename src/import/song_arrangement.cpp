#include "song_arrangement.h"

#include "codegen/module.h"
#include "codegen/module_size.h"
#include "model/errors.h"
#include "model/note_line.h"
#include "model/tone_table.h"

#include <algorithm>
#include <functional>
#include <set>
#include <type_traits>

namespace sonorak {
namespace {

// Note line `note` written again for `lines` lines, each line handed to `emit`: the same pitch,
// octave and volume in the longest lengths first, each with its continuation lines. The
// separator is one line alone.
template <class Emit>
void emitNote(const std::string& note, std::int64_t lines, const Emit& emit)
{
    if (note == kSeparatorLine) {
        emit(note);
        for (std::int64_t line = 1; line < lines; ++line)
            emit(std::string(kContinuationLine));
        return;
    }
    // The lengths of the Note radio group, longest first, as the import writes them.
    EmitLength(
        lines,
        [&](int duration, std::int64_t) {
            std::string line = note;
            line.replace(3, 2, kDurations[duration].code);
            return line;
        },
        emit);
}

// A voice as the arrangement reads it, in place: its lines but the closing "-", then, for a voice
// that ends before the tune, the rests that take it to the end.
class Body {
public:
    Body() = default;
    explicit Body(const std::vector<std::string>& lines)
        : m_lines(&lines), m_size(lines.size() - (!lines.empty() && IsEmptyLine(lines.back())))
    {
    }
    // Rests to line `tuneLines`, when the voice plays and ends before.
    void restTo(std::int64_t tuneLines)
    {
        if (m_size > 0 && static_cast<std::int64_t>(m_size) < tuneLines)
            emitNote("O4:DC:##  -F", tuneLines - static_cast<std::int64_t>(m_size),
                     [&](std::string line) { m_rest.push_back(std::move(line)); });
    }
    std::size_t size() const { return m_size + m_rest.size(); }
    bool empty() const { return size() == 0; }
    const std::string& operator[](std::size_t i) const { return i < m_size ? (*m_lines)[i] : m_rest[i - m_size]; }

private:
    const std::vector<std::string>* m_lines = nullptr;
    std::size_t m_size = 0;
    std::vector<std::string> m_rest;
};

using Bodies = std::array<Body, kVoiceLists>;

// Lines `first` .. `end` of a voice, a note crossing either end written again on this side,
// each handed to `emit` (a std::string, or the voice's own line) as it comes.
template <class Emit>
void emitSection(const Body& voice, std::int64_t first, std::int64_t end, const Emit& emit)
{
    std::int64_t at = first;
    if (IsContinuationLine(voice[static_cast<std::size_t>(at)])) {
        std::int64_t owner = at;
        while (owner > 0 && IsContinuationLine(voice[static_cast<std::size_t>(owner)]))
            --owner;
        std::int64_t run = 0;
        while (at + run < end && IsContinuationLine(voice[static_cast<std::size_t>(at + run)]))
            ++run;
        emitNote(voice[static_cast<std::size_t>(owner)], run, emit);
        at += run;
    }
    while (at < end) {
        std::int64_t next = at + 1;
        while (next < static_cast<std::int64_t>(voice.size()) && IsContinuationLine(voice[static_cast<std::size_t>(next)]))
            ++next;
        if (next <= end) {
            for (std::int64_t line = at; line < next; ++line)
                emit(voice[static_cast<std::size_t>(line)]);
        } else {
            emitNote(voice[static_cast<std::size_t>(at)], end - at, emit);
        }
        at = std::min(next, end);
    }
}

std::vector<std::string> sectionOf(const Body& voice, std::int64_t first, std::int64_t end)
{
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(end - first) + 1);
    emitSection(voice, first, end, [&](const std::string& line) { out.push_back(line); });
    return out;
}

bool isSilentLine(const std::string& line)
{
    return IsSilentNoteName(ParseNoteName(line));
}

// A section of a voice kept as its place in the voice: its lines are written out only for the
// plan chosen, or to tell two sections of one hash apart, so the plans tried hold no lines.
struct Section {
    std::int64_t first = 0;
    std::int64_t end = 0;
    std::size_t hash = 0;
    std::size_t noteLines = 0; // lines that are not continuation lines
    bool silent = true;     // only rests and separators
    bool endsSilent = true; // its last note line is a rest or a separator
};

Section makeSection(const Body& voice, std::int64_t first, std::int64_t end)
{
    Section s;
    s.first = first;
    s.end = end;
    emitSection(voice, first, end, [&](const std::string& line) {
        s.hash = s.hash * 1099511628211u ^ std::hash<std::string>()(line);
        if (!IsContinuationLine(line)) {
            ++s.noteLines;
            s.endsSilent = isSilentLine(line);
            s.silent = s.silent && s.endsSilent;
        }
    });
    return s;
}

bool sameSection(const Body& voice, const Section& a, const Section& b)
{
    if (a.hash != b.hash || a.noteLines != b.noteLines || a.end - a.first != b.end - b.first)
        return false;
    // The lines of one written out, those of the other compared with them as they come.
    const std::vector<std::string> lines = sectionOf(voice, a.first, a.end);
    std::size_t at = 0;
    bool same = true;
    emitSection(voice, b.first, b.end, [&](const std::string& line) {
        same = same && at < lines.size() && lines[at] == line;
        ++at;
    });
    return same && at == lines.size();
}

std::size_t noteBytes(const Section& section)
{
    return 1 + 4 * section.noteLines; // the end byte, and four bytes a note
}

constexpr int kNewSlot = 1000;

// One way of cutting the tune: each voice's row slots (-1 for "-") and its distinct sections.
struct Plan {
    std::int64_t sectionLines = 0;
    std::array<std::vector<int>, kVoiceLists> rowSlot;
    std::array<std::vector<Section>, kVoiceLists> distinct;
    int rows = 0;
    std::int64_t stopLine = -1;
    std::size_t bytes = 0;
};

// Cuts the tune in sections of `length` lines; false when a voice needs more slots than it has,
// unless `stopWhenFull`, where the plan ends at the row that would need one more.
bool makePlan(const Bodies& bodies, std::int64_t tuneLines, std::int64_t length, bool stopWhenFull, Plan& plan)
{
    plan = Plan{};
    plan.sectionLines = length;
    std::array<bool, kVoiceLists> lastSilent{true, true, true, true};
    for (std::int64_t first = 0; first < tuneLines; first += length) {
        const std::int64_t end = std::min(first + length, tuneLines);
        std::array<Section, kVoiceLists> sections;
        std::array<bool, kVoiceLists> rests{};
        bool anyPlays = false;
        int firstWithNotes = -1;
        for (int v = 0; v < kVoiceLists; ++v) {
            const auto vi = static_cast<std::size_t>(v);
            const auto& body = bodies[vi];
            rests[vi] = true;
            if (static_cast<std::int64_t>(body.size()) < end)
                continue; // a voice without notes
            if (firstWithNotes < 0)
                firstWithNotes = v;
            sections[vi] = makeSection(body, first, end);
            // A silent section after silence is no row of its own: the voice rests in it. After
            // a note it takes a slot, so the note heard when the melody is played ends there.
            rests[vi] = sections[vi].silent && lastSilent[vi];
            anyPlays = anyPlays || !rests[vi];
        }
        // A row where no voice plays is left out of the module: one voice plays the silence.
        if (!anyPlays && firstWithNotes >= 0)
            rests[static_cast<std::size_t>(firstWithNotes)] = false;
        std::array<int, kVoiceLists> slot{};
        bool full = false;
        for (int v = 0; v < kVoiceLists; ++v) {
            const auto vi = static_cast<std::size_t>(v);
            slot[vi] = -1;
            if (rests[vi])
                continue;
            const Section& s = sections[vi];
            const auto& known = plan.distinct[vi];
            const auto same = std::find_if(known.begin(), known.end(),
                                           [&](const Section& k) { return sameSection(bodies[vi], k, s); });
            if (same != known.end())
                slot[vi] = static_cast<int>(same - known.begin());
            else if (static_cast<int>(known.size()) < kRowSlots[vi])
                slot[vi] = kNewSlot;
            else
                full = true;
        }
        if (full) {
            if (!stopWhenFull)
                return false;
            plan.stopLine = first;
            break;
        }
        std::size_t present = 0;
        for (int v = 0; v < kVoiceLists; ++v) {
            const auto vi = static_cast<std::size_t>(v);
            int& s = slot[vi];
            if (s == kNewSlot) {
                plan.bytes += noteBytes(sections[vi]);
                plan.distinct[vi].push_back(std::move(sections[vi]));
                s = static_cast<int>(plan.distinct[vi].size()) - 1;
            }
            if (s >= 0) {
                ++present;
                lastSilent[vi] = plan.distinct[vi][static_cast<std::size_t>(s)].endsSilent;
            }
            plan.rowSlot[vi].push_back(s);
        }
        // A row of the noise alone opens with the silent sound: one byte more.
        const bool noiseAlone = present == 1 && slot[kNoiseVoice] >= 0;
        plan.bytes += present > 0 ? 2 + present + noiseAlone : 0;
        ++plan.rows;
    }
    return true;
}

} // namespace

std::int64_t LongestRowLines(const Tempo& tempo)
{
    constexpr std::int64_t kLongest = kLongestMelodyRowFrames;
    std::int64_t lines = kLongest * tempo.bpm / (FrameRate(tempo) * 15);
    while (LineStartFrame(static_cast<std::uint64_t>(lines + 1), tempo) <= kLongest)
        ++lines;
    while (lines > 0 && LineStartFrame(static_cast<std::uint64_t>(lines), tempo) > kLongest)
        --lines;
    return lines;
}

Arrangement ArrangeSong(const TuneVoices& voices, const Tempo& tempo, std::int64_t barLines,
                        ArrangementReport& report, std::int64_t rowStart)
{
    Bodies bodies;
    std::int64_t tuneLines = 0;
    for (int v = 0; v < kVoiceLists; ++v) {
        auto& body = bodies[static_cast<std::size_t>(v)];
        body = Body(voices[static_cast<std::size_t>(v)]);
        tuneLines = std::max(tuneLines, static_cast<std::int64_t>(body.size()));
    }
    // A voice that ends before the others (the tone voices before the drums) rests to the end,
    // so that every section holds all of each voice that plays.
    for (auto& body : bodies)
        body.restTo(tuneLines);
    report = ArrangementReport{};
    report.tuneLines = tuneLines;
    Arrangement out;
    for (int v = 0; v < kVoiceLists; ++v)
        out.voices[static_cast<std::size_t>(v)] = {std::string(kEmptyLine)};
    if (tuneLines == 0)
        return out;

    const std::int64_t longest = LongestRowLines(tempo);
    const std::int64_t bar = std::max<std::int64_t>(1, std::min(barLines, longest));
    const std::int64_t bars = (tuneLines + bar - 1) / bar;
    std::set<std::int64_t> lengths;
    const auto consider = [&](std::int64_t length) {
        if (length >= 1 && length <= longest)
            lengths.insert(std::min(length, tuneLines));
    };
    // Whole bars: 1, 2, 3, 4, 6, 8, 12 ... and the tune in one to five parts.
    for (std::int64_t k = 1; k <= 1024; k *= 2) {
        consider(k * bar);
        if (k >= 2)
            consider(k / 2 * 3 * bar);
    }
    for (std::int64_t parts = 1; parts <= 5; ++parts)
        consider((bars + parts - 1) / parts * bar);
    // A row that must start at `rowStart` (where a loop goes back to): the lengths that divide it.
    if (rowStart > 0 && rowStart < tuneLines) {
        for (std::int64_t parts = 1; parts <= 16; ++parts)
            if (rowStart % parts == 0)
                consider(rowStart / parts);
    }

    Plan best;
    bool found = false;
    const bool rowStarts = rowStart > 0 && rowStart < tuneLines;
    for (const bool dividing : {true, false}) {
        if (found || (dividing && !rowStarts))
            continue;
        for (const std::int64_t length : lengths) {
            if (dividing && rowStart % length != 0)
                continue;
            Plan plan;
            if (makePlan(bodies, tuneLines, length, false, plan) && (!found || plan.bytes < best.bytes)) {
                best = std::move(plan);
                found = true;
            }
        }
    }
    if (!found) // the longest rows, as many as the slots can play
        makePlan(bodies, tuneLines, std::max<std::int64_t>(1, longest / bar) * bar, true, best);

    for (int v = 0; v < kVoiceLists; ++v) {
        const auto vi = static_cast<std::size_t>(v);
        for (std::size_t d = 0; d < best.distinct[vi].size(); ++d) {
            auto& slot = out.patterns[static_cast<std::size_t>(SlotOf(v, static_cast<int>(d) + 1))];
            const Section& section = best.distinct[vi][d];
            slot = sectionOf(bodies[vi], section.first, section.end);
            slot.emplace_back(kEmptyLine);
        }
        // A noise without notes has no melody list, so the song stays one without noise.
        if (v != kNoiseVoice || !bodies[vi].empty())
            for (const int s : best.rowSlot[vi])
                out.melody[vi].push_back(s < 0 ? std::string(kEmptyLine) : SlotName(SlotOf(v, s + 1)));
        report.slotsUsed[vi] = static_cast<int>(best.distinct[vi].size());
    }
    report.sectionLines = best.sectionLines;
    report.rows = best.rows;
    report.stopLine = best.stopLine;
    {
        // The module is made of the slots and the melody: the voice lists stay out of its count.
        Document arranged;
        for (int v = 0; v < kVoiceLists; ++v)
            arranged.melodyList(v).assign(out.melody[static_cast<std::size_t>(v)]);
        for (int s = 0; s < kAllSlots; ++s)
            arranged.slotList(s).assign(out.patterns[static_cast<std::size_t>(s)]);
        arranged.tempo = tempo;
        report.moduleBytes = ModuleBytes(arranged);
    }
    // The voice list shows the first section of the voice (written once the count has let go of
    // its document, so no more of the song is held at once).
    for (int v = 0; v < kVoiceLists; ++v) {
        const auto vi = static_cast<std::size_t>(v);
        if (!bodies[vi].empty()) {
            out.voices[vi] = sectionOf(bodies[vi], 0, std::min(best.sectionLines, tuneLines));
            out.voices[vi].emplace_back(kEmptyLine);
        }
    }
    return out;
}

namespace {

// The lists of `arrangement` into the document, each let go of once in place when the
// arrangement is not const.
template <class Arranged>
void putArrangement(Document& doc, Arranged& arrangement, const Tempo& tempo)
{
    const auto put = [](LineList& list, auto& lines) {
        list.assign(lines);
        if constexpr (!std::is_const_v<Arranged>)
            std::vector<std::string>().swap(lines);
    };
    for (int v = 0; v < kVoiceLists; ++v) {
        put(doc.voiceList(v), arrangement.voices[static_cast<std::size_t>(v)]);
        put(doc.melodyList(v), arrangement.melody[static_cast<std::size_t>(v)]);
    }
    for (int s = 0; s < kAllSlots; ++s)
        put(doc.slotList(s), arrangement.patterns[static_cast<std::size_t>(s)]);
    doc.tempo = tempo;
}

} // namespace

void ApplyArrangement(Document& doc, const Arrangement& arrangement, const Tempo& tempo)
{
    putArrangement(doc, arrangement, tempo);
}

void ApplyArrangement(Document& doc, Arrangement&& arrangement, const Tempo& tempo)
{
    putArrangement(doc, arrangement, tempo);
}

} // namespace sonorak
