#pragma once
// The timeline of a rendering as the console plays it, recorded from the notes the BIOS model
// loads: each note line is heard from the frame its first note data is loaded for (the frame
// after the one that loads it, whose chip writes are already sent), its continuation lines share
// its frames, and the end byte's line is heard from where the list ends.
#include "codegen/console_timing.h"
#include "editor/document.h"
#include "model/line_texts.h"
#include "model/text_lines.h"
#include "os7/os7_sound.h"
#include "vgm/timeline.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace sonorak::os7 {

class ConsoleTimeline : public NoteListener {
public:
    // What a song of the module plays: the voice it sounds in, its list as the timeline names it
    // (0..3 the voice lists, 4.. the slots), and the list's lines.
    struct Song {
        int voice = -1; // -1: a song of no list, as "vide"
        int list = -1;
        LineRange lines;
    };
    // The voice lists: the songs of the module by number (from 1), at `tempo`.
    ConsoleTimeline(std::vector<Song> songs, const Tempo& tempo);
    // A melody: its songs, and the melody rows of the module's table in its order.
    ConsoleTimeline(std::vector<Song> songs, const Tempo& tempo, std::vector<int> rows);

    // What is loaded from now on is heard from `frame`.
    void hearFrom(std::uint64_t frame) { m_frame = frame; }
    // The timeline of `frames` frames, the changes recorded so far before frame `to` making the
    // steps of the last row.
    Timeline finish(std::uint64_t to, std::uint64_t frames);

    void started(std::uint16_t area, int song) override;
    void loaded(std::uint16_t area) override;
    // A row starts where what is loaded now is heard: the changes recorded so far make the steps
    // of the row before it; a voice the row does not start again plays on in it. Past the
    // table's last row (a melody that loops starts again) nothing more is recorded.
    void rowBegun() override;

private:
    // Each change of line of one voice: the frame it is heard from, and the place heard.
    using Changes = std::vector<std::pair<std::uint64_t, ListLine>>;
    struct Area {
        std::uint16_t address = 0;
        const Song* song = nullptr;
        std::optional<ConsoleNotes> notes; // the song's notes not loaded yet
        std::size_t dataLeft = 0;          // the note data still to load for the note heard
        bool ended = false;
    };
    Area& area(std::uint16_t address);
    void appendSteps(std::uint64_t to);
    void cut(Changes& changes) const;
    std::size_t noteData(std::string_view line, int voice);

    std::vector<Song> m_songs;
    const Tempo& m_tempo;
    std::vector<Area> m_areas;
    std::array<Changes, kVoiceLists> m_changes;
    std::uint64_t m_frame = 0;
    std::uint64_t m_rowStart = 0;
    std::vector<int> m_rows;
    std::size_t m_rowsBegun = 0;
    int m_row = -1; // the melody row recorded, -1 for the voice lists
    bool m_melody = false;
    bool m_done = false;
    Timeline m_timeline;
    TextLines m_data; // one note's sound data, to count its parts
};

} // namespace sonorak::os7
