#include "console_timeline.h"

#include "codegen/sound_data.h"
#include "vgm/vgm_format.h"

#include <algorithm>

namespace sonorak::os7 {

ConsoleTimeline::ConsoleTimeline(std::vector<Song> songs, const Tempo& tempo) : m_songs(std::move(songs)), m_tempo(tempo)
{
}

ConsoleTimeline::ConsoleTimeline(std::vector<Song> songs, const Tempo& tempo, std::vector<int> rows)
    : m_songs(std::move(songs)), m_tempo(tempo), m_rows(std::move(rows)), m_melody(true)
{
}

ConsoleTimeline::Area& ConsoleTimeline::area(std::uint16_t address)
{
    for (Area& known : m_areas)
        if (known.address == address)
            return known;
    m_areas.push_back({address, nullptr, std::nullopt, 0, true});
    return m_areas.back();
}

void ConsoleTimeline::started(std::uint16_t address, int song)
{
    Area& played = area(address);
    played.song = song >= 1 && static_cast<std::size_t>(song) <= m_songs.size() ? &m_songs[static_cast<std::size_t>(song - 1)] : nullptr;
    played.ended = !played.song || played.song->voice < 0;
    played.dataLeft = 0;
    if (played.ended)
        return;
    played.notes.emplace(played.song->lines, m_tempo);
    cut(m_changes[static_cast<std::size_t>(played.song->voice)]); // a song started again cuts what its voice had
}

// What a voice was still to play from here on is not heard: a note or the end takes over. A
// voice's changes are kept in the order they are heard.
void ConsoleTimeline::cut(Changes& changes) const
{
    while (!changes.empty() && changes.back().first >= m_frame)
        changes.pop_back();
}

// The parts the sound data gives a note line: a long note, a glide and the period it holds, a
// decay and its silence are each loaded as a note of their own.
std::size_t ConsoleTimeline::noteData(std::string_view line, int voice)
{
    m_data.clear();
    LineToSoundData(line, voice + 1, m_tempo, m_data);
    return m_data.size();
}

void ConsoleTimeline::loaded(std::uint16_t address)
{
    Area& played = area(address);
    if (played.ended || m_done)
        return;
    if (played.dataLeft > 0) {
        --played.dataLeft;
        return;
    }
    const Song& song = *played.song;
    Changes& changes = m_changes[static_cast<std::size_t>(song.voice)];
    cut(changes);
    ConsoleNote note;
    if (!played.notes->next(note)) {
        // The end byte: its line is heard from here, or nothing after a list without one.
        const std::size_t end = played.notes->end();
        changes.push_back({m_frame, {song.list, end < song.lines.size() ? static_cast<std::int32_t>(end) : -1}});
        played.ended = true;
        return;
    }
    played.dataLeft = noteData(song.lines[note.line], song.voice) - 1;
    for (std::size_t j = 0; j < note.lines; ++j)
        changes.push_back({m_frame + j * static_cast<std::uint64_t>(note.frames) / note.lines,
                           {song.list, static_cast<std::int32_t>(note.line + j)}});
}

// The steps of frames [m_rowStart, to) in which the voices change as recorded: a step at the
// row's start and at every change, each voice at its last change so far, or nothing before its
// first.
void ConsoleTimeline::appendSteps(std::uint64_t to)
{
    std::vector<std::uint64_t> frames{m_rowStart};
    for (const Changes& voice : m_changes)
        for (const auto& change : voice)
            if (change.first < to)
                frames.push_back(change.first);
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    const std::uint64_t frameSamples = VgmFrameSamples(m_tempo.pal);
    std::array<std::size_t, kVoiceLists> next{};
    for (const std::uint64_t frame : frames) {
        TimelineStep step;
        step.sample = frame * frameSamples;
        step.row = m_row;
        for (std::size_t v = 0; v < kVoiceLists; ++v) {
            const Changes& changes = m_changes[v];
            while (next[v] < changes.size() && changes[next[v]].first <= frame)
                ++next[v];
            if (next[v] > 0)
                step.voices[v] = changes[next[v] - 1].second;
        }
        m_timeline.steps.push_back(step);
    }
}

void ConsoleTimeline::rowBegun()
{
    if (m_done)
        return;
    if (m_rowsBegun > 0 && m_frame > m_rowStart) // a row of no frame is never heard
        appendSteps(m_frame);
    // A voice the row does not start again plays on what it had: from the line it is at.
    std::array<Changes, kVoiceLists> carried;
    for (const Area& played : m_areas) {
        if (played.ended)
            continue;
        const auto voice = static_cast<std::size_t>(played.song->voice);
        const Changes& changes = m_changes[voice];
        const auto later = std::find_if(changes.begin(), changes.end(), [&](const auto& change) { return change.first >= m_frame; });
        if (later != changes.begin())
            carried[voice].push_back({m_frame, std::prev(later)->second});
        carried[voice].insert(carried[voice].end(), later, changes.end());
    }
    m_changes = std::move(carried);
    if (m_rowsBegun == m_rows.size()) {
        m_done = true;
        return;
    }
    m_rowStart = m_frame;
    m_row = m_rows[m_rowsBegun++];
}

Timeline ConsoleTimeline::finish(std::uint64_t to, std::uint64_t frames)
{
    if (!m_done && (!m_melody || (m_rowsBegun > 0 && to > m_rowStart)))
        appendSteps(to);
    m_timeline.samples = frames * VgmFrameSamples(m_tempo.pal);
    return std::move(m_timeline);
}

} // namespace sonorak::os7
