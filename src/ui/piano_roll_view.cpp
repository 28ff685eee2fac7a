/*
 * Turns the document's lines into note bars and turns mouse, wheel and key input back into
 * requests. One pair of mappings ties the two together: xOf and yOfRow go from step and row to
 * pixels, stepAt and rowAt go back, and both sides use gridArea, the zoom fields and the scroll
 * bar values. Painting, hit testing and tooltips fetch their notes through notesOf, which reads
 * either a pattern voice or the cached melody layout. The document is never written here; gestures
 * emit signals, and the view catches up when documentChanged is called. After a change of zoom,
 * source, size or document, updateScrollBars must run before a new scroll value is set, since the
 * bars clamp to their current range.
 */
#include "piano_roll_view.h"

#include "time_ruler.h"

#include "model/noise_line.h"
#include "model/note_line.h"
#include "model/note_pitch.h"
#include "model/tempo.h"
#include "editor/unplayable_notes.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace sonorak;

namespace {

// Sizes in viewport pixels. The keyboard, the ruler and the lane keep these sizes at any zoom;
// only the step width and the pitch row height vary.
constexpr int kKeyboardWidth = 64;
constexpr int kRulerHeight = 16;
constexpr int kLaneRowHeight = 9;
constexpr int kLaneGap = 3;
constexpr int kLaneHeight = kDrumRows * kLaneRowHeight;
// In pixels per step and per pitch row. Both minimums must stay above zero, because stepAt and
// rowAt divide by the current size. At 0.5 two steps share one pixel.
constexpr double kMinStepWidth = 0.5, kMaxStepWidth = 64;
constexpr int kMinRowHeight = 4, kMaxRowHeight = 24;
// Room past the longest voice, to click a note in after its end.
constexpr long kRoomSteps = 2 * kStepsPerBar;

// The colour of a note at this attenuation: paler as it is quieter, never quite white.
QColor shaded(const QColor& colour, int volume)
{
    // Volume 0 leaves the colour as it is and 15 mixes in 80 % of white: a red component of 40
    // becomes 40 + 215 * 0.8 = 212.
    const double pale = 0.8 * std::clamp(volume, 0, 15) / 15.0;
    const auto mix = [pale](int c) { return static_cast<int>(c + (255 - c) * pale); };
    return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
}

// What the roll's pointer does, shown where no note is under it.
const QString kHelp = QStringLiteral("Molette : défiler dans le temps ; Ctrl+molette : zoom du temps ; "
                                     "Maj+molette : zoom des hauteurs ; glisser une note : changer sa hauteur ; "
                                     "clic après la fin de la voix active : y saisir une note");

bool isBlackKey(int semitone)
{
    // Semitones count from DO at 0, so callers pass row % kSemitones.
    return semitone == 1 || semitone == 3 || semitone == 6 || semitone == 8 || semitone == 10;
}

} // namespace

QColor PianoRollView::voiceColour(int voice)
{
    static const QColor colours[] = {QColor(40, 100, 220), QColor(30, 150, 60), QColor(225, 125, 15),
                                     QColor(150, 60, 170)};
    // The clamp bounds the index by kVoiceLists, not by the table's size, so the table needs a
    // colour for each voice list.
    return colours[std::clamp(voice, 0, kVoiceLists - 1)];
}

QColor PianoRollView::unplayableColour()
{
    return QColor(200, 0, 0); // as the lists draw such a line
}

