#pragma once
// The whole document: every line list of the window and the parameters the commands read.
#include "model/line_list.h"
#include "model/tempo.h"

#include <array>
#include <string>

namespace sonorak {

inline constexpr int kVoices = 3; // the tone voices
inline constexpr int kSlotsPerVoice = 5;
inline constexpr int kSlots = kVoices * kSlotsPerVoice; // the tone voices' slots
// The noise channel's voice comes after the tone voices, with its list, slots and melody list:
// voice 3, slots 15 to 19 ("BP1" .. "BP5").
inline constexpr int kNoiseVoice = kVoices;
inline constexpr int kVoiceLists = kVoices + 1;
inline constexpr int kAllSlots = kVoiceLists * kSlotsPerVoice;

// What the core needs to tell the user: a modal message with an OK button.
class Messenger {
public:
    virtual ~Messenger() = default;
    virtual void showMessage(const std::string& text) = 0;
};

// Where the tune goes after its last row: back to its first row (a song without a mark), back
// to the row the composer marked, after an intro that plays once, or nowhere: it ends.
struct MelodyEnding {
    enum class Kind { Restart, Loop, Stop };
    Kind kind = Kind::Restart;
    int row = 0; // the row a Loop goes back to, counted from 0

    static MelodyEnding loopAt(int row) { return {Kind::Loop, row}; }
    static MelodyEnding stop() { return {Kind::Stop, 0}; }
    bool operator==(const MelodyEnding& other) const
    {
        return kind == other.kind && (kind != Kind::Loop || row == other.row);
    }
    bool operator!=(const MelodyEnding& other) const { return !(*this == other); }
};

struct Document {
    Document();

    // Voice list `voice` (0..2, kNoiseVoice for the noise).
    LineList& voiceList(int voice) { return voice == kNoiseVoice ? noise : voices[voice]; }
    const LineList& voiceList(int voice) const { return voice == kNoiseVoice ? noise : voices[voice]; }
    // Pattern slot `slot` (0..14, 15..19 for the noise's).
    LineList& slotList(int slot) { return slot >= kSlots ? noisePatterns[slot - kSlots] : patterns[slot]; }
    const LineList& slotList(int slot) const { return slot >= kSlots ? noisePatterns[slot - kSlots] : patterns[slot]; }
    // The melody list of voice `voice` (0..2, kNoiseVoice for the noise).
    LineList& melodyList(int voice) { return voice == kNoiseVoice ? noiseMelody : melody[voice]; }
    const LineList& melodyList(int voice) const { return voice == kNoiseVoice ? noiseMelody : melody[voice]; }
    // The flattened step list of voice `voice` (0..2).
    LineList& flattenedList(int voice) { return flattened[voice]; }
    const LineList& flattenedList(int voice) const { return flattened[voice]; }

    std::array<LineList, kVoices> voices;       // ListVoix1..3, with check marks
    LineList clipboard;                         // ListClipboard
    std::array<LineList, kSlots> patterns;       // ListV1P1..ListV3P5, voice-major
    std::array<LineList, kVoices> melody;       // ListMelodieV1..3
    std::array<LineList, kVoices> flattened;    // ListVGMVOIX1..3
    LineList noise;                             // ListBruit, with check marks
    std::array<LineList, kSlotsPerVoice> noisePatterns; // ListBP1..ListBP5
    LineList noiseMelody;                       // ListMelodieBruit

    int octave = 4;  // Octave radio group, 0..7
    int note = 1;    // Note radio group: 0 Blanche, 1 Noir, 2 Croche, 3 Double Croche
    int volume = 0;  // Volume radio group, 0..15
    int voix = 0;    // Voix radio group, 0..2, 3 "Bruit"; follows the active voice list
    int instrument = 0; // the instrument of the notes entered: an index of kInstruments
    bool overwrite = false; // a note entered is written over the lines it covers, not inserted
    Tempo tempo;     // SpinBPM and the PAL check box
    MelodyEnding ending; // saved with the song, after its lists; undo takes it back

    // The song's file as the system names it, empty before a first save or load. Undo takes it
    // back with the lines of the command that changed it.
    std::string fileName;
};

// "V1P1" .. "V3P5" for slot 0 .. 14, "BP1" .. "BP5" for the noise's 15 .. 19.
std::string SlotName(int slot);
// The voice (0..2) whose slots hold `slot`.
inline int SlotVoice(int slot) { return slot / kSlotsPerVoice; }
// Slot `pattern` (1..5) of voice `voice` (0..2).
inline int SlotOf(int voice, int pattern) { return voice * kSlotsPerVoice + pattern - 1; }

// The slot (0..14) that melody line `name` of voice `voice` (0..2) names, or -1: the name of one
// of that voice's five slots, compared exactly.
int MelodySlot(std::string_view name, int voice);

// Pads the shorter of `lists` with "-" rows to the length of the longest; returns that length.
int EqualiseLists(std::array<LineList, kVoices>& lists);
// The same for the melody: the three tone lists, and the noise's when it has rows.
int EqualiseMelody(Document& doc);


// Whether the song has anything on the noise channel: a line in its voice list beside "-", a
// slot with lines, a melody row. A song without is written and rendered as one without noise.
bool UsesNoise(const Document& doc);

// The active voice list, the one with the yellow background: its index, or -1 when none is.
// A press on a voice list makes it the only yellow one.
int ActiveVoice(const Document& doc);
// The active voice list itself, or nullptr.
LineList* ActiveVoiceList(Document& doc);
const LineList* ActiveVoiceList(const Document& doc);
// The index of the yellow melody list, or -1.
int ActiveMelody(const Document& doc);

} // namespace sonorak
