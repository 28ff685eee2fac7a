#include "time_ruler.h"

#include "line_list_view.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

TimeRuler::TimeRuler(QWidget* parent) : QWidget(parent)
{
    setObjectName("TimeRuler");
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setToolTip(QStringLiteral("Lignes de la voix : un temps toutes les 4 lignes, une mesure toutes les 16"));
}

void TimeRuler::addView(LineListView* view)
{
    if (m_views.empty()) {
        // The lists' font, a size smaller: the ruler takes little of the width.
        QFont font = view->font();
        // QFontInfo gives a pixel size even when the font was set in points, where
        // QFont::pixelSize() would return -1. A 14 pixel font becomes 12, and the result never
        // falls below 6.
        font.setPixelSize(std::max(6, QFontInfo(font).pixelSize() - 2));
        setFont(font);
    }
    m_views.push_back(view);
    // Scrolled by pixels, a list can stand past its last line, level with a longer one.
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Always shown: a bar that came and went with the shared range would change the list's
    // width, and so its range, again and again.
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QScrollBar* bar = view->verticalScrollBar();
    bar->setSingleStep(std::max(1, view->fontMetrics().height()));
    connect(bar, &QScrollBar::valueChanged, this, [this, view](int value) { scrolled(view, value); });
    connect(view, &LineListView::ownScrollRangeChanged, this, &TimeRuler::shareScrollRange);
    connect(view, &LineListView::lineCountChanging, this, [this] { update(); });
    // The range must be shared before the value is copied below: a scroll bar clamps its value to
    // its maximum, so a short new list could not take the position of a longer one.
    shareScrollRange();
    if (m_views.size() > 1)
        bar->setValue(m_views.front()->verticalScrollBar()->value());
}

void TimeRuler::scrolled(LineListView* source, int value)
{
    // Each setValue below that changes a bar emits valueChanged and comes back here; the flag ends
    // that nested call at once.
    if (m_scrolling)
        return;
    m_scrolling = true;
    for (LineListView* view : m_views)
        if (view != source)
            view->verticalScrollBar()->setValue(value);
    m_scrolling = false;
    update();
}

void TimeRuler::shareScrollRange()
{
    int maximum = 0;
    for (const LineListView* view : m_views)
        maximum = std::max(maximum, view->ownScrollMaximum());
    for (LineListView* view : m_views)
        view->setSharedScrollMaximum(maximum);
    // A longer number for the last row widens the ruler at once; it narrows again only for a
    // number two digits shorter, so that notes entered and taken back across a power of ten
    // (99,999 and 100,003 lines) do not lay the window out again at each of them.
    if (const int digits = numberDigits(); digits > m_digits || digits + 1 < m_digits) {
        m_digits = digits;
        updateGeometry();
    }
    update();
}

int TimeRuler::numberDigits() const
{
    return std::max(4, static_cast<int>(QString::number(std::max(0, rowCount() - 1)).size()));
}

int TimeRuler::rowCount() const
{
    int rows = 0;
    for (const LineListView* view : m_views)
        if (view->model())
            rows = std::max(rows, view->model()->rowCount());
    return rows;
}

int TimeRuler::rowHeight() const
{
    for (const LineListView* view : m_views)
        if (view->rowHeight() > 0)
            return view->rowHeight();
    // At least 1, since topRow and paintEvent divide by this height.
    return std::max(1, fontMetrics().height());
}

int TimeRuler::topRow() const
{
    if (m_views.empty())
        return 0;
    // The division rounds down, so a row partly scrolled off still counts as the top one: offset
    // 50 with rows of 20 gives row 2.
    return m_views.front()->verticalScrollBar()->value() / rowHeight();
}

QSize TimeRuler::sizeHint() const
{
    // Room for "9999", or for the number of the last row when it is longer, in bold as a bar's
    // number is; the beat and bar marks run under the numbers.
    int width = fontMetrics().horizontalAdvance(QStringLiteral("9999"));
    if (m_digits > 4) {
        QFont bold = font();
        bold.setBold(true);
        width = std::max(width, QFontMetrics(bold).horizontalAdvance(QString(m_digits, QLatin1Char('9'))));
    }
    return QSize(width + 4, 60);
}

void TimeRuler::paintEvent(QPaintEvent*)
{
    if (m_views.empty())
        return;
    const LineListView* first = m_views.front();
    const QWidget* viewport = first->viewport();
    // Mapped through the window, their common ancestor, because mapTo needs a parent of the
    // viewport and the ruler need not be one.
    const int top = mapFrom(window(), viewport->mapTo(window(), QPoint(0, 0))).y();
    const QRect band(QPoint(0, top), QSize(width(), viewport->height()));
    QPainter painter(this);
    painter.setClipRect(band);
    const QColor text = palette().color(QPalette::WindowText);
    const int height = rowHeight();
    const int offset = first->verticalScrollBar()->value();
    const int rows = rowCount();
    const int firstRow = std::max(0, offset / height);
    const int tick = width() - 1;
    QFont plain = font(), bold = font();
    bold.setBold(true);
    for (int row = firstRow; row < rows; ++row) {
        // With rows of 20 and an offset of 50, painting starts at row 2, 10 pixels above the band,
        // and the clip cuts off that part.
        const int y = band.top() + row * height - offset;
        if (y > band.bottom())
            break;
        // Every bar row is a beat row too, so the bar is tested first when the mark is drawn: row
        // 16 gets the full line, row 20 the half.
        const bool bar = row % kStepsPerBar == 0;
        const bool beat = row % kStepsPerBeat == 0;
        painter.setFont(bar ? bold : plain);
        painter.setPen(bar || beat ? text : palette().color(QPalette::PlaceholderText));
        painter.drawText(QRect(0, y, width() - 2, height), Qt::AlignRight | Qt::AlignVCenter, QString::number(row));
        // A bar's mark runs across the ruler, a beat's is half as long.
        if (bar)
            painter.drawLine(0, y, tick, y);
        else if (beat)
            painter.drawLine(width() / 2, y, tick, y);
    }
}
