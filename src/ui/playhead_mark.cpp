#include "playhead_mark.h"

#include "line_list_view.h"

#include <QPainter>
#include <QScrollBar>

PlayheadMark::PlayheadMark(LineListView* view) : ListOverlay(view, "Lecture")
{
    // The user's own scrolling (the wheel, the bar dragged or clicked) stops the following. Other
    // changes of the value are not the user's: the lists scrolled together after another list's
    // playhead, or a range that shrank when a wide line left the view.
    connect(view->verticalScrollBar(), &QScrollBar::actionTriggered, this, &PlayheadMark::unfollow);
}

void PlayheadMark::setRow(int row)
{
    if (row == m_row)
        return;
    m_row = row;
    QAbstractItemModel* model = view()->model();
    if (row < 0 || !model || row >= model->rowCount()) {
        hide();
        return;
    }
    if (m_following)
        view()->scrollTo(model->index(row, 0), QAbstractItemView::EnsureVisible);
    show();
    raise();
    update();
}

void PlayheadMark::paintEvent(QPaintEvent*)
{
    const QRect rect = rowRect(m_row).adjusted(0, 0, -1, -1);
    if (rect.isEmpty())
        return;
    QPainter painter(this);
    QColor fill(0, 160, 0, 60);
    painter.fillRect(rect, fill);
    painter.setPen(QPen(QColor(0, 140, 0), 1));
    painter.drawRect(rect);
}
