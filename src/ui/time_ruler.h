#pragma once
// The time ruler beside the voice lists, and the one scroll position they share. Each row of a
// voice list is one time step, four steps a beat and sixteen a bar: the ruler numbers the rows
// and marks the beats and bars, and every list joined to it scrolls with the others, so line i
// of every voice stands on one row, however long each voice is.
#include <QWidget>

#include <vector>

class LineListView;

class TimeRuler : public QWidget {
    Q_OBJECT
public:
    explicit TimeRuler(QWidget* parent = nullptr);

    // Joins `view` to the shared scroll position; the ruler numbers the rows of the longest.
    void addView(LineListView* view);
    // The row that stands at the top of the lists.
    int topRow() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void scrolled(LineListView* source, int value);
    void shareScrollRange();
    int rowCount() const;
    int rowHeight() const;
    // The digits of the last row's number, at least 4.
    int numberDigits() const;

    std::vector<LineListView*> m_views;
    bool m_scrolling = false;
    int m_digits = 4; // those the width has room for
};

// Steps a beat and a bar: a "NO" note is one beat.
inline constexpr int kStepsPerBeat = 4;
inline constexpr int kStepsPerBar = 16;
