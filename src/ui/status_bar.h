#pragma once
// The window's status bar: a message too long for the room beside the permanent controls (the
// position, "Détails…") ends with "…" instead of being cut under them, and its tool tip holds
// the whole text. A menu item's status tip shows over the message only while the pointer is on
// the item; the message stays until the next one.
#include <QStatusBar>

class QMenu;

class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    // The message as it is shown: the whole text, or as much as fits and "…".
    QString shownMessage() const;
    // Where the message is written: from the left edge to the first permanent control.
    QRect messageRect() const;
    // A status tip of the window (a menu item under the pointer): shown over the message, which
    // comes back when the tip is empty; an item without a tip leaves the message as it is. A
    // message the window gives meanwhile takes the tip's place and stays.
    void showTip(const QString& tip);
    // Shows the status tips of `menu`, a menu the window opens on its own (a right click), whose
    // tips reach no window otherwise.
    void showTipsOf(QMenu* menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();

    QString m_message;         // the last message, under the tip shown
    bool m_tipShown = false;   // a tip is shown, not m_message
    bool m_showingTip = false; // what is shown now comes from showTip, and is no message
};
