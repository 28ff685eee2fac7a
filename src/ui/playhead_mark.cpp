#include "playhead_mark.h"

#include "line_list_view.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>

// A child of the view over its viewport, not of the viewport: scrolling moves the viewport's
// children with its content.
PlayheadMark::PlayheadMark(LineListView* view) : QWidget(view), m_view(view), m_viewport(view->viewport())
{
    setObjectName(view->objectName() + "Lecture");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(view->viewport()->geometry());
    view->viewport()->installEventFilter(this);
    // The user's own scrolling (the wheel, the bar dragged or clicked) stops the following. Other
    // changes of the value are not the user's: the lists scrolled together after another list's
    // playhead, or a range that shrank when a wide line left the view.
    QScrollBar* bar = view->verticalScrollBar();
    connect(bar, &QScrollBar::actionTriggered, this, &PlayheadMark::unfollow);
    connect(bar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    hide();
}

void PlayheadMark::setRow(int row)
{
    if (row == m_row)
        return;
    m_row = row;
    QAbstractItemModel* model = m_view->model();
    if (row < 0 || !model || row >= model->rowCount()) {
        hide();
        return;
    }
    if (m_following)
        m_view->scrollTo(model->index(row, 0), QAbstractItemView::EnsureVisible);
    show();
    raise();
    update();
}

void PlayheadMark::paintEvent(QPaintEvent*)
{
    QAbstractItemModel* model = m_view->model();
    if (m_row < 0 || !model || m_row >= model->rowCount())
        return;
    const QRect rect = m_view->visualRect(model->index(m_row, 0)).adjusted(0, 0, -1, -1);
    QPainter painter(this);
    QColor fill(0, 160, 0, 60);
    painter.fillRect(rect, fill);
    painter.setPen(QPen(QColor(0, 140, 0), 1));
    painter.drawRect(rect);
}

bool PlayheadMark::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport itself, not the view: its events still come while the view is being destroyed.
    if (watched == m_viewport && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        setGeometry(m_viewport->geometry());
    return QWidget::eventFilter(watched, event);
}
