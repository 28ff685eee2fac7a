#include "tune_timeline.h"

#include "codegen/console_timing.h"
#include "editor/melody_rows.h"
#include "model/errors.h"
#include "model/note_line.h"
#include "model/tempo.h"
#include "vgm/vgm_format.h"

#include <algorithm>

namespace sonorak {

namespace {

// A rendering's bytes let go as they come.
struct Discard : ByteSink {
    void write(const std::uint8_t*, std::size_t) override {}
};

} // namespace

Timeline PatternTimeline(const Document& doc)
{
    Discard bytes;
    Timeline timeline;
    RenderPattern(doc, bytes, &timeline);
    return timeline;
}

Timeline MelodyTimeline(const Document& doc)
{
    Discard bytes;
    Timeline timeline;
    RenderMelody(doc, bytes, &timeline);
    return timeline;
}

namespace {

// Each change of line of one voice: the frame it is heard from, and the place heard.
using Changes = std::vector<std::pair<std::uint64_t, ListLine>>;

// The lines of list `list` as the console plays them from frame `start` without "Tempo précis":
// each note line for its own rounded frame count, its continuation lines sharing its frames, the
// first "-" (the end byte) where the notes end. Gives the frame the notes end at.
std::uint64_t consoleLines(LineRange lines, int list, const Tempo& tempo, std::uint64_t start,
                           Changes& changes)
{
    std::uint64_t frame = start;
    ConsoleNotes notes(lines, tempo);
    for (ConsoleNote note; notes.next(note);) {
        for (std::size_t j = 0; j < note.lines; ++j)
            changes.push_back({frame + j * static_cast<std::uint64_t>(note.frames) / note.lines,
                               {list, static_cast<std::int32_t>(note.line + j)}});
        frame += static_cast<std::uint64_t>(note.frames);
    }
    changes.push_back({frame, {list, notes.end() < lines.size() ? static_cast<std::int32_t>(notes.end()) : -1}});
    return frame;
}

// The steps of frames [from, to) in which the voices change as `changes` say, for melody row
// `row` (-1 for the voice lists): a step at `from` and at every change, each voice at its last
// change so far, or nothing before its first.
void appendSteps(const std::vector<Changes>& changes, std::uint64_t from, std::uint64_t to, std::int32_t row,
                 const Tempo& tempo, Timeline& timeline)
{
    std::vector<std::uint64_t> frames{from};
    for (const Changes& voice : changes)
        for (const auto& change : voice)
            if (change.first < to)
                frames.push_back(change.first);
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    const std::uint64_t frameSamples = VgmFrameSamples(tempo.pal);
    std::vector<std::size_t> next(changes.size(), 0);
    for (const std::uint64_t frame : frames) {
        TimelineStep step;
        step.sample = frame * frameSamples;
        step.row = row;
        for (std::size_t v = 0; v < changes.size(); ++v) {
            while (next[v] < changes[v].size() && changes[v][next[v]].first <= frame)
                ++next[v];
            if (next[v] > 0)
                step.voices[v] = changes[v][next[v] - 1].second;
        }
        timeline.steps.push_back(step);
    }
}

} // namespace

Timeline ConsolePatternTimeline(const Document& doc)
{
    if (doc.tempo.exact)
        return PatternTimeline(doc);
    const int voices = UsesNoise(doc) ? kVoiceLists : kVoices;
    std::vector<Changes> changes(static_cast<std::size_t>(voices));
    std::uint64_t last = 0;
    for (int v = 0; v < voices; ++v)
        last = std::max(last, consoleLines(doc.voiceList(v).lines(), v, doc.tempo, 0, changes[static_cast<std::size_t>(v)]));
    Timeline timeline;
    appendSteps(changes, 0, last + 1, -1, doc.tempo, timeline);
    timeline.samples = last * VgmFrameSamples(doc.tempo.pal);
    return timeline;
}

Timeline ConsoleMelodyTimeline(const Document& doc)
{
    if (doc.tempo.exact)
        return MelodyTimeline(doc);
    // The rows follow one another as the module's table times them; in a row each voice plays its
    // slot on its own times, cut where the next row starts.
    const long stepFrames = StepFrames(doc.tempo);
    const MelodyRows rows(doc);
    Timeline timeline;
    std::uint64_t start = 0;
    for (int row = 0; row < rows.count(); ++row) {
        const long length = rows.frames(row, stepFrames);
        if (length <= 0)
            continue; // left out of the table: never heard
        std::vector<Changes> changes(kVoiceLists);
        for (int v = 0; v < kVoiceLists; ++v)
            if (const int slot = rows.sound(row, v); slot >= 0)
                consoleLines(doc.slotList(slot).lines(), kVoiceLists + slot, doc.tempo, start, changes[static_cast<std::size_t>(v)]);
        appendSteps(changes, start, start + static_cast<std::uint64_t>(length), row, doc.tempo, timeline);
        start += static_cast<std::uint64_t>(length);
    }
    timeline.samples = start * VgmFrameSamples(doc.tempo.pal);
    return timeline;
}

Timeline TuneTimeline(const Document& doc, Tune tune, bool console)
{
    Discard bytes;
    Timeline timeline;
    RenderTune(doc, tune, console, bytes, &timeline);
    return timeline;
}

} // namespace sonorak
