#pragma once
// The melody row the tune loops back to, drawn over a melody list as a line along the top of the
// row with a loop sign at its right, without touching the list's selection or its scrolling.
#include <QWidget>

class LineListView;

class LoopMark : public QWidget {
    Q_OBJECT
public:
    explicit LoopMark(LineListView* view);

    // Marks `row` (-1: none; a row the list does not hold shows nothing).
    void setRow(int row);
    int row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LineListView* m_view;
    QWidget* m_viewport; // the view's viewport, watched for its geometry
    int m_row = -1;
};
