/*
 * Shows text that can be selected and copied but not edited, and that may still be growing while
 * it is on screen. The whole text is one string; an index of line starts and the longest line's
 * length, brought up to date after each change, serve the painting, the mouse and the scroll bars.
 * The vertical bar counts lines and the horizontal one pixels. The selection lies between an
 * anchor and a cursor, in either order. Generated code comes through beginLines, appendLines and
 * endLines; whatever needs the full text first calls bringRest, which asks the producer for what
 * is left.
 */
#include "code_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {
constexpr int kMargin = 4; // around the text, as a text box leaves
}

CodeView::CodeView(QWidget* parent) : QAbstractScrollArea(parent)
{
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    setFocusPolicy(Qt::StrongFocus);
    // Even an empty text has one line, starting at 0: the index must never be empty, as its last
    // entry is read without a check.
    indexLines();
}

namespace {

// Writes `lines` at the end of `text`, each after a '\n' but the first when `breakFirst` is false.
// Each byte is its Latin-1 character: written straight into the text, line after line.
void appendLatin1(QString& text, const std::vector<std::string>& lines, bool breakFirst)
{
    std::size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + 1;
    // Nothing to write: no lines, or a single empty one with no break before it. Returning here
    // also keeps size - 1 below from wrapping round on an empty list.
    if (size == 0 || (size == 1 && !breakFirst))
        return;
    const qsizetype end = text.size();
    // The text is sized once and then filled in place, so the count must match what the loop
    // writes: "ab" and "c" count 5, for a break before each, or 4 without the first break.
    text.resize(end + static_cast<qsizetype>(breakFirst ? size : size - 1));
    QChar* out = text.data() + end;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0 || breakFirst)
            *out++ = QLatin1Char('\n');
        for (const char c : lines[i])
            *out++ = QLatin1Char(c);
    }
}

} // namespace

QString JoinedLatin1(const std::vector<std::string>& lines)
{
    QString text;
    appendLatin1(text, lines, false);
    return text;
}

void CodeView::setLines(const std::vector<std::string>& lines)
{
    setPlainText(JoinedLatin1(lines));
}

void CodeView::setPlainText(const QString& text)
{
    m_rest = nullptr; // whatever was still to come goes with the text it belonged to
    m_text = text;
    // Positions in the old text mean nothing in the new one, so the selection is dropped.
    m_anchor = m_cursor = 0;
    // Before the scroll bars, whose ranges come from the line count and the longest line.
    indexLines();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
}

void CodeView::beginLines(sonorak::TextLines first, std::function<void()> rest)
{
    setLines(first);
    // Set after setLines, which clears it on its way through setPlainText.
    m_rest = std::move(rest);
}

void CodeView::appendLines(sonorak::TextLines lines)
{
    if (lines.empty())
        return;
    const int before = lineCount();
    // The old end is where the new break goes, so indexing from there finds it and closes the line
    // that was last. With "ab" and a new line "c", the scan starts at 2, finds the break there and
    // records a line start at 3. The selection stays valid, since the text grows only at its end.
    const qsizetype end = m_text.size();
    appendLatin1(m_text, lines, true);
    indexLines(end);
    updateScrollBars();
    // Lines that come under a full view show nothing new but the scroll bar.
    if (before <= verticalScrollBar()->value() + verticalScrollBar()->pageStep())
        viewport()->update();
}

void CodeView::endLines()
{
    // Once the text has been replaced, or the lines stopped, the end of the old lines is not
    // announced.
    if (!m_rest)
        return;
    // Cleared before the signal, so that a receiver asking for the whole text gets it straight
    // away instead of calling the producer again.
    m_rest = nullptr;
    emit completed();
}

void CodeView::stopLines()
{
    // The callback may refer to a job that is going away, so it must not be called after this. The
    // text stays as it is and completed is not emitted.
    m_rest = nullptr;
}

// With CodeJob as the producer this blocks: its callback waits for the thread to end, then passes
// the waiting pieces to appendLines and calls endLines before it returns.
void CodeView::bringRest()
{
    if (m_rest) {
        // A copy is called: bringing the rest ends with endLines, which empties m_rest.
        const std::function<void()> rest = m_rest;
        rest();
    }
}

// Not const, because reading the text may first have to complete it.
const QString& CodeView::toPlainText()
{
    bringRest();
    return m_text;
}

