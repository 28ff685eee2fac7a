#pragma once
// What the editor remembers between runs, in its settings (QSettings): every key is read and
// written here and nowhere else. Nothing of the document is kept in them. A value is stored
// only when it changes, so showing the stored state at start-up or quitting without a move
// leaves the settings file alone.
#include <QByteArray>
#include <QString>
#include <QStringList>

class Preferences {
public:
    // The window's place and size, as QWidget::saveGeometry gives them; empty before a first run.
    static QByteArray geometry();
    static void setGeometry(const QByteArray& bytes);

    // "Écouter les notes saisies": on until the user turns it off.
    static bool previewNotes();
    static void setPreviewNotes(bool on);

    // "Écouter comme la console": play as the console's BIOS plays.
    static bool hearConsole();
    static void setHearConsole(bool on);

    // "Tempo précis"
    static bool exactTempo();
    static void setExactTempo(bool on);

    // How "Exporter l'audio..." last recorded a melody that loops: its loops and its fade in
    // seconds (2 and 5 at first).
    static int audioLoops();
    static int audioFadeSeconds();
    static void setAudioLoops(int loops, int fadeSeconds);

    // The songs last opened or saved, absolute paths, the latest first.
    static QStringList recentFiles();
    static void setRecentFiles(const QStringList& paths);

    // The folder the file dialogs last used for files of `extension` (".mus"); `fallback` when
    // none was, or when it is no longer a folder.
    static QString lastFolder(const QString& extension, const QString& fallback);
    static void rememberFolder(const QString& extension, const QString& folder);
};
