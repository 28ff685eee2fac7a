#pragma once
// Puts a long text into an editable text box without keeping the window waiting: the first
// screens at once, the rest a piece at a time while the window has nothing else to do, as its
// lines come. Until the last line is in, the box is read-only, so nothing is typed into a
// half-made text; whatever takes the whole text (copy, select all, the context menu, a save)
// brings the rest and puts it in first.
#include "code_lines.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class QPlainTextEdit;
class QTextDocument;

class PlainTextFill : public QObject, public CodeLines {
    Q_OBJECT
public:
    // Fills `edit` with the lines it is given (bytes, shown as Latin-1), lines parted by '\n'. A
    // child of `edit`, deleted before it by its owner.
    explicit PlainTextFill(QPlainTextEdit* edit);
    // The box keeps the lines it holds, and is editable again.
    ~PlainTextFill() override;

    // Replaces the text of the box with `first`; when they are few and no more come, every one
    // at once. The text it replaces goes in the idle time too.
    void beginLines(sonorak::TextLines first, std::function<void()> rest) override;
    void appendLines(sonorak::TextLines lines) override;
    void endLines() override;
    void stopLines() override;

    // Brings every line still to come and puts them all in at once.
    void finish();
    // The last line is in.
    bool complete() const { return m_ended && m_next >= m_lines.size(); }

signals:
    // The last line is in.
    void completed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Puts the next lines in, at most `count`.
    void putLines(std::size_t count);
    // While lines are to come: read-only, its undo off, copy and select all watched.
    void hold(bool on);
    void end();

    QPointer<QPlainTextEdit> m_edit;
    std::unique_ptr<QTextDocument> m_replaced; // the box's text before, let go of in the idle time
    std::function<void()> m_rest; // brings the lines still to come; empty once they all came
    sonorak::TextLines m_lines;   // the lines that came
    std::size_t m_next = 0;       // the first of them not in the box yet
    bool m_ended = false;         // every line came
    bool m_held = false;
    QTimer m_idle;                // a zero timer: the loop's idle time
};
