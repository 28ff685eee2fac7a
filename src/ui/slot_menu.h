#pragma once
// The slot lists' context menu: "Copie vers la Pattern", one item a slot of the same kind as the
// one it is opened on (a tone voice's or the noise's), without that slot itself. Layout only:
// the window connects the items.
#include "editor/document.h"

#include <array>

class QAction;
class QMenu;
class QPoint;
class QWidget;

struct SlotMenu {
    // Builds the menu as a child of `parent`.
    void build(QWidget* parent);
    // Opens the menu at `globalPos` for the list of slot `slot`, whose own item it hides.
    void popup(int slot, const QPoint& globalPos);

    QMenu* SlotMenu1 = nullptr;
    std::array<QAction*, sonorak::kAllSlots> CopieVers{}; // CopieVersV1P1 .. CopieVersV3P5, CopieVersBP1 .. BP5
    int source = -1; // the slot the menu was last opened for
};
