#pragma once
// What the window needs from the desktop: message and error boxes, file dialogs, the question
// before unsaved work is dropped, which player to run and the folder it plays in. The window
// uses the Qt implementation; tests put a recording stand-in in its place.
#include "audio/audio_export.h"
#include "import/midi_import.h"
#include "player_process.h"
#include "playback/sdl_output.h"

#include <QHash>
#include <QString>

#include <memory>

class QFileDialog;
class QWidget;

class FormServices {
public:
    virtual ~FormServices() = default;
    // A modal box with an OK button (a refusal of the user's selection).
    virtual void showMessage(QWidget* parent, const QString& text) = 0;
    // The error box of a command that failed.
    virtual void showError(QWidget* parent, const QString& text) = 0;
    // The chosen file, or an empty text when the user cancels. `filter` has the form
    // "Label (*.ext)|*.EXT".
    virtual QString openFileName(QWidget* parent, const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& filter) = 0;
    virtual void showAbout(QWidget* parent) = 0;
    // The name the next dialog for files of `extension` (".mus") proposes: the document's own
    // file, or none for a document without one.
    virtual void proposeName(const QString& extension, const QString& path) { (void)extension, (void)path; }

    enum class SaveChoice { Save, Discard, Cancel };
    // Asks whether to save the changed document `name` before it is dropped.
    virtual SaveChoice askToSave(QWidget* parent, const QString& name) = 0;
    // The player program the window runs.
    virtual PlayerCommand playerCommand() = 0;
    // Where the play commands write tmp.vgm and run the player.
    virtual const sonorak::os::WorkFolder& workFolder() = 0;
    // The sound output of the editor's own engine; nullptr: none, the player program plays.
    virtual std::unique_ptr<sonorak::AudioOutput> audioOutput() = 0;
    // Which parts of a MIDI file to import, given each channel's summary; false when cancelled.
    virtual bool chooseMidiParts(QWidget* parent, const std::vector<sonorak::ChannelSummary>& channels,
                                 sonorak::ImportOptions& options) = 0;
    // How to record a melody that loops: its loops and its fade, shown as `loops` holds them;
    // false when cancelled.
    virtual bool chooseAudioLoops(QWidget* parent, sonorak::AudioLoops& loops) = 0;
};

// Modal Qt boxes, and Qt file dialogs that open in the folder last used for their kind of file
// (kept in the settings), else in `startFolder`; the player plays in `work`.
class QtFormServices : public FormServices {
public:
    QtFormServices(const QString& programDir, const QString& startFolder, sonorak::os::WorkFolder work);
    ~QtFormServices() override;
    void showMessage(QWidget* parent, const QString& text) override;
    void showError(QWidget* parent, const QString& text) override;
    QString openFileName(QWidget* parent, const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& filter) override;
    void showAbout(QWidget* parent) override;
    void proposeName(const QString& extension, const QString& path) override;
    SaveChoice askToSave(QWidget* parent, const QString& name) override;
    PlayerCommand playerCommand() override;
    const sonorak::os::WorkFolder& workFolder() override { return m_work; }
    std::unique_ptr<sonorak::AudioOutput> audioOutput() override;
    bool chooseMidiParts(QWidget* parent, const std::vector<sonorak::ChannelSummary>& channels,
                         sonorak::ImportOptions& options) override;
    bool chooseAudioLoops(QWidget* parent, sonorak::AudioLoops& loops) override;

private:
    QString runDialog(QWidget* parent, const QString& filter, bool save);

    QString m_programDir;
    QString m_startFolder;
    sonorak::os::WorkFolder m_work;
    QHash<QString, QString> m_lastNames; // by extension: a MIDI file's name is never a song's
};

// Loads Qt's own French texts (file dialogs, message box buttons, the text boxes' menus), as the
// window speaks French; false when the translation is not installed.
bool InstallQtFrench();

// The Qt filter for "Label (*.ext)|*.EXT" and the extension a typed name gets (".ext").
QString QtFilter(const QString& filter);
QString FilterExtension(const QString& filter);
