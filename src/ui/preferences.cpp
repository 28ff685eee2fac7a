#include "preferences.h"

#include <QFileInfo>
#include <QSettings>

namespace {

const QString kGeometry = QStringLiteral("fenetre/geometrie");
const QString kPreview = QStringLiteral("lecture/ecouterNotes");
const QString kConsole = QStringLiteral("lecture/ecouterConsole");
const QString kExactTempo = QStringLiteral("tempo/precis");
const QString kRecentFiles = QStringLiteral("fichiers/recents");
QString folderKey(const QString& extension) { return "dossiers/" + extension; }

bool readFlag(const QString& key, bool fallback)
{
    return QSettings().value(key, fallback).toBool();
}

void storeFlag(const QString& key, bool on)
{
    QSettings settings;
    if (!settings.contains(key) || settings.value(key).toBool() != on)
        settings.setValue(key, on);
}

} // namespace

QByteArray Preferences::geometry()
{
    return QSettings().value(kGeometry).toByteArray();
}

void Preferences::setGeometry(const QByteArray& bytes)
{
    QSettings settings;
    if (!settings.contains(kGeometry) || settings.value(kGeometry).toByteArray() != bytes)
        settings.setValue(kGeometry, bytes);
}

bool Preferences::previewNotes() { return readFlag(kPreview, true); }
void Preferences::setPreviewNotes(bool on) { storeFlag(kPreview, on); }
bool Preferences::hearConsole() { return readFlag(kConsole, false); }
void Preferences::setHearConsole(bool on) { storeFlag(kConsole, on); }
bool Preferences::exactTempo() { return readFlag(kExactTempo, false); }
void Preferences::setExactTempo(bool on) { storeFlag(kExactTempo, on); }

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
    return folder.isEmpty() || !QFileInfo(folder).isDir() ? fallback : folder;
}

void Preferences::rememberFolder(const QString& extension, const QString& folder)
{
    QSettings().setValue(folderKey(extension), folder);
}
