#include "plain_text_fill.h"

#include "code_view.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <iterator>

namespace {
// What shows at once: a few screens of the box, so scrolling at once finds lines.
constexpr std::size_t kFirstLines = 150;
// What one idle visit puts in: about a millisecond of the text box's work.
constexpr std::size_t kIdleLines = 1000;
} // namespace

PlainTextFill::PlainTextFill(QPlainTextEdit* edit, sonorak::TextLines lines)
    : QObject(edit), m_edit(edit), m_lines(std::move(lines))
{
    m_next = std::min(m_lines.size(), kFirstLines);
    edit->setPlainText(JoinedLatin1(sonorak::TextLines(m_lines.begin(), m_lines.begin() + static_cast<std::ptrdiff_t>(m_next))));
    if (complete())
        return;
    edit->setReadOnly(true);
    edit->document()->setUndoRedoEnabled(false); // the lines put in are no edit to take back
    edit->installEventFilter(this);
    edit->viewport()->installEventFilter(this);
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, [this] { putLines(kIdleLines); });
    m_idle.start();
}

PlainTextFill::~PlainTextFill()
{
    if (!complete() && m_edit) {
        m_edit->setReadOnly(false);
        m_edit->document()->setUndoRedoEnabled(true);
    }
}

void PlainTextFill::finish()
{
    putLines(m_lines.size());
}

void PlainTextFill::putLines(std::size_t count)
{
    if (complete() || !m_edit)
        return;
    const auto first = m_lines.begin() + static_cast<std::ptrdiff_t>(m_next);
    const auto last = first + static_cast<std::ptrdiff_t>(std::min(count, m_lines.size() - m_next));
    // A line break, then the lines: each '\n' becomes a new paragraph of the box.
    sonorak::TextLines piece{std::string()};
    piece.insert(piece.end(), std::make_move_iterator(first), std::make_move_iterator(last));
    m_next += piece.size() - 1;
    QTextCursor cursor(m_edit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(JoinedLatin1(piece));
    if (complete())
        end();
}

void PlainTextFill::end()
{
    m_idle.stop();
    m_edit->removeEventFilter(this);
    m_edit->viewport()->removeEventFilter(this);
    m_edit->setReadOnly(false);
    m_edit->document()->setUndoRedoEnabled(true);
    sonorak::TextLines().swap(m_lines);
    m_next = 0;
    emit completed();
}

// Copy, select all and the context menu take the whole text: it is all put in first.
bool PlainTextFill::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ContextMenu) {
        finish();
    } else if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll))
            finish();
    }
    return QObject::eventFilter(watched, event);
}
