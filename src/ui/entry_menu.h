#pragma once
// The menu "Saisie": everything a tune needs from the keyboard besides the piano keys (octave,
// note length, rest, separator, the overwrite mode), and the edits of the marked notes (transpose,
// volume). Layout only: the window connects the actions.
#include <array>

class QAction;
class QButtonGroup;
class QLabel;
class QMainWindow;
class QMenu;

struct EntryMenu {
    // Builds the menu into `window`'s menu bar, in front of `before` (or last when null); the
    // note lengths and volumes bear the texts of the `note` and `volume` groups' items.
    void build(QMainWindow* window, QAction* before, const QButtonGroup* note, const QButtonGroup* volume);

    QMenu* Saisie1 = nullptr;
    QAction* OctaveDown1 = nullptr;  // "Octave inférieure"
    QAction* OctaveUp1 = nullptr;    // "Octave supérieure"
    std::array<QAction*, 4> Lengths{}; // the Note group's items: Blanche .. Double Croche
    QAction* Rest1 = nullptr;        // "Soupir / Silence"
    QAction* Separator1 = nullptr;   // "Separation Note"
    // "Mode remplacement", checkable: a note entered is written over the lines it covers.
    QAction* Remplacement1 = nullptr;
    QLabel* ModeSaisie = nullptr;    // the mode in the status bar: "Insertion" or "Remplacement"
    // The marked notes of the active voice list, by semitones: -12, -1, +1, +12.
    std::array<QAction*, 4> Transpose{};
    static constexpr std::array<int, 4> kTransposeSteps{-12, -1, 1, 12};
    QMenu* MarkedVolume1 = nullptr;  // "Volume des notes cochées", one item a volume
    std::array<QAction*, 16> Volumes{};
};