// The document is held by reference and must outlive the view.
PianoRollView::PianoRollView(const Document& doc, QWidget* parent) : QAbstractScrollArea(parent), m_doc(doc)
{
    setObjectName("PianoRoll");
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(false);
    horizontalScrollBar()->setSingleStep(24);
    verticalScrollBar()->setSingleStep(m_rowHeight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The user taking the view elsewhere stops it following the playhead, as the lists do.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
        connect(bar, &QScrollBar::actionTriggered, this, [this] { userScrolled(); });
    updateScrollBars();
}

void PianoRollView::setSource(Source source)
{
    // Returning early keeps a drag under way and the playhead when the source does not really
    // change.
    if (source == m_source)
        return;
    m_source = source;
    // A drag names a line of a pattern voice and the playhead a step of the source shown before,
    // so neither has a meaning in the new one.
    m_drag.reset();
    m_playhead = -1;
    updateScrollBars();
    viewport()->update();
}

void PianoRollView::documentChanged()
{
    // Only marks the layout as old. In the melody view updateScrollBars rebuilds it at once
    // through melody(); in the pattern view it waits until someone asks for it.
    m_melodyStale = true;
    updateScrollBars();
    viewport()->update();
    // A line selected elsewhere (in its list, by a command) is brought into sight once.
    const int active = activeVoice();
    // The melody has no selection, hence -1, which also makes the scrolling below stop early.
    const int selected = m_source == Source::Pattern ? m_doc.voiceList(active).selected() : -1;
    if (selected == m_shownSelection && active == m_shownVoice)
        return;
    // Recorded before the gesture test, so that a selection made by a press in the roll is not
    // scrolled to by the next unrelated change of the document.
    m_shownSelection = selected;
    m_shownVoice = active;
    // What the roll's own gestures select is where the user is looking, whatever lines the
    // commands pass by on the way (a press on a list without a selection first selects line 0).
    if (selected < 0 || m_gesture)
        return;
    const QRect grid = gridArea();
    if (xOf(selected) < grid.left() || xOf(selected + 1) > grid.right())
        horizontalScrollBar()->setValue(static_cast<int>(selected * m_stepWidth) - grid.width() / 4);
    std::vector<RollNote> notes;
    notesOf(active, selected, selected + 1, notes);
    // The noise is left out because its lane does not scroll vertically. A line that gives no note
    // has no row to show, so the pitches stay where they are.
    if (!notes.empty() && active != kNoiseVoice) {
        const int y = yOfRow(notes.front().row);
        if (y < grid.top() || y + m_rowHeight > grid.bottom())
            verticalScrollBar()->setValue((kPitches - 1 - notes.front().row) * m_rowHeight - grid.height() / 2);
    }
}

const MelodyRoll& PianoRollView::melody()
{
    // Rebuilt on the first call after a change and then reused. The reference returned is to the
    // member itself, so its content is replaced by the first call that follows another change.
    if (m_melodyStale) {
        m_melody = MelodyRoll(m_doc);
        m_melodyStale = false;
    }
    return m_melody;
}

void PianoRollView::setPlayhead(long step)
{
    if (step == m_playhead)
        return;
    const long was = m_playhead;
    m_playhead = step;
    // Scrolling here goes through setValue, which does not emit actionTriggered, so following the
    // playhead does not switch the following off.
    if (step >= 0 && m_following) {
        const QRect grid = gridArea();
        const double x = xOf(step);
        // The view turns the page before the playhead reaches the edge: once it enters the last
        // eighth of the grid, it is put back one eighth from the left. In an 800 pixel grid it
        // jumps from 700 to 100.
        if (x < grid.left() || x > grid.right() - grid.width() / 8)
            horizontalScrollBar()->setValue(static_cast<int>(step * m_stepWidth) - grid.width() / 8);
    }
    // Only the two columns the playhead leaves and takes.
    for (const long s : {was, step})
        if (s >= 0)
            viewport()->update(QRect(static_cast<int>(xOf(s)) - 2, 0, 5, viewport()->height()));
}

// ---- Geometry ----

QRect PianoRollView::gridArea() const
{
    // The sizes stop at zero when the viewport is smaller than the keyboard, ruler and lane
    // together, so no area gets a negative width or height.
    const QRect all = viewport()->rect();
    return QRect(kKeyboardWidth, kRulerHeight, std::max(0, all.width() - kKeyboardWidth),
                 std::max(0, all.height() - kRulerHeight - kLaneHeight - kLaneGap));
}

QRect PianoRollView::laneArea() const
{
    const QRect grid = gridArea();
    // QRect::bottom() is the last row of pixels inside the grid, hence the + 1 before the gap.
    return QRect(grid.left(), grid.bottom() + 1 + kLaneGap, grid.width(), kLaneHeight);
}

long PianoRollView::steps() const
{
    // A const method cannot rebuild the layout, so a stale one counts as empty. updateScrollBars
    // calls melody() first for that reason.
    if (m_source == Source::Melody)
        return m_melodyStale ? 0 : m_melody.steps();
    long longest = 0;
    for (int v = 0; v < kVoiceLists; ++v)
        longest = std::max<long>(longest, m_doc.voiceList(v).count());
    return longest;
}

int PianoRollView::activeVoice() const
{
    // A negative answer from ActiveVoice falls back on the document's own voix.
    const int active = ActiveVoice(m_doc);
    return active >= 0 ? active : m_doc.voix;
}

void PianoRollView::updateScrollBars()
{
    // Must come before steps(), which answers 0 while the layout is stale and would shrink the
    // range to the spare room alone.
    if (m_source == Source::Melody)
        melody();
    const QRect grid = gridArea();
    const double span = static_cast<double>(steps() + kRoomSteps) * m_stepWidth;
    // Computed in double and capped before the cast, because a long tune at a high zoom could
    // exceed what the scroll bar's int holds. A span narrower than the grid gives a range of 0.
    horizontalScrollBar()->setRange(0, static_cast<int>(std::min<double>(INT32_MAX / 2, std::max(0.0, span - grid.width()))));
    horizontalScrollBar()->setPageStep(std::max(1, grid.width()));
    verticalScrollBar()->setRange(0, std::max(0, kPitches * m_rowHeight - grid.height()));
    verticalScrollBar()->setPageStep(std::max(1, grid.height()));
    verticalScrollBar()->setSingleStep(m_rowHeight);
}

double PianoRollView::xOf(long step) const
{
    // Kept as a double so that fractional step widths do not add up rounding errors. With the grid
    // at 64, 6 pixels a step and a scroll of 20, step 10 lies at 64 + 60 - 20 = 104.
    return gridArea().left() + static_cast<double>(step) * m_stepWidth - horizontalScrollBar()->value();
}

long PianoRollView::stepAt(int x) const
{
    // The inverse of xOf. Floor rather than a plain cast, so that a point left of step 0 gives -1
    // and not 0. With the same numbers, x = 104 gives step 10 and x = 103 gives 59 / 6, that is
    // step 9.
    return static_cast<long>(std::floor((x - gridArea().left() + horizontalScrollBar()->value()) / m_stepWidth));
}

long PianoRollView::firstStep() const
{
    return std::max(0L, stepAt(gridArea().left()));
}

int PianoRollView::yOfRow(int row) const
{
    // Rows count upward and pixels downward: row kPitches - 1 is at the top of the scrolled
    // content and row 0 at its foot.
    return gridArea().top() + (kPitches - 1 - row) * m_rowHeight - verticalScrollBar()->value();
}

int PianoRollView::yOfLane(int row) const
{
    return laneArea().top() + (kDrumRows - 1 - row) * kLaneRowHeight;
}

int PianoRollView::rowAt(int y) const
{
    // With 8 pixel rows and no scroll, a point 24 pixels under the grid's top is 3 rows down, so
    // row kPitches - 4. The clamp lets a drag leave the grid and stay on the nearest pitch in the
    // range.
    const int fromTop = (y - gridArea().top() + verticalScrollBar()->value()) / m_rowHeight;
    return std::clamp(kPitches - 1 - fromTop, 0, kPitches - 1);
}

int PianoRollView::laneRowAt(int y) const
{
    return std::clamp(kDrumRows - 1 - (y - laneArea().top()) / kLaneRowHeight, 0, kDrumRows - 1);
}

QPoint PianoRollView::cellCentre(long step, int row, bool noise) const
{
    const int x = static_cast<int>(xOf(step) + m_stepWidth / 2);
    return QPoint(x, noise ? yOfLane(row) + kLaneRowHeight / 2 : yOfRow(row) + m_rowHeight / 2);
}

void PianoRollView::centreOn(long step, int row)
{
    const QRect grid = gridArea();
    // The scroll bars clamp these values, so a cell near the start or the extreme pitches ends up
    // off centre.
    horizontalScrollBar()->setValue(static_cast<int>(step * m_stepWidth) - grid.width() / 2);
    verticalScrollBar()->setValue((kPitches - 1 - row) * m_rowHeight - grid.height() / 2);
}

QRect PianoRollView::barOf(const RollNote& note) const
{
    const bool noise = note.voice == kNoiseVoice;
    // Both ends are floored on their own instead of adding a rounded width, so a note ending where
    // the next begins shares its edge with it at a fractional zoom.
    const int x0 = static_cast<int>(std::floor(xOf(note.start)));
    const int x1 = static_cast<int>(std::floor(xOf(note.start + note.length)));
    const int y = noise ? yOfLane(note.row) : yOfRow(note.row);
    // From 3 pixels a step, one pixel is left free so that neighbours look separate: 4 steps of 6
    // pixels give a bar of 23. Below that, a note shorter than a pixel still gets a width of 1.
    return QRect(x0, y, std::max(1, x1 - x0 - (m_stepWidth >= 3 ? 1 : 0)), noise ? kLaneRowHeight : m_rowHeight);
}

// Callers that reuse a vector clear it first, and ask for a single step with the range step, step
// + 1. Not const, because melody() may have to rebuild the layout.
void PianoRollView::notesOf(int voice, long first, long last, std::vector<RollNote>& out)
{
    if (m_source == Source::Melody) {
        melody().notes(voice, first, last, out);
        return;
    }
    // Stays 0 if StepFrames throws, so a pattern with an unusable tempo still shows its notes.
    long stepFrames = 0;
    try {
        stepFrames = StepFrames(m_doc.tempo);
    } catch (const std::exception&) {
        // No tempo plays a line: glides are drawn flat.
    }
    PatternNotes(m_doc.voiceList(voice), voice, first, last, stepFrames, out);
}

std::optional<RollNote> PianoRollView::noteAt(const QPoint& point)
{
    // Points on the ruler, the keyboard or the gap between grid and lane belong to no note.
    const bool lane = laneArea().contains(point);
    if (!lane && !gridArea().contains(point))
        return std::nullopt;
    const long step = stepAt(point.x());
    const int row = lane ? laneRowAt(point.y()) : rowAt(point.y());
    // The active voice first: its notes stand over the ghosts.
    const int active = activeVoice();
    // The active voice is tried a second time at its ordinary place, which changes nothing, since
    // a hit would have returned already. The lane test in the loop keeps the noise to the lane and
    // the tone voices to the grid, even when the noise is active.
    const int order[] = {active, 0, 1, 2, kNoiseVoice};
    std::vector<RollNote> notes;
    for (const int voice : order) {
        if ((voice == kNoiseVoice) != lane)
            continue;
        notes.clear();
        notesOf(voice, step, step + 1, notes);
        if (auto note = NoteAt(notes, step, row))
            return note;
    }
    return std::nullopt;
}

std::optional<QRect> PianoRollView::noteRect(int voice, int line)
{
    std::vector<RollNote> notes;
    // A line number here means a line of a pattern voice, so the melody has no answer.
    if (m_source == Source::Melody)
        return std::nullopt;
    notesOf(voice, line, line + 1, notes);
    // The note sounding at this step may have started on an earlier line; it counts only if it
    // belongs to the line asked for. The bar returned may lie outside the visible area when the
    // view is scrolled away.
    for (const RollNote& note : notes)
        if (note.line == line)
            return barOf(note);
    return std::nullopt;
}

// ---- Painting ----

void PianoRollView::paintNote(QPainter& painter, const RollNote& note, bool ghost, bool selected) const
{
    const QRect bar = barOf(note);
    QColor colour = note.unplayable ? unplayableColour() : voiceColour(note.voice);
    QColor fill = shaded(colour, note.volume);
    if (ghost) {
        // A ghost is drawn at attenuation 10 or more, so a loud note of another voice does not
        // compete with the active one. The alpha lets the grid lines show through.
        fill = shaded(colour, std::max(note.volume, 10));
        fill.setAlpha(150);
    }
    QBrush brush(fill);
    if (!ghost && (note.shape == RollShape::Decay || note.shape == RollShape::Swell)) {
        // An attenuation sweep fades the bar toward its end, or swells it from pale.
        QLinearGradient gradient(bar.topLeft(), bar.topRight());
        const QColor pale = shaded(colour, 14);
        gradient.setColorAt(0, note.shape == RollShape::Decay ? fill : pale);
        gradient.setColorAt(1, note.shape == RollShape::Decay ? pale : fill);
        brush = QBrush(gradient);
    }
    const QColor edge = ghost ? Qt::transparent : colour.darker(130);
    painter.setPen(selected ? QPen(Qt::black, 2) : (ghost ? QPen(Qt::NoPen) : QPen(edge, 1)));
    painter.setBrush(brush);
    if (note.shape == RollShape::Glide && note.glide != 0) {
        // A glissando: the bar leaves its row and reaches the pitch heard at its end.
        const double rise = note.glide * m_rowHeight;
        QPainterPath path;
        path.moveTo(bar.left(), bar.top());
        path.lineTo(bar.right(), bar.top() - rise);
        path.lineTo(bar.right(), bar.bottom() - rise);
        path.lineTo(bar.left(), bar.bottom());
        path.closeSubpath();
        painter.drawPath(path);
    } else if (bar.width() <= 2) {
        // An outline would cover the whole of so narrow a bar and hide its shade, so it is filled
        // without one.
        painter.fillRect(bar, brush);
    } else {
        // A one pixel pen draws one pixel beyond the rectangle's width and height; the adjustment
        // keeps the outline inside the bar.
        painter.drawRect(bar.adjusted(0, 0, -1, -1));
    }
}

void PianoRollView::paintKeyboard(QPainter& painter) const
{
    const QRect grid = gridArea();
    painter.setClipRect(QRect(0, grid.top(), kKeyboardWidth, grid.height()));
    painter.fillRect(QRect(0, grid.top(), kKeyboardWidth, grid.height()), Qt::white);
    // The upper edge has the higher row number, so the loop runs from bottom to top.
    const int top = rowAt(grid.top()), bottom = rowAt(grid.bottom());
    QFont small = font();
    small.setPixelSize(std::clamp(m_rowHeight, 7, 10));
    painter.setFont(small);
    for (int row = bottom; row <= top; ++row) {
        const int y = yOfRow(row);
        const int semitone = row % kSemitones;
        if (isBlackKey(semitone)) {
            painter.fillRect(QRect(kKeyboardWidth / 2, y, kKeyboardWidth / 2, m_rowHeight), QColor(40, 40, 40));
        } else if (semitone == 0) {
            painter.setPen(QColor(90, 90, 90));
            painter.drawLine(kKeyboardWidth / 2, y + m_rowHeight - 1, kKeyboardWidth - 1, y + m_rowHeight - 1);
            // The octave's DO carries its name, as the Octave group numbers the octaves.
            const QRect label(2, y + m_rowHeight - 12, kKeyboardWidth / 2 - 2, 12);
            // The label is 12 pixels high whatever the row height and stands on the foot of its
            // row. At low zooms it reaches over the rows above, whose black keys fill only the
            // right half and leave it readable.
            painter.drawText(label, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("DO %1").arg(row / kSemitones));
        }
    }
    painter.setPen(QColor(120, 120, 120));
    painter.drawLine(kKeyboardWidth - 1, grid.top(), kKeyboardWidth - 1, grid.bottom());
    // The lane lies outside the clip set for the keys, so the clip has to go before the pads are
    // painted.
    painter.setClipping(false);

    // The lane's pads, by name.
    const QRect lane = laneArea();
    painter.fillRect(QRect(0, lane.top(), kKeyboardWidth, lane.height()), QColor(245, 240, 248));
    small.setPixelSize(kLaneRowHeight - 1);
    painter.setFont(small);
    painter.setPen(QColor(70, 40, 80));
    for (int row = 0; row < kDrumRows; ++row) {
        // A lane row can stand for several pads and takes the name of the first, so each row needs
        // at least one.
        const QString name = QString::fromUtf8(kDrumPads[DrumRowPads(row).front()].name);
        const QRect label(2, yOfLane(row), kKeyboardWidth - 4, kLaneRowHeight);
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, painter.fontMetrics().elidedText(name, Qt::ElideRight, label.width()));
    }
}

