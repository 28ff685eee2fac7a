#pragma once
// The window's status bar: a message too long for the room beside the permanent controls (the
// position, "Détails…") ends with "…" instead of being cut under them, and its tool tip holds
// the whole text.
#include <QStatusBar>

class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    // The message as it is shown: the whole text, or as much as fits and "…".
    QString shownMessage() const;
    // Where the message is written: from the left edge to the first permanent control.
    QRect messageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();
};
