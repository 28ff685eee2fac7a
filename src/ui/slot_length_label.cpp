/*
 * Chooses the text to paint from the current width at each paint, so a resize changes what shows
 * while text() stays the same.
 */
#include "slot_length_label.h"

#include <QPainter>
#include <QStyle>

QString SlotLengthLabel::shownText() const
{
    const int room = contentsRect().width();
    const QFontMetrics metrics = fontMetrics();
    // Longest first: the first that fits wins.
    for (const QString& text : {QLabel::text(), QLabel::text().section(QLatin1Char(' '), 0, 0)})
        if (metrics.horizontalAdvance(text) <= room)
            return text;
    return {};
}

void SlotLengthLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}