void PianoRollView::paintRuler(QPainter& painter, long first, long last) const
{
    const QRect ruler(kKeyboardWidth, 0, gridArea().width(), kRulerHeight);
    painter.fillRect(QRect(0, 0, viewport()->width(), kRulerHeight), palette().window());
    painter.setClipRect(ruler);
    QFont small = font();
    small.setPixelSize(9);
    painter.setFont(small);
    painter.setPen(palette().windowText().color());
    // Bars numbered from 1, every one while they are wide enough for their number.
    const long every = std::max(1L, static_cast<long>(std::ceil(28 / (kStepsPerBar * m_stepWidth))));
    for (long bar = first / kStepsPerBar; bar * kStepsPerBar < last; ++bar) {
        // Numbers need about 28 pixels. A bar 8 pixels wide gives ceil(3.5) = 4, so bars 1, 5, 9
        // and so on are marked. Testing the bar's own index keeps the same bars marked while
        // scrolling.
        if (bar % every)
            continue;
        const int x = static_cast<int>(xOf(bar * kStepsPerBar));
        painter.drawLine(x, kRulerHeight - 5, x, kRulerHeight - 1);
        painter.drawText(QRect(x + 2, 0, 60, kRulerHeight - 2), Qt::AlignLeft | Qt::AlignVCenter, QString::number(bar + 1));
    }
    painter.setClipping(false);
}

