#include "playback_controller.h"

#include "form_layout.h"
#include "form_services.h"
#include "line_list_view.h"
#include "player_process.h"
#include "playhead_mark.h"
#include "rendering_warnings.h"
#include "voice_meter.h"
#include "voice_mutes.h"

#include "audio/audio_render.h"
#include "audio/decoder.h"
#include "vgm/vgm_writer.h"
#include "playback/renderings.h"

#include <QAction>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <algorithm>
#include <utility>

using namespace sonorak;

namespace {

// How often the playhead, the levels and the position are drawn while a tune plays.
constexpr int kRefreshMilliseconds = 30;

// The position counts whole seconds, as a clock does; the length is rounded, as the status says it.
QString minutes(std::uint64_t samples, bool rounded = false)
{
    const std::uint64_t seconds = (samples + (rounded ? kVgmSampleRate / 2 : 0)) / kVgmSampleRate;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar('0'));
}

} // namespace

class PlaybackController::Starter : public PlayerStarter {
public:
    Starter(PlaybackController& controller, Source source) : m_controller(controller), m_source(source) {}
    void startPlayer(const os::WorkFolder& work, const Bytes& tune, const Timeline& timeline) override
    {
        if (!m_controller.openOutput()) {
            m_controller.m_engine.stop();
            m_controller.m_process.startPlayer(work);
            return;
        }
        // The work file's own bytes (with "Écouter comme la console", the tune as the console
        // plays it), with the timeline its rendering recorded of the lines they come from.
        m_controller.play(m_source, RenderedPlayable(tune, timeline), 0);
    }

private:
    PlaybackController& m_controller;
    Source m_source;
};

PlaybackController::PlaybackController(QMainWindow* window, Ui::TForm1& ui, Document& doc, FormServices& services,
                                       PlayerProcess& process)
    : QObject(window), m_window(*window), m_ui(ui), m_doc(doc), m_services(services), m_process(process),
      m_patternStarter(std::make_unique<Starter>(*this, Source::Pattern)),
      m_melodyStarter(std::make_unique<Starter>(*this, Source::Melody))
{
    setObjectName("Lecture");
    m_timer.setInterval(kRefreshMilliseconds);
    window->menuBar()->installEventFilter(this);
    connect(&m_timer, &QTimer::timeout, this, &PlaybackController::tick);
    connect(&m_process, &PlayerProcess::ended, this, &PlaybackController::playerEnded);
    connect(this, &PlaybackController::ended, this, [this] { playerEnded({}); });

    for (int v = 0; v < kVoiceLists; ++v) {
        m_voiceMarks.push_back(new PlayheadMark(m_ui.ListVoix[static_cast<std::size_t>(v)]));
        // Made in the list's page, so it takes the window's font from the start.
        auto* strip = new VoiceStrip(v, m_ui.ListVoix[static_cast<std::size_t>(v)]->parentWidget());
        m_strips.push_back(strip);
        if (auto* title = window->findChild<QHBoxLayout*>(QStringLiteral("TitreVoix%1").arg(v + 1)))
            title->addWidget(strip);
    }
    m_mutes = new VoiceMutes(m_strips, this);
    connect(m_mutes, &VoiceMutes::changed, this, &PlaybackController::applyMutes);
    // The voice lists scroll as one: the user scrolling any of them takes all away from the tune.
    for (LineListView* view : m_ui.ListVoix)
        connect(view->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
            for (PlayheadMark* mark : m_voiceMarks)
                mark->unfollow();
        });

    m_position = new QLabel(window);
    m_position->setObjectName("PositionLecture");
    window->statusBar()->addPermanentWidget(m_position);
    addActions(window);
}

void PlaybackController::showOnComposer()
{
    for (LineListView* melody : m_ui.ListMelodie)
        m_melodyMarks.push_back(new PlayheadMark(melody));
    for (LineListView* slot : m_ui.ListSlots)
        m_slotMarks.push_back(new PlayheadMark(slot));
    if (m_timer.isActive())
        tick();
}

