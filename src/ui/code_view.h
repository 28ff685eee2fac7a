#pragma once
// A read-only view of generated code that may run to hundreds of thousands of lines. The text is
// one string, built once or grown at its end while the code is still being made; only the lines
// in sight are drawn, so showing it costs what the screen holds. The whole text stays selectable
// with the mouse and the keys and copyable, with a context menu, as in a text box.
#include "code_lines.h"

#include <QAbstractScrollArea>
#include <QString>

#include <functional>
#include <string>
#include <vector>

// `lines` (bytes, shown as Latin-1) as one text, parted by '\n', built in one allocation.
QString JoinedLatin1(const std::vector<std::string>& lines);

class QMenu;

class CodeView : public QAbstractScrollArea, public CodeLines {
    Q_OBJECT
public:
    explicit CodeView(QWidget* parent = nullptr);

    // Shows `lines` (bytes, shown as Latin-1), one under the other; nothing is selected.
    void setLines(const std::vector<std::string>& lines);
    // Shows `text`, lines parted by '\n'.
    void setPlainText(const QString& text);
    // Shows `first` as setLines does, with more lines to come: appendLines adds them under the
    // others, the scroll bar following, until endLines. Whatever reads the whole text (select
    // all, Ctrl+End, toPlainText) first calls `rest`, which is to bring every line that is still
    // to come.
    void beginLines(sonorak::TextLines first, std::function<void()> rest) override;
    void appendLines(sonorak::TextLines lines) override;
    // Every line is there: emits completed().
    void endLines() override;
    // No more lines come, though not all came: the view keeps those it shows.
    void stopLines() override;
    // No line is still to come.
    bool complete() const { return !m_rest; }
    // The whole text, lines parted by '\n'; the lines still to come are brought first.
    const QString& toPlainText();
    // The selected text, empty when nothing is selected.
    QString selectedText() const;
    void selectAll();
    // Puts the selection on the clipboard (nothing when none).
    void copy() const;
    int lineCount() const { return static_cast<int>(m_starts.size()); }
    // A point of the viewport just inside the left edge of character `column` of `line`.
    QPoint pointOf(int line, int column) const;

signals:
    // The last lines of beginLines came.
    void completed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The character position under `point` (viewport coordinates).
    qsizetype positionAt(const QPoint& point) const;
    int lineOf(qsizetype position) const;
    qsizetype lineEnd(int line) const;
    int lineHeight() const;
    // Indexes the lines of m_text that begin after `from`; the one `from` is in is indexed.
    void indexLines(qsizetype from = 0);
    // Brings the lines still to come, if any.
    void bringRest();
    void updateScrollBars();

    QMenu* m_menu = nullptr; // the context menu, made at its first use
    std::function<void()> m_rest; // brings the lines still to come; empty once they all came
    QString m_text;
    std::vector<qsizetype> m_starts; // where each line begins in m_text
    qsizetype m_longest = 0;         // the longest line, in characters
    qsizetype m_anchor = 0;          // the selection runs from the anchor to the cursor
    qsizetype m_cursor = 0;
};