void PianoRollView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QRect grid = gridArea();
    const QRect lane = laneArea();
    const long first = std::max(0L, stepAt(grid.left()));
    // One step past the one at the right edge, so that a step cut by the edge is still within the
    // range.
    const long last = stepAt(grid.right()) + 1;
    // The row starts below are read from m_melody directly, so the layout must be fresh before
    // that.
    if (m_source == Source::Melody)
        melody();

    // The rows: the black keys' darker, a line under each DO.
    painter.fillRect(grid, QColor(252, 252, 252));
    const int topRow = rowAt(grid.top()), bottomRow = rowAt(grid.bottom());
    for (int row = bottomRow; row <= topRow; ++row) {
        const int y = yOfRow(row);
        if (isBlackKey(row % kSemitones))
            painter.fillRect(QRect(grid.left(), y, grid.width(), m_rowHeight), QColor(236, 238, 242));
        if (row % kSemitones == 0)
            painter.fillRect(QRect(grid.left(), y + m_rowHeight - 1, grid.width(), 1), QColor(200, 200, 210));
    }
    painter.fillRect(lane, QColor(248, 245, 250));
    for (int row = 0; row < kDrumRows; row += 2)
        painter.fillRect(QRect(lane.left(), yOfLane(row), lane.width(), kLaneRowHeight), QColor(240, 235, 244));

    // The time: a line a beat while there is room for it, a darker one a bar; in the melody, one
    // at the start of each row.
    const bool beats = m_stepWidth * kStepsPerBeat >= 6;
    // Starts on the beat at or before the first visible step, to stay on multiples of a beat. The
    // keyboard is painted later and covers a line that falls to the left of the grid.
    for (long step = first - first % kStepsPerBeat; step <= last; step += kStepsPerBeat) {
        const bool bar = step % kStepsPerBar == 0;
        if (!bar && !beats)
            continue;
        const int x = static_cast<int>(xOf(step));
        const QColor colour = bar ? QColor(185, 185, 195) : QColor(225, 225, 232);
        painter.fillRect(QRect(x, grid.top(), 1, grid.height()), colour);
        painter.fillRect(QRect(x, lane.top(), 1, lane.height()), colour);
    }
    if (m_source == Source::Melody) {
        const auto& rows = m_melody.rows();
        auto it = std::lower_bound(rows.begin(), rows.end(), first,
                                   [](const MelodyRoll::RowStart& r, long step) { return r.step < step; });
        // lower_bound finds the first row starting at or after the first visible step; one step
        // back takes the row already under way. With rows at 0, 8 and 16 and the view starting at
        // 10, it goes from 16 back to 8. The rows must be in order of step.
        if (it != rows.begin())
            --it;
        for (; it != rows.end() && it->step <= last; ++it) {
            const int x = static_cast<int>(xOf(it->step));
            painter.fillRect(QRect(x, grid.top(), 2, grid.height() + kLaneGap + lane.height()), QColor(120, 120, 170));
        }
    }

    // Where the active voice ends: a click from there on enters a note.
    const int active = activeVoice();
    if (m_source == Source::Pattern) {
        // The same bound as the entry test in mousePressEvent; the two must change together, or
        // the mark would no longer show where a click enters a note.
        const long end = m_doc.voiceList(active).count() - 1;
        if (end >= first && end <= last) {
            const QRect area = active == kNoiseVoice ? lane : grid;
            painter.fillRect(QRect(static_cast<int>(xOf(end)), area.top(), 2, area.height()), voiceColour(active).lighter(150));
        }
    }

    // The other voices' ghost notes, then the active voice's over them.
    const LineList& activeList = m_doc.voiceList(active);
    const int selected = m_source == Source::Pattern ? activeList.selected() : -1;
    // The first pass draws the voices that are not active, the second the active one, so its bars
    // end up on top whatever its number.
    for (const bool ghosts : {true, false}) {
        for (int voice = 0; voice < kVoiceLists; ++voice) {
            if ((voice != active) != ghosts)
                continue;
            m_notes.clear();
            notesOf(voice, first, last, m_notes);
            painter.setClipRect(voice == kNoiseVoice ? lane : grid);
            for (const RollNote& note : m_notes) {
                // The note being dragged is left out here and drawn after the loops, on the row it
                // would go to and above the others.
                if (m_drag && m_drag->voice == voice && m_drag->line == note.line)
                    continue;
                const bool isSelected = !ghosts && selected >= note.start && selected < note.start + note.length;
                // The noise keeps its full look when it is not active, since no other voice shares
                // the lane with it.
                paintNote(painter, note, ghosts && voice != kNoiseVoice, isSelected);
            }
        }
    }
    if (m_drag) {
        RollNote moved = *m_drag;
        moved.row = m_dragRow;
        moved.glide = m_drag->glide;
        painter.setClipRect(moved.voice == kNoiseVoice ? lane : grid);
        paintNote(painter, moved, false, true);
    }
    // The selected line of the active voice, as a thin column.
    if (selected >= first && selected <= last) {
        // Having no selection is -1 and the first visible step is at least 0, so the range test
        // also covers that case. The playhead's test below relies on the same thing.
        const QRect area = active == kNoiseVoice ? lane : grid;
        painter.setClipRect(area);
        painter.setPen(QPen(QColor(0, 0, 0, 110), 1, Qt::DotLine));
        const int x = static_cast<int>(xOf(selected));
        painter.drawLine(x, area.top(), x, area.bottom());
    }
    painter.setClipping(false);

    // The playhead, across the grid and the lane.
    if (m_playhead >= first && m_playhead <= last) {
        const int x = static_cast<int>(xOf(m_playhead));
        painter.fillRect(QRect(x, kRulerHeight, 2, lane.bottom() - kRulerHeight), QColor(0, 150, 0));
    }

    // The ruler and the keyboard come last so that they cover what the steps cut by the left edge
    // have painted outside the grid.
    paintRuler(painter, first, last);
    paintKeyboard(painter);
}