// Everything before `from` must be indexed already; 0 starts afresh. For "ab\ncde" the starts are
// 0 and 3 and the longest line is 3 characters, breaks not counted.
void CodeView::indexLines(qsizetype from)
{
    if (from == 0) {
        m_starts.assign(1, 0);
        m_longest = 0;
    }
    for (qsizetype i = m_text.indexOf(QLatin1Char('\n'), from); i >= 0; i = m_text.indexOf(QLatin1Char('\n'), i + 1)) {
        m_longest = std::max(m_longest, i - m_starts.back());
        m_starts.push_back(i + 1);
    }
    // The last line has no break to end it, so the loop above does not measure it.
    m_longest = std::max(m_longest, m_text.size() - m_starts.back());
}

int CodeView::lineHeight() const
{
    // At least 1, as the height is used as a divisor.
    return std::max(1, fontMetrics().lineSpacing());
}

qsizetype CodeView::lineEnd(int line) const
{
    // The position of the line's break, or the end of the text for the last line, so the break
    // itself is left out.
    return line + 1 < lineCount() ? m_starts[static_cast<std::size_t>(line) + 1] - 1 : m_text.size();
}

int CodeView::lineOf(qsizetype position) const
{
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), position);
    return static_cast<int>(after - m_starts.begin()) - 1;
}

void CodeView::updateScrollBars()
{
    const int height = lineHeight();
    const int shown = std::max(1, (viewport()->height() - 2 * kMargin) / height);
    // The last value puts the last line at the bottom of the view: 100 lines with 30 shown scroll
    // from 0 to 70.
    verticalScrollBar()->setRange(0, std::max(0, lineCount() - shown));
    verticalScrollBar()->setPageStep(shown);
    verticalScrollBar()->setSingleStep(1);
    // A fixed-pitch font: the longest line by its characters is the widest.
    const int width = fontMetrics().horizontalAdvance(QLatin1Char('M')) * static_cast<int>(m_longest) + 2 * kMargin;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
}

void CodeView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void CodeView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // The line height and the text width both come from the font, so the ranges must follow it.
    if (event->type() == QEvent::FontChange)
        updateScrollBars();
}

void CodeView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QFontMetrics metrics = fontMetrics();
    const int height = lineHeight();
    const int first = verticalScrollBar()->value();
    const int x = kMargin - horizontalScrollBar()->value();
    const qsizetype from = std::min(m_anchor, m_cursor), to = std::max(m_anchor, m_cursor);
    const QPalette& colours = palette();
    // Only the lines that the area to repaint touches are drawn, so the cost does not depend on
    // the length of the text.
    const int last = std::min(lineCount() - 1, first + (event->rect().bottom() - kMargin) / height);
    for (int line = first + std::max(0, (event->rect().top() - kMargin) / height); line <= last; ++line) {
        const int y = kMargin + (line - first) * height;
        const qsizetype start = m_starts[static_cast<std::size_t>(line)];
        const qsizetype end = lineEnd(line);
        const QString text = m_text.mid(start, end - start);
        // The selection cut to this line, in columns. For a line from 10 to 15 and a selection
        // from 12 to 20, it runs from 2 to 5 and the break is selected too. On a line outside the
        // selection both ends meet and nothing is highlighted.
        const qsizetype selFrom = std::clamp(from, start, end) - start;
        const qsizetype selTo = std::clamp(to, start, end) - start;
        // The line break of a selected line shows as a little room after its text.
        const bool breakSelected = from <= end && to > end;
        if (selTo > selFrom || breakSelected) {
            const int left = x + metrics.horizontalAdvance(text.left(selFrom));
            int right = x + metrics.horizontalAdvance(text.left(selTo));
            if (breakSelected)
                right += metrics.horizontalAdvance(QLatin1Char(' '));
            painter.fillRect(QRect(left, y, right - left, height), colours.brush(QPalette::Highlight));
        }
        painter.setPen(colours.color(QPalette::Text));
        // Drawn in three parts, before, in and after the selection, as the middle one has its own
        // colour. Each left edge is measured from the start of the line, as the highlight's edges
        // are.
        painter.drawText(QPoint(x, y + metrics.ascent()), text.left(selFrom));
        const int selectedLeft = x + metrics.horizontalAdvance(text.left(selFrom));
        painter.setPen(colours.color(QPalette::HighlightedText));
        painter.drawText(QPoint(selectedLeft, y + metrics.ascent()), text.mid(selFrom, selTo - selFrom));
        const int afterLeft = x + metrics.horizontalAdvance(text.left(selTo));
        painter.setPen(colours.color(QPalette::Text));
        painter.drawText(QPoint(afterLeft, y + metrics.ascent()), text.mid(selTo));
    }
}

