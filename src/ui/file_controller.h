#pragma once
// The files the window reads and writes: the song ("Ouvrir..", "Sauvegarder...", "Enregistrer",
// the question before unsaved work goes, the recent files), a voice, a MIDI file imported, the
// module's code and the audio exported, and the files named on the command line or dropped on
// the window. What changes the document runs through the window's command boundary, so a
// failure shows its error box and undo takes the change back.
#include "recent_files.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <string>

class FormServices;
class QDragEnterEvent;
class QDropEvent;
class QMainWindow;
class QMenu;

namespace sonorak {
struct Document;
class History;
} // namespace sonorak

class FileController : public QObject {
    Q_OBJECT
public:
    // Runs `run` as one undo step named `undoName`; false when it failed.
    using Command = std::function<bool(const QString& undoName, const std::function<void()>& run)>;

    FileController(QMainWindow& window, QMenu& recentMenu, sonorak::Document& doc, sonorak::History& history,
                   FormServices& services, Command command);

    // The song's file, empty before a first save or load and after "Tout Effacer".
    QString fileName() const;
    // The song's name in the title: its file's, or "Sans titre".
    QString documentName() const;
    // Has the next song dialog propose the song's own file.
    void proposeName() const;

    // "Ouvrir..": asks first about unsaved work.
    void open();
    // "Sauvegarder...": false when cancelled or failed.
    bool save();
    // "Enregistrer": into the song's own file; a song without one asks for it.
    bool saveQuickly();
    // True when the document may go: unchanged, saved now, or the user chose to drop it.
    bool maybeSave();
    // "Sauvegarder la voix" and "Charger la voix": the active voice list.
    void saveVoice();
    void loadVoice();
    // "Importer un fichier MIDI...": asks first about unsaved work, as "Ouvrir.." does.
    void importMidi();
    // "Importer un fichier VGM...": a VGM or VGZ file of one SN76489; asks first likewise.
    void importVgm();
    // "Sauvegarder le code": the module's text, in Latin-1.
    void saveCode(const QByteArray& text);
    // "Exporter l'audio...": the pattern or the melody, as the editor or as the console plays it.
    void exportAudio(bool pattern, bool console);
    // "Exporter pour CVBasic...": the melody, or the pattern when the pattern editor is shown, as
    // CVBasic's MUSIC rows in a .bas file.
    void exportCvbasic(bool pattern);
    // A song, voice, MIDI or VGM file named on the command line or dropped on the window, opened as
    // its menu item would open it; a song, a MIDI or a VGM file asks first about unsaved work.
    void openFile(const std::string& path);
    void dragEnter(QDragEnterEvent* event);
    void drop(QDropEvent* event);

signals:
    // The song was saved or loaded: its name and saved state changed.
    void saved();
    // Another song is open: its lists are shown from their first line.
    void opened();
    // A MIDI or VGM file became the song: `summary` for the status bar, `report` its details.
    void fileImported(const QString& summary, const QStringList& report);
    // The CVBasic rows were written: `summary` for the status bar, `warnings` what they could not say.
    void cvbasicExported(const QString& summary, const QStringList& warnings);

private:
    void openSong(const std::string& path);
    bool saveTo(std::string file);
    void loadVoiceFile(const std::string& path);
    void importMidiFile(const std::string& path);
    void importVgmFile(const std::string& path);
    void tellImported(const std::string& path, const std::string& summary, const std::vector<std::string>& lines);
    void savedAs(const std::string& path);
    void tellLeftBackups(const std::string& path);
    void showStatus(const QString& text);

    QMainWindow& m_window;
    sonorak::Document& m_doc;
    sonorak::History& m_history;
    FormServices& m_services;
    Command m_command;
    RecentFiles m_recent;
};
