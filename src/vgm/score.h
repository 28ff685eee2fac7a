#pragma once
// The steps a rendering plays, for the pattern and for the melody.
#include "editor/document.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sonorak {

// What a rendering plays, read from the lists in place: no line is copied. A track is the steps
// one list gives a voice; a segment is a run of steps in which each voice plays one track or
// nothing, and reads as "-" past the end of its track.
class Score {
public:
    struct Track {
        const std::vector<std::string>* lines;
        int list;                              // 0..2 the voice lists, 3.. the slots
        std::uint32_t steps = 0;               // steps the track plays
        std::vector<std::uint32_t> eventSteps; // the steps that sound a note line ...
        std::vector<std::uint32_t> eventLines; // ... and that line's index in `lines`
    };
    struct Segment {
        std::uint64_t steps = 0;
        std::array<int, kVoices> tracks{{-1, -1, -1}}; // index into tracks(), -1 for none
        int row = -1;                                  // the melody row, -1 for the pattern
    };

    // Three step lists, as "Jouer la Pattern" renders the voice lists: the first list sets the
    // number of steps.
    Score(const LineList& voice1, const LineList& voice2, const LineList& voice3);
    // The melody, row by row as the flattening expands it from the slots, without building
    // the flattened lists. Pads the melody lists to equal length, as the flattening does.
    explicit Score(Document& doc);

    const std::vector<Track>& tracks() const { return m_tracks; }
    const std::vector<Segment>& segments() const { return m_segments; }

private:
    int addTrack(const std::vector<std::string>& lines, int list, std::uint32_t steps, bool skipDashes);

    std::vector<Track> m_tracks;
    std::vector<Segment> m_segments;
};

} // namespace sonorak