// ---- Input ----

template <typename Request>
void PianoRollView::ask(const Request& request)
{
    // The flag holds only while the signal is being handled. It keeps documentChanged from
    // scrolling as long as the receiver updates the document and calls it within the emit, not
    // through a queued connection.
    m_gesture = true;
    request();
    m_gesture = false;
}

void PianoRollView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    // The melody is read only, so a press there does no more than take the focus.
    if (event->button() != Qt::LeftButton || m_source != Source::Pattern)
        return;
    const QPoint point = event->position().toPoint();
    // Notes of the other voices count too, so a press on a ghost past the active voice's end picks
    // that note instead of entering a new one.
    if (const auto note = noteAt(point)) {
        // The drag starts on every press on a note; a release on the same row makes it a plain
        // click. It is a copy, so it keeps the note as it was at the press.
        m_drag = note;
        m_dragRow = note->row;
        ask([&] { emit notePressed(note->voice, note->line); });
        return;
    }
    const bool lane = laneArea().contains(point);
    if (!lane && !gridArea().contains(point))
        return;
    // Past the end of the active voice (the noise's in the lane, a tone voice's in the grid).
    int voice = kNoiseVoice;
    if (!lane) {
        voice = activeVoice();
        // The grid has no rows for the noise, so a click there with the noise active goes to voice
        // 0.
        if (voice == kNoiseVoice)
            voice = 0;
    }
    // With a count of 9, clicks from step 8 on ask for an entry. The step clicked is not passed
    // on, only the voice and the row.
    if (stepAt(point.x()) >= m_doc.voiceList(voice).count() - 1)
        ask([&] { emit entryAsked(voice, lane ? laneRowAt(point.y()) : rowAt(point.y())); });
}