PlaybackController::~PlaybackController()
{
    m_engine.stop();
    m_output.reset(); // the audio thread ends before the engine goes
}

void PlaybackController::addActions(QMainWindow* window)
{
    QMenu* menu = window->findChild<QMenu*>("Lecture1");
    if (!menu)
        return;
    auto* fromHere = new QAction(QStringLiteral("Jouer à partir d'ici"), window);
    fromHere->setObjectName("JouerIci1");
    fromHere->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5));
    menu->insertAction(m_ui.JouerMelodie1, fromHere);
    connect(fromHere, &QAction::triggered, this, &PlaybackController::playFromHereAsked);

    // After "Arrêter": the loop, then mute and solo per voice.
    const QList<QAction*> actions = menu->actions();
    const int stop = static_cast<int>(actions.indexOf(m_ui.Arreter1));
    QAction* before = stop >= 0 && stop + 1 < actions.size() ? actions[stop + 1] : nullptr;
    m_loop = new QAction(QStringLiteral("Boucle"), window);
    m_loop->setObjectName("Boucle1");
    m_loop->setCheckable(true);
    m_loop->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    m_loop->setStatusTip(QStringLiteral("Répète la pattern, la mélodie ou les lignes cochées de la voix active"));
    menu->insertAction(before, m_loop);
    // Turned on or off while a tune plays, the loop changes from where the tune is.
    connect(m_loop, &QAction::toggled, this, [this] {
        if (m_engine.playing() && m_source != Source::Note)
            play(m_source, m_engine.playable(), m_engine.position() + kOnsetSamples);
    });
    m_mutes->addMenu(menu, before);
}

PlayerStarter& PlaybackController::starter(Source source)
{
    startAfresh();
    return source == Source::Melody ? *m_melodyStarter : *m_patternStarter;
}

// The output opens at the first tune, once: a failure is told once, and the player program plays.
bool PlaybackController::openOutput()
{
    if (!m_outputTried) {
        m_outputTried = true;
        m_output = m_services.audioOutput();
        if (m_output) {
            const std::string problem = m_output->open(m_engine);
            if (!problem.empty()) {
                m_output.reset();
                m_notice = (QStringLiteral("Aucune sortie audio (%1) : les notes saisies ne sont pas jouées et "
                                           "les lectures passent par VGMPLAY.")
                                .arg(QString::fromLocal8Bit(problem.c_str())));
            }
        }
    }
    return m_output != nullptr;
}

QString PlaybackController::takeNotice()
{
    return std::exchange(m_notice, QString());
}

bool PlaybackController::playFromSelection()
{
    startAfresh();
    if (!openOutput())
        return false;
    auto pattern = PatternPlayable(m_doc, m_ui.EcouterConsole1->isChecked());
    const int voice = ActiveVoice(m_doc) >= 0 ? ActiveVoice(m_doc) : m_doc.voix;
    const auto span = pattern->timeline.lineSpan(voice, voice, m_doc.voiceList(voice).selected());
    play(Source::Pattern, std::move(pattern), span ? span->first : 0);
    return true;
}

bool PlaybackController::playNote(int voice, const std::vector<std::string>& lines)
{
    m_userStopped = false;
    if (!openOutput())
        return false;
    NotePreview preview = PreviewNote(lines, voice, m_doc.tempo);
    play(Source::Note, std::move(preview.playable), preview.start);
    return true;
}

bool PlaybackController::playRendering(std::shared_ptr<const Playable> what, std::uint64_t start)
{
    m_userStopped = false;
    if (!openOutput())
        return false;
    play(Source::Note, std::move(what), start);
    return true;
}

