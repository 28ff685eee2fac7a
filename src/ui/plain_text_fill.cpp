#include "plain_text_fill.h"

#include "code_view.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <iterator>

namespace {
// What shows at once: a few screens of the box, so scrolling at once finds lines.
constexpr std::size_t kFirstLines = 150;
// What one idle visit puts in: about a millisecond of the text box's work.
constexpr std::size_t kIdleLines = 1000;
} // namespace

PlainTextFill::PlainTextFill(QPlainTextEdit* edit) : QObject(edit), m_edit(edit)
{
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        m_replaced.reset();
        putLines(kIdleLines);
        if (m_next >= m_lines.size())
            m_idle.stop();
    });
}

PlainTextFill::~PlainTextFill()
{
    hold(false);
}

void PlainTextFill::beginLines(sonorak::TextLines first, std::function<void()> rest)
{
    m_rest = std::move(rest);
    m_lines = std::move(first);
    m_next = std::min(m_lines.size(), kFirstLines);
    // A new document for the new text: clearing the old one in place costs as many lines as it
    // held, so it is let go of later, once the window is idle.
    QTextDocument* old = m_edit->document();
    auto* text = new QTextDocument(m_edit);
    text->setDocumentLayout(new QPlainTextDocumentLayout(text));
    text->setDefaultFont(old->defaultFont());
    text->setDefaultTextOption(old->defaultTextOption());
    text->setDocumentMargin(old->documentMargin());
    text->setPlainText(JoinedLatin1(sonorak::TextLines(m_lines.begin(), m_lines.begin() + static_cast<std::ptrdiff_t>(m_next))));
    old->setParent(nullptr); // kept from being deleted at once by the box
    m_replaced.reset(old);
    m_edit->setDocument(text);
    m_edit->horizontalScrollBar()->setValue(0); // the new text from its top, as setPlainText shows it
    m_edit->verticalScrollBar()->setValue(0);
    hold(true);
    m_idle.start();
}

void PlainTextFill::appendLines(sonorak::TextLines lines)
{
    if (m_next == m_lines.size()) {
        m_lines = std::move(lines);
        m_next = 0;
    } else {
        m_lines.insert(m_lines.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    }
    if (m_next < m_lines.size())
        m_idle.start();
}

void PlainTextFill::endLines()
{
    m_rest = nullptr;
    m_ended = true;
    if (complete())
        end();
}

void PlainTextFill::stopLines()
{
    m_rest = nullptr;
    sonorak::TextLines().swap(m_lines);
    m_next = 0;
    hold(false);
}

void PlainTextFill::finish()
{
    if (m_rest) {
        // A copy is called: bringing the rest ends with endLines, which empties m_rest.
        const std::function<void()> rest = m_rest;
        rest();
    }
    putLines(m_lines.size());
}

void PlainTextFill::putLines(std::size_t count)
{
    if (!m_edit || m_next >= m_lines.size())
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
    if (m_next < m_lines.size())
        return;
    sonorak::TextLines().swap(m_lines);
    m_next = 0;
    if (m_ended)
        end();
}

void PlainTextFill::hold(bool on)
{
    if (on == m_held || !m_edit)
        return;
    m_held = on;
    m_edit->setReadOnly(on);
    m_edit->document()->setUndoRedoEnabled(!on); // the lines put in are no edit to take back
    if (on) {
        m_edit->installEventFilter(this);
        m_edit->viewport()->installEventFilter(this);
    } else {
        m_edit->removeEventFilter(this);
        m_edit->viewport()->removeEventFilter(this);
    }
}

void PlainTextFill::end()
{
    hold(false);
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
