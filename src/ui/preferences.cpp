/*
 * Each call opens its own QSettings, so nothing is held between calls, and the application's
 * organization and application names must be set before the first one. Getters fall back to a
 * default or an empty value while a key is absent. The switches, geometry and audio values are
 * written through storeChanged, the recent files and folders directly. A key's text ties its
 * setter to its getter across runs: changing it leaves values already stored unread.
 */
#include "preferences.h"

#include <QFileInfo>
#include <QSettings>

namespace {

const QString kGeometry = QStringLiteral("fenetre/geometrie");
const QString kPreview = QStringLiteral("lecture/ecouterNotes");
const QString kConsole = QStringLiteral("lecture/ecouterConsole");
const QString kExactTempo = QStringLiteral("tempo/precis");
const QString kRecentFiles = QStringLiteral("fichiers/recents");
const QString kAudioLoops = QStringLiteral("audio/boucles");
const QString kAudioFade = QStringLiteral("audio/fondu");
QString folderKey(const QString& extension) { return "dossiers/" + extension; }

bool readFlag(const QString& key, bool fallback)
{
    return QSettings().value(key, fallback).toBool();
}

// The absent key is tested apart: on new settings, storing false would otherwise compare equal to
// the false an empty variant converts to, and never be written.
template <typename Value>
void storeChanged(const QString& key, const Value& value)
{
    QSettings settings;
    if (!settings.contains(key) || settings.value(key).value<Value>() != value)
        settings.setValue(key, value);
}

} // namespace

QByteArray Preferences::geometry()
{
    return QSettings().value(kGeometry).toByteArray();
}

void Preferences::setGeometry(const QByteArray& bytes)
{
    storeChanged(kGeometry, bytes);
}

bool Preferences::previewNotes() { return readFlag(kPreview, true); }
void Preferences::setPreviewNotes(bool on) { storeChanged(kPreview, on); }
bool Preferences::hearConsole() { return readFlag(kConsole, false); }
void Preferences::setHearConsole(bool on) { storeChanged(kConsole, on); }
bool Preferences::exactTempo() { return readFlag(kExactTempo, false); }
void Preferences::setExactTempo(bool on) { storeChanged(kExactTempo, on); }

// The 2 serves a missing key only; a stored text that is not a number reads as 0.
int Preferences::audioLoops() { return QSettings().value(kAudioLoops, 2).toInt(); }
int Preferences::audioFadeSeconds() { return QSettings().value(kAudioFade, 5).toInt(); }
void Preferences::setAudioLoops(int loops, int fadeSeconds)
{
    storeChanged(kAudioLoops, loops);
    storeChanged(kAudioFade, fadeSeconds);
}

QStringList Preferences::recentFiles()
{
    return QSettings().value(kRecentFiles).toStringList();
}

void Preferences::setRecentFiles(const QStringList& paths)
{
    QSettings().setValue(kRecentFiles, paths);
}

QString Preferences::lastFolder(const QString& extension, const QString& fallback)
{
    const QString folder = QSettings().value(folderKey(extension)).toString();
    // Tested at each read, since the folder may have been removed since; its key stays, so it
    // serves again once the folder is back.
    return folder.isEmpty() || !QFileInfo(folder).isDir() ? fallback : folder;
}

void Preferences::rememberFolder(const QString& extension, const QString& folder)
{
    QSettings().setValue(folderKey(extension), folder);
}