void PlaybackController::play(Source source, std::shared_ptr<const Playable> what, std::uint64_t start)
{
    m_process.stop();
    const auto loop = loopRange(source, *what);
    m_engine.play(what, start, loop);
    m_source = source;
    for (auto* marks : {&m_voiceMarks, &m_melodyMarks, &m_slotMarks})
        for (PlayheadMark* mark : *marks)
            mark->follow();
    applyMutes();
    tick();
    m_timer.start();
}

// With "Boucle": the marked lines of the active voice list, else the whole pattern or melody,
// from its first line's sound to the end of the sound (the console's own, whose notes last their
// own rounded frames without "Tempo précis"); a melody that marks a loop row goes round from that
// row, its intro heard once. A note is never looped.
std::optional<SampleRange> PlaybackController::loopRange(Source source, const Playable& what) const
{
    const Timeline& timeline = what.timeline;
    if (!m_loop || !m_loop->isChecked() || source == Source::Note || timeline.steps.empty())
        return std::nullopt;
    SampleRange range{timeline.steps.front().sample, what.stream.samples()};
    if (source == Source::Melody && m_doc.ending.kind == MelodyEnding::Kind::Loop) {
        const auto from = std::find_if(timeline.steps.begin(), timeline.steps.end(),
                                       [&](const TimelineStep& step) { return step.row >= m_doc.ending.row; });
        if (from != timeline.steps.end())
            range.begin = from->sample;
    }
    const LineList* active = ActiveVoiceList(m_doc);
    if (source == Source::Pattern && active) {
        // From the first marked line heard to the end of the last one; the voices keep their
        // own times (on the console they drift apart), so the lines are found in the active one.
        const int voice = ActiveVoice(m_doc);
        const std::vector<int> marked = active->markedLines();
        std::optional<std::pair<std::uint64_t, std::uint64_t>> first, last;
        for (auto i = marked.begin(); i != marked.end() && !first; ++i)
            first = timeline.lineSpan(voice, voice, *i);
        for (auto i = marked.rbegin(); i != marked.rend() && !last; ++i)
            last = timeline.lineSpan(voice, voice, *i);
        if (first && last)
            range = {first->first, last->second};
    }
    return range;
}

bool PlaybackController::stop()
{
    const bool was = playing();
    m_engine.stop();
    m_process.stop();
    m_timer.stop();
    clearMarks();
    return was;
}

bool PlaybackController::playing() const
{
    return m_engine.playing() || m_process.playing();
}

void PlaybackController::applyMutes()
{
    m_engine.setMuted(m_mutes->mutedVoices());
    if (m_timer.isActive())
        tick();
}

void PlaybackController::clearMarks()
{
    for (auto* marks : {&m_voiceMarks, &m_melodyMarks, &m_slotMarks})
        for (PlayheadMark* mark : *marks)
            mark->setRow(-1);
    for (VoiceStrip* strip : m_strips)
        strip->meter()->setLevel(0);
    m_position->clear();
    emit cleared();
}

void PlaybackController::tick()
{
    if (!m_engine.playing()) {
        m_timer.stop();
        clearMarks();
        emit ended();
        return;
    }
    const std::shared_ptr<const Playable> what = m_engine.playable();
    const std::uint64_t at = m_engine.position();
    const Timeline& timeline = what->timeline;
    const TimelineStep* step = timeline.at(at);
    const unsigned muted = m_engine.muted();
    std::vector<int> slotRows(m_slotMarks.size(), -1);
    const bool composer = !m_slotMarks.empty(); // its lists show the playhead once it is built
    for (int v = 0; v < kVoiceLists; ++v) {
        const bool shown = step && m_source != Source::Note && !(muted & (1u << v));
        const ListLine place = shown ? step->voices[static_cast<std::size_t>(v)] : ListLine{};
        const bool pattern = m_source == Source::Pattern;
        m_voiceMarks[static_cast<std::size_t>(v)]->setRow(pattern && place.list == v ? place.line : -1);
        if (!composer)
            continue;
        m_melodyMarks[static_cast<std::size_t>(v)]->setRow(!pattern && shown ? step->row : -1);
        if (!pattern && place.list >= kVoiceLists && place.list - kVoiceLists < kAllSlots)
            slotRows[static_cast<std::size_t>(place.list - kVoiceLists)] = place.line;
    }
    for (std::size_t s = 0; s < m_slotMarks.size(); ++s)
        m_slotMarks[s]->setRow(slotRows[s]);
    const auto levels = m_engine.levels();
    for (std::size_t v = 0; v < m_strips.size(); ++v)
        m_strips[v]->meter()->setLevel(levels[v]);
    // A note heard while it is entered has no place in a tune to show.
    m_position->setText(m_source == Source::Note ? QString()
                                                 : minutes(at) + QStringLiteral(" / ") + minutes(what->stream.samples(), true));
    emit shown(at);
}

