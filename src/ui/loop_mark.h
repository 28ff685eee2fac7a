#pragma once
// The melody row the tune loops back to, drawn over a melody list as a line along the top of the
// row with a loop sign at its right, without touching the list's selection or its scrolling.
#include "list_overlay.h"

class LoopMark : public ListOverlay {
    Q_OBJECT
public:
    explicit LoopMark(LineListView* view) : ListOverlay(view, "Boucle") {}

    // Marks `row` (-1: none; a row the list does not hold shows nothing).
    void setRow(int row);
    int row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_row = -1;
};