qsizetype CodeView::positionAt(const QPoint& point) const
{
    // A point above or below the text falls on the first or last line, so a drag may leave the
    // view.
    const int line = std::clamp(verticalScrollBar()->value() + (point.y() - kMargin) / lineHeight(), 0, lineCount() - 1);
    const qsizetype start = m_starts[static_cast<std::size_t>(line)];
    const qsizetype end = lineEnd(line);
    const int x = point.x() - kMargin + horizontalScrollBar()->value();
    const QFontMetrics metrics = fontMetrics();
    int left = 0;
    for (qsizetype i = start; i < end; ++i) {
        const int advance = metrics.horizontalAdvance(m_text.at(i));
        // The nearest gap between characters wins: with characters 8 pixels wide, x = 3 falls
        // before the first and x = 5 after it.
        if (x < left + advance / 2)
            return i;
        left += advance;
    }
    return end;
}

QString CodeView::selectedText() const
{
    const qsizetype from = std::min(m_anchor, m_cursor), to = std::max(m_anchor, m_cursor);
    return m_text.mid(from, to - from);
}

void CodeView::selectAll()
{
    // First, or the lines still to come would be left out of the selection.
    bringRest();
    m_anchor = 0;
    m_cursor = m_text.size();
    viewport()->update();
}

void CodeView::copy() const
{
    const QString text = selectedText();
    // With nothing selected the clipboard keeps what it had.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void CodeView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    m_cursor = positionAt(event->position().toPoint());
    // With Shift the anchor stays, so the click extends the selection from where it began.
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = m_cursor;
    viewport()->update();
}

void CodeView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Only the cursor follows the pointer. Dragging backwards puts it before the anchor, which is
    // why readers of the selection take the lower and the higher of the two.
    m_cursor = positionAt(event->position().toPoint());
    viewport()->update();
}

// A double click selects the word under the pointer.
void CodeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const qsizetype at = positionAt(event->position().toPoint());
    const int line = lineOf(at);
    const qsizetype start = m_starts[static_cast<std::size_t>(line)], end = lineEnd(line);
    const auto inWord = [this](qsizetype i) { return m_text.at(i).isLetterOrNumber() || m_text.at(i) == QLatin1Char('_'); };
    qsizetype from = at, to = at;
    // Grows both ways from the click but not past the line: in "call foo", position 6 gives 5 to
    // 8. With no word character on either side both ends stay put, and the selection becomes
    // empty.
    while (from > start && inWord(from - 1))
        --from;
    while (to < end && inWord(to))
        ++to;
    m_anchor = from;
    m_cursor = to;
    viewport()->update();
}

void CodeView::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    // The keys below scroll the view and leave the selection alone.
    QScrollBar* bar = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Up:
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return;
    case Qt::Key_Down:
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return;
    case Qt::Key_PageUp:
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        return;
    case Qt::Key_PageDown:
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) {
            bar->triggerAction(QAbstractSlider::SliderToMinimum);
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            // The bar's maximum only covers the lines received, so the rest must come before the
            // jump to the end.
            bringRest();
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
            return;
        }
        break;
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// "Copier" and "Tout sélectionner", as a text box offers them.
void CodeView::contextMenuEvent(QContextMenuEvent* event)
{
    // Made at the first use and kept; the view owns it as its parent.
    if (!m_menu) {
        m_menu = new QMenu(this);
        m_menu->setObjectName(QStringLiteral("MenuCode"));
        QAction* copyAction = m_menu->addAction(QStringLiteral("&Copier"), this, &CodeView::copy);
        copyAction->setShortcut(QKeySequence::Copy);
        copyAction->setObjectName(QStringLiteral("CopierCode"));
        m_menu->addSeparator();
        QAction* all = m_menu->addAction(QStringLiteral("Tout sélectionner"), this, &CodeView::selectAll);
        all->setShortcut(QKeySequence::SelectAll);
        all->setObjectName(QStringLiteral("ToutSelectionnerCode"));
    }
    // Copy must stay the first action and select all the last, as they are reached by their place.
    const QList<QAction*> actions = m_menu->actions();
    actions.front()->setEnabled(m_anchor != m_cursor);
    actions.back()->setEnabled(!m_text.isEmpty());
    m_menu->popup(event->globalPos());
}

QPoint CodeView::pointOf(int line, int column) const
{
    line = std::clamp(line, 0, lineCount() - 1);
    const qsizetype start = m_starts[static_cast<std::size_t>(line)];
    const QString before = m_text.mid(start, std::min<qsizetype>(column, lineEnd(line) - start));
    return QPoint(kMargin - horizontalScrollBar()->value() + fontMetrics().horizontalAdvance(before) + 1,
                  kMargin + (line - verticalScrollBar()->value()) * lineHeight() + lineHeight() / 2);
}
