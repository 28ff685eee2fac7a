#include "line_list_view.h"

#include "line_list_model.h"

#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Paints the list's own selected line as selected; the view's selection model stays empty.
class SelectionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    using QStyledItemDelegate::initStyleOption;

    // The selected flag depends on SelectedRole alone, whatever state the caller passed, and no
    // row is drawn with a focus frame.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (index.data(LineListModel::SelectedRole).toBool())
            option->state |= QStyle::State_Selected;
    }

    // Marks change only through the window's commands, never by the delegate itself.
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override
    {
        return false;
    }
};

} // namespace

class LineListView::Gesture {
public:
    Gesture(const LineListView& view, bool scrolls) : m_outer(s_current), m_view(view), m_scrolls(scrolls)
    {
        s_current = this;
    }
    ~Gesture() { s_current = m_outer; }
    Gesture(const Gesture&) = delete;
    Gesture& operator=(const Gesture&) = delete;

    static bool lets(const LineListView& view)
    {
        return !s_current || (s_current->m_scrolls && &s_current->m_view == &view);
    }

private:
    static inline const Gesture* s_current = nullptr; // the views live on the GUI thread only
    const Gesture* m_outer;
    const LineListView& m_view;
    bool m_scrolls;
};

bool LineListView::marks() const
{
    return m_model && m_model->list().checkable();
}

bool LineListView::followsSelection() const
{
    return Gesture::lets(*this);
}

LineListView::LineListView(QWidget* parent) : QAbstractItemView(parent)
{
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // checkBoxRect() casts the delegate back to this class, so another delegate must derive from
    // it.
    setItemDelegate(new SelectionDelegate(this));
    // Without tracking, moves arrive only while a button is held, and hovered() would stay silent
    // otherwise.
    viewport()->setMouseTracking(true);
}

void LineListView::setLineModel(LineListModel* model)
{
    m_model = model;
    setModel(model);
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { relayout(); });
    relayout();
    connect(model, &LineListModel::selectionMoved, this, [this](int row) {
        if (row >= 0 && followsSelection())
            scrollTo(m_model->index(row), QAbstractItemView::EnsureVisible);
    });
}

int LineListView::rowAt(const QPoint& pos) const
{
    // An invalid index has row -1, which is the answer for a point outside the rows.
    return indexAt(pos).row();
}

// Must run whenever the row size or the row count may have changed. An empty list leaves an
// invalid size, which the geometry and paint code tests before it divides by the height.
void LineListView::relayout()
{
    const bool rows = model() && model()->rowCount() > 0;
    if (rows) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        m_rowSize = itemDelegate()->sizeHint(option, model()->index(0, 0));
    } else {
        m_rowSize = QSize();
    }
    updateGeometries();
    viewport()->update();
}

// In per-item mode the scroll bar counts rows: value 3 with rows 18 pixels high is an offset of
// 54. In per-pixel mode the value is the offset already.
int LineListView::pixelOffset() const
{
    const int value = verticalScrollBar()->value();
    return verticalScrollMode() == ScrollPerItem ? value * m_rowSize.height() : value;
}

int LineListView::verticalOffset() const
{
    return pixelOffset();
}

int LineListView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

QRect LineListView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || m_rowSize.isEmpty() || index.model() != model())
        return {};
    // At least as wide as the viewport, so that the selection colour and clicks reach the right
    // edge.
    const int width = std::max(viewport()->width(), m_rowSize.width());
    return QRect(-horizontalOffset(), index.row() * m_rowSize.height() - pixelOffset(), width, m_rowSize.height());
}

// The inverse of visualRect(): with rows of 18 pixels and an offset of 54, y 40 gives 94 / 18, row
// 5, whose rectangle starts at y 36. Negative points are refused first, because integer division
// rounds towards zero and would put y -5 of an unscrolled list in row 0.
QModelIndex LineListView::indexAt(const QPoint& point) const
{
    if (!model() || m_rowSize.isEmpty() || point.x() < 0 || point.y() < 0)
        return {};
    if (point.x() + horizontalOffset() >= std::max(viewport()->width(), m_rowSize.width()))
        return {};
    const int row = (point.y() + pixelOffset()) / m_rowSize.height();
    return row < model()->rowCount() ? model()->index(row, 0) : QModelIndex();
}

void LineListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    const QRect rect = visualRect(index);
    if (rect.isEmpty())
        return;
    const int height = m_rowSize.height();
    const int view = viewport()->height();
    const int top = index.row() * height; // in the contents
    const int offset = pixelOffset();
    int wanted = offset;
    switch (hint) {
    case EnsureVisible:
        if (top < offset)
            wanted = top;
        else if (top + height > offset + view)
            wanted = top + height - view;
        break;
    case PositionAtTop:
        wanted = top;
        break;
    case PositionAtBottom:
        wanted = top + height - view;
        break;
    case PositionAtCenter:
        wanted = top + height / 2 - view / 2;
        break;
    }
    if (verticalScrollMode() == ScrollPerItem)
        // Whole rows, rounded up: the row itself at the top, or the first row that shows it whole
        // at the bottom (an offset that is a row's top is that row).
        wanted = (wanted + height - 1) / height;
    verticalScrollBar()->setValue(wanted);
}

void LineListView::scrollContentsBy(int dx, int dy)
{
    // Qt passes the change in scroll bar values, which are rows in this mode, while the viewport
    // scrolls by pixels.
    if (verticalScrollMode() == ScrollPerItem)
        dy *= m_rowSize.height();
    viewport()->scroll(dx, dy);
}

void LineListView::paintEvent(QPaintEvent* event)
{
    if (!model() || m_rowSize.isEmpty())
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // One option serves all the rows, so each starts again from this state and not from the flags
    // of the row before.
    const QStyle::State state = option.state;
    const int height = m_rowSize.height();
    const int offset = pixelOffset();
    const QRect area = event->rect();
    const int count = model()->rowCount();
    // Only rows that touch the damaged area are painted: y 20 to 60 at offset 54 with 18-pixel
    // rows gives rows 4 to 6.
    const int first = std::max(0, (area.top() + offset) / height);
    const int last = std::min(count - 1, (area.bottom() + offset) / height);
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0);
        option.rect = visualRect(index);
        option.state = state;
        if (state & QStyle::State_Enabled) {
            const bool enabled = model()->flags(index) & Qt::ItemIsEnabled;
            option.state.setFlag(QStyle::State_Enabled, enabled);
            option.palette.setCurrentColorGroup(enabled ? QPalette::Normal : QPalette::Disabled);
        }
        option.state.setFlag(QStyle::State_MouseOver, row == m_hover);
        itemDelegate()->paint(&painter, option, index);
    }
}

bool LineListView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave: {
        const int row = event->type() == QEvent::HoverLeave
                            ? -1
                            : rowAt(static_cast<QHoverEvent*>(event)->position().toPoint());
        // The old row is repainted as well as the new one, to clear its highlight. Row -1 gives an
        // invalid index and an empty rectangle, so nothing is painted for it.
        if (row != m_hover && model()) {
            viewport()->update(visualRect(model()->index(m_hover, 0)));
            m_hover = row;
            viewport()->update(visualRect(model()->index(m_hover, 0)));
        }
        break;
    }
    default:
        break;
    }
    // The base class still gets the event; it shows the tool tips, among other things.
    return QAbstractItemView::viewportEvent(event);
}

void LineListView::changeEvent(QEvent* event)
{
    QAbstractItemView::changeEvent(event);
    // Both can change the height of a row, on which every position depends.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        relayout();
}

void LineListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // Only the rows that changed and show are painted again.
    if (!model() || m_rowSize.isEmpty() || !topLeft.isValid() || !bottomRight.isValid())
        return QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    const QRect top = visualRect(topLeft);
    const QRect bottom = visualRect(bottomRight);
    // One rectangle spans the first to the last changed row, clipped to what shows.
    const QRect changed = QRect(top.topLeft(), bottom.bottomRight()).intersected(viewport()->rect());
    if (!changed.isEmpty())
        viewport()->update(changed);
}

// Builds the option as paintEvent() does, so that the area tested for a click is the box as
// painted. The row must exist.
QRect LineListView::checkBoxRect(int row) const
{
    const QModelIndex index = model()->index(row, 0);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    static_cast<SelectionDelegate*>(itemDelegate())->initStyleOption(&option, index);
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

void LineListView::press(QMouseEvent* event)
{
    // A press gives the keyboard focus as a list box does, and nothing else: no current row.
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    const int row = rowAt(pos);
    const bool onBox = row >= 0 && (model()->flags(model()->index(row, 0)) & Qt::ItemIsUserCheckable) &&
                       checkBoxRect(row).contains(pos);
    const Gesture gesture(*this, false);
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::ShiftModifier && row >= 0 && marks()) {
        emit rangeRequested(row);
        event->accept();
        return;
    }
    emit pressed(event->button(), row, onBox);
    event->accept();
}

