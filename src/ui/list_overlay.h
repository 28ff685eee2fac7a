#pragma once
// A mark drawn over a list view's rows, without touching the list's selection or its model: a
// child of the view laid over its viewport (not of the viewport, whose children scroll with its
// content), kept to the viewport's geometry and repainted as the list scrolls. Mouse events go
// through it to the list.
#include <QWidget>

class LineListView;

class ListOverlay : public QWidget {
    Q_OBJECT
public:
    // Named after the view with `suffix` ("ListMelodieV1Lecture"), hidden until shown.
    ListOverlay(LineListView* view, const QString& suffix);

protected:
    // The rectangle of row `row` in the overlay, or an empty one when the list does not hold it.
    QRect rowRect(int row) const;
    LineListView* view() const { return m_view; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LineListView* m_view;
    QWidget* m_viewport; // the view's viewport, watched for its geometry
};
