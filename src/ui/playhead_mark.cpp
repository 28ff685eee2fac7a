#include "playhead_mark.h"

#include "line_list_view.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

PlayheadMark::PlayheadMark(LineListView* view) : ListOverlay(view, "Lecture")
{
    // The user's own scrolling (the wheel, the bar dragged or clicked) stops the following. Other
    // changes of the value are not the user's: the lists scrolled together after another list's
    // playhead, or a range that shrank when a wide line left the view.
    connect(view->verticalScrollBar(), &QScrollBar::actionTriggered, this, &PlayheadMark::unfollow);
    if (QScrollArea* area = enclosingArea())
        for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
            connect(bar, &QScrollBar::actionTriggered, this, &PlayheadMark::unfollow);
}

QScrollArea* PlayheadMark::enclosingArea() const
{
    for (QWidget* widget = view()->parentWidget(); widget; widget = widget->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(widget))
            return area;
    return nullptr;
}

bool PlayheadMark::inSight(const QScrollArea& area) const
{
    const QRect rect = rowRect(m_row);
    const QWidget* viewport = view()->viewport();
    if (isHidden() || rect.isEmpty() || !viewport->rect().contains(rect))
        return false;
    const QWidget* sight = area.viewport();
    return sight->rect().contains(QRect(viewport->mapTo(sight, rect.topLeft()), rect.size()));
}

bool PlayheadMark::anotherInSight(const QScrollArea& area) const
{
    const auto marks = area.widget()->findChildren<PlayheadMark*>();
    return std::any_of(marks.begin(), marks.end(),
                       [&](const PlayheadMark* mark) { return mark != this && mark->inSight(area); });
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
    if (m_following) {
        const QModelIndex index = model->index(row, 0);
        view()->scrollTo(index, QAbstractItemView::EnsureVisible);
        // The row, in the list now scrolled to it, into the area's sight, a row's height around it;
        // unless another line heard is in sight already: the area cannot always show every slot
        // heard, and pulled to each voice's line as it changes it would jump between them.
        if (QScrollArea* area = enclosingArea(); area && area->widget() && !anotherInSight(*area)) {
            const QRect rect = view()->visualRect(index);
            const QPoint centre = view()->viewport()->mapTo(area->widget(), rect.center());
            area->ensureVisible(centre.x(), centre.y(), rect.width() / 2, rect.height());
        }
    }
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
