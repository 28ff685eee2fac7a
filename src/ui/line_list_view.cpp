#include "line_list_view.h"

#include "line_list_model.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Paints the list's own selected line as selected; the view's selection model stays empty.
class SelectionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    using QStyledItemDelegate::initStyleOption;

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

LineListView::LineListView(QWidget* parent) : QListView(parent)
{
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new SelectionDelegate(this));
    viewport()->setMouseTracking(true);
}

void LineListView::setLineModel(LineListModel* model)
{
    m_model = model;
    setModel(model);
    connect(model, &LineListModel::selectionMoved, this, [this](int row) {
        if (row >= 0)
            scrollTo(m_model->index(row), QAbstractItemView::EnsureVisible);
    });
}

int LineListView::rowAt(const QPoint& pos) const
{
    return indexAt(pos).row();
}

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
    emit pressed(event->button(), row, onBox);
    event->accept();
}

void LineListView::mousePressEvent(QMouseEvent* event)
{
    press(event);
}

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
    const int rowHeight = std::max(1, sizeHintForRow(0));
    return std::max(1, viewport()->height() / rowHeight - 1);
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
    QListView::updateGeometries();
    const int own = verticalScrollBar()->maximum();
    if (m_sharedMaximum > own)
        verticalScrollBar()->setMaximum(m_sharedMaximum);
    if (own != m_ownMaximum) {
        m_ownMaximum = own;
        emit ownScrollRangeChanged();
    }
}

void LineListView::setSharedScrollMaximum(int maximum)
{
    m_sharedMaximum = maximum;
    verticalScrollBar()->setMaximum(std::max(m_ownMaximum, maximum));
}

void LineListView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QListView::rowsInserted(parent, start, end);
    emit lineCountChanging();
}

void LineListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    QListView::rowsAboutToBeRemoved(parent, start, end);
    emit lineCountChanging();
}

void LineListView::reset()
{
    QListView::reset();
    emit lineCountChanging();
}