void PianoRollView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_drag && !(event->buttons() & Qt::LeftButton)) {
        // The button went up elsewhere (an error box took the release): no drag goes on.
        m_drag.reset();
        viewport()->update();
    }
    if (!m_drag)
        return;
    // Only the height matters: a drag changes the pitch or the drum row and never the time.
    const int y = event->position().toPoint().y();
    const int row = m_drag->voice == kNoiseVoice ? laneRowAt(y) : rowAt(y);
    if (row == m_dragRow)
        return;
    const QRect before = barOf(RollNote{*m_drag}).adjusted(-2, -2, 2, 2);
    RollNote moved = *m_drag;
    moved.row = m_dragRow;
    const QRect was = barOf(moved).adjusted(-2, -2, 2, 2);
    m_dragRow = row;
    moved.row = row;
    // The bar where it was, where it is now and its row of origin; a glide's slope beside.
    const int slope = static_cast<int>(std::abs(m_drag->glide) * m_rowHeight) + 2;
    // The slope is added above and below because a glide may go either way: 2 rows of 8 pixels
    // give 18 with the margin. Without it, parts of a sloped bar would stay behind on the screen.
    viewport()->update(was.adjusted(0, -slope, 0, slope));
    viewport()->update(barOf(moved).adjusted(-2, -slope - 2, 2, slope + 2));
    viewport()->update(before);
}

