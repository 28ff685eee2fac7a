#pragma once
// A list view that only shows a line list: the list's own selection is painted as selected, and
// the view never takes a selection or a current row of its own (not on a press, a key, the focus
// or a reset). What the user does on it comes out as signals, which the window turns into commands.
// Every line is one row of one height, so where a row stands is arithmetic: a change of a long
// list costs the rows it shows, never a layout of every row.
#include <QAbstractItemView>

#include <algorithm>

class LineListModel;

class LineListView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit LineListView(QWidget* parent = nullptr);

    // Shows `model`, keeping its selected line in sight.
    void setLineModel(LineListModel* model);
    LineListModel* lineModel() const { return m_model; }

    // The line under `pos` (viewport coordinates), or -1 below the last line.
    int rowAt(const QPoint& pos) const;
    // The rectangle of line `row`'s check box, in viewport coordinates.
    QRect checkBoxRect(int row) const;
    // The height of every line; 0 while the list has none.
    int rowHeight() const { return std::max(0, m_rowSize.height()); }

    // Lets the list scroll (by pixels) at least down to `maximum`, past its own last line, so
    // lists of different lengths can stand at one scroll position.
    void setSharedScrollMaximum(int maximum);
    // How far the list would scroll by its own lines.
    int ownScrollMaximum() const { return m_ownMaximum; }

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

signals:
    // A mouse button went down on the list (also the second press of a double click); `row` is
    // the line under the pointer or -1, `onCheckBox` true when the press is inside its check box.
    void pressed(Qt::MouseButton button, int row, bool onCheckBox);
    // A navigation key asks for line `row` (already clamped to the list, maybe the selected one).
    void rowRequested(int row);
    // On a list with check marks, Shift with a left press on line `row`, or with a navigation key
    // that asks for it: the marked range runs to that line.
    void rangeRequested(int row);
    // The space bar on the list.
    void spacePressed();
    // The Delete key on the list.
    void deletePressed();
    // The pointer moved over the list.
    void hovered();
    // The list's own scroll range changed (lines added or removed, or a new height).
    void ownScrollRangeChanged();
    // Lines were added or removed, or the model was reset (sent before a removal is made).
    void lineCountChanging();

protected:
    QModelIndex moveCursor(CursorAction, Qt::KeyboardModifiers) override { return {}; }
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void updateGeometries() override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void reset() override;

private:
    // While a gesture of the user on a list is handled (the commands it runs change other lists
    // too), which lists may scroll their selection into sight: none for a press, which lands on a
    // line the user sees and must not move the lists under the pointer; only the list itself for
    // a key. Outside a gesture (a note entered, an undo) every list follows its selection.
    class Gesture;
    bool followsSelection() const;
    // Whether the list's lines carry check marks.
    bool marks() const;
    void press(QMouseEvent* event);
    int pageRows() const;
    // Takes the size of every row from the first one and sets the scroll ranges.
    void relayout();
    // The height of the rows scrolled past, in pixels.
    int pixelOffset() const;

    QSize m_rowSize; // every row's size; empty without rows
    int m_hover = -1; // the row under the pointer

    LineListModel* m_model = nullptr;
    int m_ownMaximum = 0;
    int m_sharedMaximum = 0;
};
