/*
 * Keeps the menu in step with the stored list: remember() edits the list, saves it, then refresh()
 * rebuilds the menu from what was saved. Paths are turned into text on the way into the
 * preferences and back into bytes on the way out, so storedPath and pathOf must stay exact
 * inverses.
 */
#include "recent_files.h"

#include "file_actions.h"
#include "preferences.h"

#include <QAction>
#include <QMenu>
#include <QStringList>
#include <QUrl>

namespace {

constexpr int kRecentCount = 8;

// A path as the preferences keep it: as it reads when it is UTF-8, else as a "file:" URL.
QString storedPath(const std::string& path)
{
    const QByteArray bytes = QByteArray::fromStdString(path);
    const QString text = QString::fromUtf8(bytes);
    // Invalid bytes decode to U+FFFD, so they do not survive the round trip: a lone byte E9 comes
    // back as EF BF BD.
    if (text.toUtf8() == bytes)
        return text;
    return QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/"));
}

std::string pathOf(const QString& stored)
{
    if (stored.startsWith(QLatin1String("file://")))
        return QByteArray::fromPercentEncoding(stored.mid(7).toLatin1()).toStdString();
    return stored.toUtf8().toStdString();
}

} // namespace

RecentFiles::RecentFiles(QMenu& menu, std::function<void(const std::string&)> open)
    : m_menu(menu), m_open(std::move(open))
{
    refresh();
}

void RecentFiles::remember(const std::string& path)
{
    QStringList recent = Preferences::recentFiles();
    const QString stored = storedPath(AbsolutePath(path));
    // Removed before it is prepended, so a song opened again moves up instead of appearing twice.
    recent.removeAll(stored);
    recent.prepend(stored);
    while (recent.size() > kRecentCount)
        recent.removeLast();
    Preferences::setRecentFiles(recent);
    refresh();
}

void RecentFiles::refresh()
{
    m_menu.clear();
    const QStringList recent = Preferences::recentFiles();
    for (const QString& stored : recent) {
        const std::string path = pathOf(stored);
        QAction* open = m_menu.addAction(ShownFileName(path));
        open->setToolTip(ShownPath(path));
        open->setStatusTip(ShownPath(path));
        QObject::connect(open, &QAction::triggered, &m_menu, [this, path] { m_open(path); });
    }
    m_menu.setEnabled(!recent.isEmpty());
}
