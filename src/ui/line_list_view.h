#pragma once
// A list view that only shows a line list: the list's own selection is painted as selected, and
// the view never takes a selection or a current row of its own (not on a press, a key, the focus
// or a reset). What the user does on it comes out as signals, which the window turns into commands.
#include <QListView>

class LineListModel;

class LineListView : public QListView {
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

    // Lets the list scroll (by pixels) at least down to `maximum`, past its own last line, so
    // lists of different lengths can stand at one scroll position.
    void setSharedScrollMaximum(int maximum);
    // How far the list would scroll by its own lines.
    int ownScrollMaximum() const { return m_ownMaximum; }

signals:
    // A mouse button went down on the list (also the second press of a double click); `row` is
    // the line under the pointer or -1, `onCheckBox` true when the press is inside its check box.
    void pressed(Qt::MouseButton button, int row, bool onCheckBox);
    // A navigation key asks for line `row` (already clamped to the list, maybe the selected one).
    void rowRequested(int row);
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
    void press(QMouseEvent* event);
    int pageRows() const;

    LineListModel* m_model = nullptr;
    int m_ownMaximum = 0;
    int m_sharedMaximum = 0;
};
