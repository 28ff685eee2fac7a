#include "status_bar.h"

#include <QMenu>
#include <QPainter>
#include <QStatusTipEvent>
#include <QSizeGrip>
#include <QStyleOption>

#include <algorithm>

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent)
{
    connect(this, &QStatusBar::messageChanged, this, &StatusBar::updateToolTip);
    connect(this, &QStatusBar::messageChanged, this, [this](const QString& text) {
        if (m_showingTip)
            return;
        m_message = text; // the window's, over any tip: the one to come back to
        m_tipShown = false;
    });
}

void StatusBar::showTip(const QString& tip)
{
    if (tip.isEmpty() && !m_tipShown)
        return;
    m_showingTip = true;
    showMessage(tip.isEmpty() ? m_message : tip);
    m_showingTip = false;
    m_tipShown = !tip.isEmpty();
}

void StatusBar::showTipsOf(QMenu* menu)
{
    menu->installEventFilter(this);
}

// A menu opened on its own is a window: its tips stop at it instead of going on to the main one.
bool StatusBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::StatusTip)
        return QStatusBar::eventFilter(watched, event);
    showTip(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
}

// While a message is shown only the permanent controls are visible; their frames are painted as
// the status bar paints them, and the message stops short of the first one, as it always did.
QRect StatusBar::messageRect() const
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int left = 6, right = width() - 12;
    for (const QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!control->isVisible() || qobject_cast<const QSizeGrip*>(control))
            continue;
        if (rtl)
            left = std::max(left, control->geometry().right() + 3);
        else
            right = std::min(right, control->x() - 2);
    }
    return QRect(left, 0, std::max(0, right - left), height());
}

QString StatusBar::shownMessage() const
{
    return fontMetrics().elidedText(currentMessage(), Qt::ElideRight, messageRect().width());
}

void StatusBar::paintEvent(QPaintEvent* event)
{
    const QString message = currentMessage();
    if (message.isEmpty()) {
        QStatusBar::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOption panel;
    panel.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &panel, &painter, this);
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!control->isVisible() || qobject_cast<QSizeGrip*>(control))
            continue;
        QStyleOption frame;
        frame.rect = control->geometry().adjusted(-2, -1, 2, 1);
        frame.palette = palette();
        frame.state = QStyle::State_None;
        style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &frame, &painter, control);
    }
    painter.setPen(palette().windowText().color());
    painter.drawText(messageRect(), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, shownMessage());
}

void StatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    updateToolTip();
}

void StatusBar::updateToolTip()
{
    const QString message = currentMessage();
    setToolTip(shownMessage() != message ? message : QString());
}
