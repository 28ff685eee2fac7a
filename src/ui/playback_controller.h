#pragma once
// The window's playback through the editor's own engine: the play commands, the note heard while
// it is entered, play from the selected line, the loop, mute and solo, and while a tune plays the
// line heard in each list, the voices' levels and the position in the status bar. Without a sound
// output the play commands fall back to the player program, and the status bar says so once.
#include "editor/unplayable_notes.h"
#include "playback/sdl_output.h"
#include "render/play_commands.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class FormServices;
class PlayerProcess;
class PlayheadMark;
class QAction;
class QLabel;
class QMainWindow;
class VoiceMutes;
class VoiceStrip;
namespace Ui {
struct TForm1;
}

class PlaybackController : public QObject {
    Q_OBJECT
public:
    enum class Source { Pattern, Melody, Note };

    PlaybackController(QMainWindow* window, Ui::TForm1& ui, sonorak::Document& doc, FormServices& services,
                       PlayerProcess& process);
    ~PlaybackController() override;
    // The melody composer is built: the playhead shows on its lists too.
    void showOnComposer();

    // What the play commands hand their work file to: the engine plays the pattern or the melody
    // from memory when it has an output, else the player program plays the file. Each play
    // started here ends as "Lecture terminée" unless the user stops it; the status of what played
    // before is taken away, so a play that fails is not told as ended.
    sonorak::PlayerStarter& starter(Source source);
    // Plays the pattern from the selected line of the active voice list ("Jouer à partir d'ici").
    // Throws like the VGM writer; false when there is no sound output.
    bool playFromSelection();
    // Plays the lines of one note, alone, on the channel of `voice`. False when there is no sound
    // output. Throws like the VGM writer.
    bool playNote(int voice, const std::vector<std::string>& lines);
    // Plays a rendering of the console's (a bank's song with its effects, an effect alone) from
    // sample `start`, without a playhead. False when there is no sound output.
    bool playRendering(std::shared_ptr<const sonorak::Playable> what, std::uint64_t start);
    // Stops what plays, engine or player program; false when nothing played.
    bool stop();
    bool playing() const;
    // What plays, or played last.
    Source source() const { return m_source; }

    // The status bar after a play command that ran: what plays (`what`, "la pattern"), as the
    // console plays it or not, for how long, with the warnings of its rendering of `scope`; or
    // why nothing sounds.
    void playWorkFile(const QString& what, sonorak::NoteScope scope, std::uint64_t rendered = 0);
    // Plays the `inserted` lines just entered before the selection of `voice` when "Écouter les
    // notes saisies" is on, and says so in the status bar.
    void previewNote(int voice, int inserted);
    // Shows why the engine has no sound, the one time it is told; true when it did.
    bool showNotice();
    // "Arrêter": the end of the playback is told as the user's.
    void stopByUser();

    // Why nothing sounds from the engine, told once: the first time the output failed to open,
    // then empty.
    QString takeNotice();

    sonorak::Engine& engine() { return m_engine; }
    // Draws the playhead, the levels and the position where the engine is, or takes them away
    // once nothing plays: what the refresh timer runs while a tune plays.
    void tick();

signals:
    // The engine played to the end of what it played.
    void ended();
    // The playhead, the levels and the position were drawn for sample `sample`.
    void shown(quint64 sample);
    // Nothing plays any more: the playhead, the levels and the position were taken away.
    void cleared();
    // "Jouer à partir d'ici" was chosen: the window runs it as a command.
    void playFromHereAsked();

protected:
    // Escape on the menu bar stops the tune, as it does everywhere else.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Starter;

    void playerEnded(const QString& problem);
    void showStatus(const QString& text);
    void startAfresh();

    bool openOutput();
    void play(Source source, std::shared_ptr<const sonorak::Playable> what, std::uint64_t start);
    std::optional<sonorak::SampleRange> loopRange(Source source, const sonorak::Playable& what) const;
    void applyMutes();
    void clearMarks();
    void addActions(QMainWindow* window);

    QMainWindow& m_window;
    Ui::TForm1& m_ui;
    sonorak::Document& m_doc;
    FormServices& m_services;
    PlayerProcess& m_process;
    sonorak::Engine m_engine;
    std::unique_ptr<sonorak::AudioOutput> m_output;
    bool m_outputTried = false;
    QString m_notice;
    std::unique_ptr<Starter> m_patternStarter, m_melodyStarter;
    Source m_source = Source::Pattern;
    QTimer m_timer;
    QLabel* m_position = nullptr;
    std::vector<PlayheadMark*> m_voiceMarks, m_melodyMarks, m_slotMarks;
    std::vector<VoiceStrip*> m_strips;
    VoiceMutes* m_mutes = nullptr;
    QAction* m_loop = nullptr;
    bool m_userStopped = false; // the end of what plays is told as "Lecture arrêtée"
};