// ---- The status bar ----

void PlaybackController::showStatus(const QString& text)
{
    m_window.statusBar()->showMessage(text);
}

// What the status bar said of the tune before is no word on this one, which may yet fail: the
// error box of a play command that fails comes over no "Lecture terminée".
void PlaybackController::startAfresh()
{
    m_userStopped = false;
    m_window.statusBar()->clearMessage();
}

void PlaybackController::playWorkFile(const QString& what, NoteScope scope, std::uint64_t rendered)
{
    if (showNotice() || !playing())
        return;
    const auto tune = m_engine.playing() ? m_engine.playable() : nullptr;
    QString status = QStringLiteral("Lecture de %1%2 (%3)")
                         .arg(what, m_ui.EcouterConsole1->isChecked() ? QStringLiteral(" comme sur la console") : QString(),
                              minutes(tune ? tune->stream.samples() : rendered, true));
    const QString warnings = RenderingWarnings(m_doc, scope);
    if (!warnings.isEmpty())
        status += QStringLiteral(" — ") + warnings;
    showStatus(status);
}

// The note just entered, alone, through the engine from memory; never an error box, as the note
// itself went in.
void PlaybackController::previewNote(int voice, int inserted)
{
    if (inserted <= 0 || !m_ui.EcouterNotes1->isChecked())
        return;
    const LineList& list = m_doc.voiceList(voice);
    const int end = list.selected() < 0 ? list.count() : list.selected();
    std::vector<std::string> note;
    for (int i = end - inserted; i < end; ++i)
        note.emplace_back(list.at(i));
    try {
        if (!playNote(voice, note)) {
            showNotice();
            return;
        }
    } catch (const std::exception& error) {
        showStatus(QStringLiteral("Note non jouée : %1").arg(QString::fromUtf8(error.what())));
        return;
    }
    const std::string_view first = list.at(end - inserted);
    showStatus(QStringLiteral("Écoute de %1").arg(QString::fromLatin1(first.data(), static_cast<qsizetype>(first.size()))));
}

bool PlaybackController::showNotice()
{
    const QString notice = takeNotice();
    if (!notice.isEmpty())
        showStatus(notice);
    return !notice.isEmpty();
}

void PlaybackController::playerEnded(const QString& problem)
{
    if (!problem.isEmpty())
        showStatus(problem);
    else
        showStatus(m_userStopped ? QStringLiteral("Lecture arrêtée") : QStringLiteral("Lecture terminée"));
}

// A menu closed with Escape leaves the keys on the menu bar, its title lit, and the menu bar
// takes the next Escape for itself before any shortcut sees it (it only leaves the bar): that
// Escape stops the tune too. Elsewhere the shortcut of "Arrêter" does.
bool PlaybackController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Once the menu bar has left its keys, which also clears the status bar's message.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier)
            QMetaObject::invokeMethod(this, &PlaybackController::stopByUser, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void PlaybackController::stopByUser()
{
    if (!playing())
        return;
    m_userStopped = true;
    // The player program tells its own end; the engine stops at once.
    const bool engine = m_engine.playing();
    stop();
    if (engine)
        playerEnded({});
}
