#pragma once
// The line being heard, drawn over a list view as a frame around its row, without touching the
// list's selection or the document. The view follows the mark unless the user scrolls it away,
// and so does the scroll area the view stands in (the composer's slot groups).
#include "list_overlay.h"

class QScrollArea;

class PlayheadMark : public ListOverlay {
    Q_OBJECT
public:
    explicit PlayheadMark(LineListView* view);

    // Marks `row` (-1: none) and brings it into sight while the view follows.
    void setRow(int row);
    int row() const { return m_row; }
    // The view follows the mark again (a new tune starts).
    void follow() { m_following = true; }
    // The user took the view elsewhere: it stays there until the next tune.
    void unfollow() { m_following = false; }
    bool following() const { return m_following; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The scroll area around the view, if any.
    QScrollArea* enclosingArea() const;
    // The row marked shows whole in its list and in the sight of `area`.
    bool inSight(const QScrollArea& area) const;
    // Another mark in `area` shows its row there.
    bool anotherInSight(const QScrollArea& area) const;

    int m_row = -1;
    bool m_following = true;
};
