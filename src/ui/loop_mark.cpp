/*
 * Stores one row number and asks the overlay base for its rectangle at each paint, so scrolling
 * needs no bookkeeping here.
 */
#include "loop_mark.h"

#include <QPainter>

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
    const QRect rect = rowRect(m_row);
    // Covers -1 and a row the list no longer holds.
    if (rect.isEmpty())
        return;
    QPainter painter(this);
    const QColor blue(0, 90, 200);
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 2), blue);
    painter.setPen(blue);
    painter.drawText(rect.adjusted(0, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("↻"));
}