void PianoRollView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_drag || event->button() != Qt::LeftButton)
        return;
    const RollNote note = *m_drag;
    const int row = m_dragRow;
    // Ended before the request is sent, so that a repaint during its handling does not draw the
    // bar as still dragged. The copies above keep what the signal needs.
    m_drag.reset();
    viewport()->update();
    // Back on its own row, the note has not moved and nothing is asked.
    if (row != note.row)
        ask([&] { emit noteDragged(note.voice, note.line, row); });
}

bool PianoRollView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (const auto note = noteAt(help->pos()))
            QToolTip::showText(help->globalPos(), noteTip(*note), viewport());
        else
            QToolTip::showText(help->globalPos(), kHelp, viewport());
        return true;
    }
    // The base class hands the viewport's paint, mouse and wheel events to the handlers of this
    // class, so what is not a tooltip must go on to it.
    return QAbstractScrollArea::viewportEvent(event);
}

// A note's line as its list shows it; the drum's name in the lane; why the chip cannot play it.
QString PianoRollView::noteTip(const RollNote& note) const
{
    // A melody note's line number counts within the list of its slot, not within a voice of the
    // pattern.
    const LineList& list = m_source == Source::Pattern ? m_doc.voiceList(note.voice) : m_doc.slotList(note.slot);
    const std::string_view line = list.at(note.line);
    QString tip = QString::fromLatin1(line.data(), static_cast<int>(line.size()));
    if (note.voice == kNoiseVoice)
        tip += QStringLiteral(" — ") + QString::fromUtf8(kDrumPads[DrumPadOf(line)].name);
    if (note.unplayable)
        tip += QStringLiteral("\n") + QString::fromStdString(UnplayableNoteTip(line));
    return tip;
}

