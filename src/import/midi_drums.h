#pragma once
// The percussion of a MIDI file (channel 10 of General MIDI) on the noise's voice, as drum pads.
#include "midi_notes.h"
#include "voice_parts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sonorak {

struct DrumReport;

// The drum pad (entry code 1 to 12 of the noise's voice) of a General MIDI percussion key;
// 0 for a key without a pad of its own.
int DrumPadOf(int key);

// The percussion hits `hits` (on the grid, by start line; their ids index `all.notes`) as drum
// pads on the noise's voice, one hit a line (the more telling one where hits meet: the kick, the
// snare, the cymbals, the toms, then the hats), each pad lasting up to the next hit, the rest of
// the way a rest; rests up to `end`. `volume` 0..15 for every hit, -1 from the notes' own.
std::vector<std::string> WriteDrums(std::vector<GridNote> hits, const MidiNotes& all, int volume, std::int64_t end,
                                    DrumReport& report);

} // namespace sonorak
