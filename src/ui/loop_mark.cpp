#include "loop_mark.h"

#include "line_list_view.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>

// Like the playhead, a child of the view over its viewport, repainted as the list scrolls.
LoopMark::LoopMark(LineListView* view) : QWidget(view), m_view(view), m_viewport(view->viewport())
{
    setObjectName(view->objectName() + "Boucle");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(view->viewport()->geometry());
    view->viewport()->installEventFilter(this);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    hide();
}

void LoopMark::setRow(int row)
{
    m_row = row;
    setVisible(row >= 0);
    if (row >= 0)
        raise();
    update();
}

void LoopMark::paintEvent(QPaintEvent*)
{
    QAbstractItemModel* model = m_view->model();
    if (m_row < 0 || !model || m_row >= model->rowCount())
        return;
    const QRect rect = m_view->visualRect(model->index(m_row, 0));
    QPainter painter(this);
    const QColor blue(0, 90, 200);
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 2), blue);
    painter.setPen(blue);
    painter.drawText(rect.adjusted(0, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("↻"));
}

bool LoopMark::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_viewport && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        setGeometry(m_viewport->geometry());
    return QWidget::eventFilter(watched, event);
}
