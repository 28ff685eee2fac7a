/*
 * Keeps a transparent child widget over the list's viewport: an event filter copies the viewport's
 * geometry and the scroll bar's signal asks for a repaint, so a subclass only has to ask rowRect
 * where its row stands while painting.
 */
#include "list_overlay.h"

#include "line_list_view.h"

#include <QEvent>
#include <QScrollBar>

ListOverlay::ListOverlay(LineListView* view, const QString& suffix)
    : QWidget(view), m_view(view), m_viewport(view->viewport())
{
    setObjectName(view->objectName() + suffix);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(m_viewport->geometry());
    m_viewport->installEventFilter(this);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    hide();
}

QRect ListOverlay::rowRect(int row) const
{
    QAbstractItemModel* model = m_view->model();
    if (row < 0 || !model || row >= model->rowCount())
        return {};
    // Viewport coordinates serve as overlay coordinates, since both widgets keep the same
    // geometry.
    return m_view->visualRect(model->index(row, 0));
}

bool ListOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport itself, not the view: its events still come while the view is being destroyed.
    if (watched == m_viewport && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        setGeometry(m_viewport->geometry());
    return QWidget::eventFilter(watched, event);
}
