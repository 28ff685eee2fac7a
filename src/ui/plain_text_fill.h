#pragma once
// Puts a long text into an editable text box without keeping the window waiting: the first
// screens at once, the rest a piece at a time while the window has nothing else to do. Until the
// last line is in, the box is read-only, so nothing is typed into a half-made text; whatever
// takes the whole text (copy, select all, the context menu, a save) puts the rest in first.
#include "model/text_lines.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QPlainTextEdit;

class PlainTextFill : public QObject {
    Q_OBJECT
public:
    // Replaces the text of `edit` with `lines` (bytes, shown as Latin-1), lines parted by '\n';
    // when they are few, every one at once. A child of `edit`, deleted before it by its owner.
    PlainTextFill(QPlainTextEdit* edit, sonorak::TextLines lines);
    // The box keeps the lines it holds, and is editable again.
    ~PlainTextFill() override;

    // Puts every line still to come in at once.
    void finish();
    bool complete() const { return m_next >= m_lines.size(); }

signals:
    // The last line is in.
    void completed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Puts the next lines in, at most `count`.
    void putLines(std::size_t count);
    void end();

    QPointer<QPlainTextEdit> m_edit;
    sonorak::TextLines m_lines;
    std::size_t m_next = 0; // the first line not in the box yet
    QTimer m_idle;          // a zero timer: the loop's idle time
};
