#pragma once
// The whole document: every line list of the window and the parameters the commands read.
#include "model/line_list.h"
#include "model/tempo.h"

#include <array>
#include <string>

namespace sonorak {

inline constexpr int kVoices = 3;
inline constexpr int kSlotsPerVoice = 5;
inline constexpr int kSlots = kVoices * kSlotsPerVoice;

// What the core needs to tell the user: a modal message with an OK button.
class Messenger {
public:
    virtual ~Messenger() = default;
    virtual void showMessage(const std::string& text) = 0;
};

struct Document {
    Document();

    std::array<LineList, kVoices> voices;       // ListVoix1..3, with check marks
    LineList clipboard;                         // ListClipboard
    std::array<LineList, kSlots> patterns;       // ListV1P1..ListV3P5, voice-major
    std::array<LineList, kVoices> melody;       // ListMelodieV1..3
    std::array<LineList, kVoices> flattened;    // ListVGMVOIX1..3

    int octave = 4;  // Octave radio group, 0..7
    int note = 1;    // Note radio group: 0 Blanche, 1 Noir, 2 Croche, 3 Double Croche
    int volume = 0;  // Volume radio group, 0..15
    int voix = 0;    // Voix radio group, 0..2; follows the active voice list
    Tempo tempo;     // SpinBPM and the PAL check box
};

// "V1P1" .. "V3P5" for slot 0 .. 14.
std::string SlotName(int slot);
// The voice (0..2) whose slots hold `slot`.
inline int SlotVoice(int slot) { return slot / kSlotsPerVoice; }

// The index of the first yellow voice list, or -1 when none is active.
int ActiveVoice(const Document& doc);
// The index of the first yellow melody list, or -1.
int ActiveMelody(const Document& doc);

// A list's tool tip: its line count in decimal.
std::string LineCountTip(const LineList& list);

} // namespace sonorak
