#pragma once
// The "Fichiers récents" menu: the songs last opened or saved, the latest first, kept in the
// preferences between runs.
#include <QString>

#include <functional>

class QMenu;

class RecentFiles {
public:
    // Fills `menu` from the preferences; choosing an entry calls `open` with its path.
    RecentFiles(QMenu& menu, std::function<void(const QString&)> open);

    // Puts `path` first in the list and in the menu.
    void remember(const QString& path);

private:
    void refresh();

    QMenu& m_menu;
    std::function<void(const QString&)> m_open;
};
