/*
 * Keeps a menu in step with the stored list of songs: remember writes the new list to the
 * preferences first, because refresh rebuilds the menu from what it reads back there.
 */
#include "recent_files.h"

#include "preferences.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace {
constexpr int kRecentCount = 8;
}

RecentFiles::RecentFiles(QMenu& menu, std::function<void(const QString&)> open)
    : m_menu(menu), m_open(std::move(open))
{
    refresh();
}

void RecentFiles::remember(const QString& path)
{
    QStringList recent = Preferences::recentFiles();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Removed before it is put in front, so a song opened again moves up instead of appearing
    // twice.
    recent.removeAll(absolute);
    recent.prepend(absolute);
    while (recent.size() > kRecentCount)
        recent.removeLast();
    Preferences::setRecentFiles(recent);
    refresh();
}

void RecentFiles::refresh()
{
    m_menu.clear();
    const QStringList recent = Preferences::recentFiles();
    for (const QString& path : recent) {
        QAction* open = m_menu.addAction(QFileInfo(path).fileName());
        open->setToolTip(path);
        open->setStatusTip(path);
        // The path is captured by copy, as the list read here is gone when the entry is chosen.
        QObject::connect(open, &QAction::triggered, &m_menu, [this, path] { m_open(path); });
    }
    m_menu.setEnabled(!recent.isEmpty());
}