void LineListView::mousePressEvent(QMouseEvent* event)
{
    press(event);
}

// Qt sends the second press of a quick pair as a double click; handled as a press, it is not lost.
void LineListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    press(event);
}

void LineListView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void LineListView::mouseMoveEvent(QMouseEvent* event)
{
    emit hovered();
    event->accept();
}

int LineListView::pageRows() const
{
    // One row fewer than fit, so a page step keeps a row in common: 100 / 18 - 1 is 4. The inner
    // max prevents a division by zero when no row is measured.
    return std::max(1, viewport()->height() / std::max(1, rowHeight()) - 1);
}

void LineListView::keyPressEvent(QKeyEvent* event)
{
    const int count = model() ? model()->rowCount() : 0;
    const int current = m_model ? m_model->list().selected() : -1;
    int row = -1;
    switch (event->key()) {
    case Qt::Key_Up:
        row = current < 0 ? 0 : current - 1;
        break;
    case Qt::Key_Down:
        row = current + 1;
        break;
    case Qt::Key_PageUp:
        row = current - pageRows();
        break;
    case Qt::Key_PageDown:
        row = current < 0 ? pageRows() : current + pageRows();
        break;
    case Qt::Key_Home:
        row = 0;
        break;
    case Qt::Key_End:
        row = count - 1;
        break;
    case Qt::Key_Delete:
        if (event->modifiers() == Qt::NoModifier) {
            const Gesture gesture(*this, true);
            emit deletePressed();
            return;
        }
        QAbstractScrollArea::keyPressEvent(event);
        return;
    case Qt::Key_Space:
        if (event->modifiers() == Qt::NoModifier) {
            emit spacePressed();
            return;
        }
        [[fallthrough]];
    default:
        // Tab, shortcuts and the rest go where they would without a list.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
    if (count == 0)
        return;
    // Also on the line already selected, as a click on it: a key on a list that is not the
    // active one makes it active.
    const Gesture gesture(*this, true);
    if (event->modifiers() == Qt::ShiftModifier && marks())
        emit rangeRequested(std::clamp(row, 0, count - 1));
    else
        emit rowRequested(std::clamp(row, 0, count - 1));
}

void LineListView::focusInEvent(QFocusEvent* event)
{
    // The item view would make its first row current here; the focus alone selects nothing.
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void LineListView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void LineListView::updateGeometries()
{
    QAbstractItemView::updateGeometries();
    const int count = model() ? model()->rowCount() : 0;
    const int height = m_rowSize.height();
    const int view = viewport()->height();
    QScrollBar* vertical = verticalScrollBar();
    int own = 0;
    if (height > 0 && verticalScrollMode() == ScrollPerItem) {
        // With 50 rows of 18 pixels in a 100-pixel view, 5 whole rows fit and the last scroll
        // value is 45. In per-pixel mode it is 900 - 100 = 800.
        const int shown = std::max(1, view / height);
        own = std::max(0, count - shown);
        vertical->setSingleStep(1);
        vertical->setPageStep(shown);
    } else if (height > 0) {
        own = std::max(0, count * height - view);
        vertical->setPageStep(view);
    }
    // The larger maximum wins, so a short list can scroll as far as the shared value asks, past
    // its own last row.
    vertical->setRange(0, std::max(own, m_sharedMaximum));
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
    horizontal->setRange(0, std::max(0, m_rowSize.width() - viewport()->width()));
    if (own != m_ownMaximum) {
        // Stored before the signal, as a listener may call setSharedScrollMaximum() at once, which
        // reads it. Signalling only a real change keeps such an exchange from going round in
        // circles.
        m_ownMaximum = own;
        emit ownScrollRangeChanged();
    }
}

void LineListView::setSharedScrollMaximum(int maximum)
{
    m_sharedMaximum = maximum;
    // The view's own maximum is the floor, so a smaller shared value cannot put its last rows out
    // of reach.
    verticalScrollBar()->setMaximum(std::max(m_ownMaximum, maximum));
}

void LineListView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    // The first line put into an empty list gives the view its row size here.
    relayout();
    emit lineCountChanging();
}

void LineListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    // Sent while the lines are still in the model, so a listener that counts now gets the old
    // number.
    emit lineCountChanging();
}

void LineListView::reset()
{
    QAbstractItemView::reset();
    // Setting a model also ends up here, and its first row may have another size.
    relayout();
    emit lineCountChanging();
}
