#pragma once
// The piano roll: the voices' notes on a pitch × time grid, the twelve notes of octaves 0 to 7
// from bottom to top beside a keyboard, the noise's drum pads on a lane of their own at the
// bottom, time from left to right with the beats and bars of the time ruler. The active voice is
// drawn over the others' ghost notes. It shows the pattern editor's voices, or the composer's
// arranged melody (read only), and paints only the steps in sight.
//
// It keeps no selection of its own: the lists' selection is drawn from the document, and a press,
// a drag, a click past a voice's end or the Delete key is handed to the window as a request.
#include "editor/piano_roll.h"
#include "vgm/melody_roll.h"

#include <QAbstractScrollArea>

#include <optional>

class PianoRollView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Source { Pattern, Melody };

    explicit PianoRollView(const sonorak::Document& doc, QWidget* parent = nullptr);
    // The colour of voice `voice` (0..2, the noise 3), and of a note the chip cannot play.
    static QColor voiceColour(int voice);
    static QColor unplayableColour();

    Source source() const { return m_source; }
    void setSource(Source source);
    // The document changed: the roll draws it again (the melody's layout is made again when shown).
    void documentChanged();
    // The step heard (-1: none); the roll keeps it in sight unless the user scrolled away.
    void setPlayhead(long step);
    long playhead() const { return m_playhead; }
    // A new tune: the roll follows the playhead again.
    void follow() { m_following = true; }
    bool following() const { return m_following; }
    // The melody's layout, for the playhead's place.
    const sonorak::MelodyRoll& melody();

    // Where things stand in the viewport: a note's bar, the centre of a cell of the grid (the
    // lane's for the noise). For the tests and the user's pointer alike.
    std::optional<QRect> noteRect(int voice, int line);
    QPoint cellCentre(long step, int row, bool noise) const;
    double stepWidth() const { return m_stepWidth; }
    int rowHeight() const { return m_rowHeight; }
    // The first step in sight.
    long firstStep() const;
    // Brings step `step` and row `row` into the middle of the view.
    void centreOn(long step, int row);

signals:
    void notePressed(int voice, int line);
    void noteDragged(int voice, int line, int row);
    void entryAsked(int voice, int row);
    void deleteAsked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // The areas of the viewport.
    QRect gridArea() const;  // the pitches, right of the keyboard, under the ruler
    QRect laneArea() const;  // the drum pads, under the grid
    long steps() const;      // steps the view spans
    int activeVoice() const;
    void updateScrollBars();
    double xOf(long step) const;
    long stepAt(int x) const;
    int yOfRow(int row) const;  // the top of a pitch row
    int yOfLane(int row) const; // the top of a lane row
    int rowAt(int y) const;     // the pitch row under y, clamped to the grid
    int laneRowAt(int y) const; // the lane row under y, clamped to the lane
    void notesOf(int voice, long first, long last, std::vector<sonorak::RollNote>& out);
    std::optional<sonorak::RollNote> noteAt(const QPoint& point);
    QRect barOf(const sonorak::RollNote& note) const;
    void paintNote(class QPainter& painter, const sonorak::RollNote& note, bool ghost, bool selected) const;
    void paintKeyboard(QPainter& painter) const;
    void paintRuler(QPainter& painter, long first, long last) const;
    void zoomTime(double factor, int anchorX);
    void zoomPitch(int step, int anchorY);
    void userScrolled() { m_following = false; }
    QString noteTip(const sonorak::RollNote& note) const;
    // Hands a gesture's request to the window; the selection it makes is not scrolled to.
    template <typename Request>
    void ask(const Request& request);

    const sonorak::Document& m_doc;
    Source m_source = Source::Pattern;
    sonorak::MelodyRoll m_melody;
    bool m_melodyStale = true;
    double m_stepWidth = 6;
    int m_rowHeight = 8;
    long m_playhead = -1;
    bool m_following = true;
    bool m_placed = false; // the pitches first brought into sight
    // A drag under way: the note pressed and the row it would go to.
    std::optional<sonorak::RollNote> m_drag;
    int m_dragRow = -1;
    std::vector<sonorak::RollNote> m_notes; // reused by every paint
    int m_shownSelection = -1, m_shownVoice = -1; // the selection last brought into sight
    bool m_gesture = false; // a request of the roll's own is being handled
};