void PianoRollView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && m_source == Source::Pattern) {
        ask([&] { emit deleteAsked(); });
        event->accept();
        return;
    }
    // The base class scrolls with the arrow and page keys.
    QAbstractScrollArea::keyPressEvent(event);
}

void PianoRollView::wheelEvent(QWheelEvent* event)
{
    const QPoint angle = event->angleDelta();
    // Some platforms turn a wheel with Shift into a horizontal one.
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    const QPoint at = event->position().toPoint();
    // Ctrl is tested first and wins over Shift. A wheel notch is 120 units, so one notch takes 6
    // pixels a step to 7.5 or 4.8. As a power, a notch forward and one back cancel out, unless a
    // limit was reached. Shift changes the row height by one pixel an event.
    if (event->modifiers() & Qt::ControlModifier)
        zoomTime(std::pow(1.25, delta / 120.0), at.x());
    else if (event->modifiers() & Qt::ShiftModifier)
        zoomPitch(delta > 0 ? 1 : delta < 0 ? -1 : 0, at.y());
    else if (angle.y() != 0) {
        // Setting the bar's value by program does not emit actionTriggered, so the end of the
        // following has to be declared here.
        userScrolled();
        // Turning the wheel up goes back in time, one beat a notch. The step counts for at least 3
        // pixels, so that a notch still moves a useful distance at the smallest zooms.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() -
                                        static_cast<int>(delta / 120.0 * kStepsPerBeat * std::max(m_stepWidth, 3.0)));
    } else {
        // Reached by a wheel turned sideways without Ctrl or Shift; it moves the pitches three
        // rows a notch.
        userScrolled();
        verticalScrollBar()->setValue(verticalScrollBar()->value() - delta / 120 * 3 * m_rowHeight);
    }
    event->accept();
}

// The step under the pointer stays under it.
void PianoRollView::zoomTime(double factor, int anchorX)
{
    const double width = std::clamp(m_stepWidth * factor, kMinStepWidth, kMaxStepWidth);
    if (width == m_stepWidth)
        return;
    // The place under the pointer in fractional steps, taken while the old width still applies. A
    // pointer 300 pixels into the grid at 6 pixels a step and no scroll is at step 50; at 7.5 the
    // scroll becomes 375 - 300 = 75.
    const double anchor = (anchorX - gridArea().left() + horizontalScrollBar()->value()) / m_stepWidth;
    m_stepWidth = width;
    // The range must grow first, or the new value would be cut to the old one.
    updateScrollBars();
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(anchor * m_stepWidth - (anchorX - gridArea().left()))));
    viewport()->update();
}

// The pitch under the pointer stays under it.
void PianoRollView::zoomPitch(int step, int anchorY)
{
    const int height = std::clamp(m_rowHeight + step, kMinRowHeight, kMaxRowHeight);
    if (height == m_rowHeight)
        return;
    // In rows from the top of the content, not a pitch number. At 8 pixels a row, a scroll of 160
    // and a pointer 80 pixels down give 30; at 9 pixels the scroll becomes 270 - 80 = 190.
    const double anchor = static_cast<double>(anchorY - gridArea().top() + verticalScrollBar()->value()) / m_rowHeight;
    m_rowHeight = height;
    updateScrollBars();
    verticalScrollBar()->setValue(static_cast<int>(std::lround(anchor * m_rowHeight - (anchorY - gridArea().top()))));
    viewport()->update();
}

void PianoRollView::scrollContentsBy(int, int)
{
    // The whole viewport is painted again instead of shifting its pixels, because the keyboard
    // stays still when the time scrolls and the ruler when the pitches do.
    viewport()->update();
}

void PianoRollView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Comes before the first placement, which needs the vertical range to be known.
    updateScrollBars();
    if (!m_placed && gridArea().height() > 0) { // octaves 3 and 4 in sight at first, where tunes mostly lie
        m_placed = true;
        // Row 48 is 4 * 12, the DO where octave 4 begins, so the border of the two octaves lands
        // in the middle. Done once, when the grid first has a height, so later resizes leave the
        // user's place alone.
        verticalScrollBar()->setValue((kPitches - 1 - 48) * m_rowHeight - gridArea().height() / 2);
    }
}
