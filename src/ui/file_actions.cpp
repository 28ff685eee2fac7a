/*
 * Sorts files by the last extension of their name alone, without opening them, and applies the
 * same test to drops.
 */
#include "file_actions.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

OpenedKind KindOfFile(const QString& path)
{
    // Only what follows the last dot counts: "a.mid.MUS" gives "mus", a song.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("mus"))
        return OpenedKind::Song;
    if (suffix == QLatin1String("voi"))
        return OpenedKind::Voice;
    if (suffix == QLatin1String("mid") || suffix == QLatin1String("midi"))
        return OpenedKind::Midi;
    return OpenedKind::None;
}

QString DroppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    // Other URLs are skipped, and later matches are ignored.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && KindOfFile(url.toLocalFile()) != OpenedKind::None)
            return url.toLocalFile();
    return {};
}
