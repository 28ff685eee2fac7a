#pragma once
// The "Fichiers récents" menu: the songs last opened or saved, the latest first, kept in the
// preferences between runs. A path is the system's bytes; one that is not UTF-8 is kept as a
// "file:" URL, whose percent signs keep every byte.
#include <functional>
#include <string>

class QMenu;

class RecentFiles {
public:
    // Fills `menu` from the preferences; choosing an entry calls `open` with its path.
    RecentFiles(QMenu& menu, std::function<void(const std::string&)> open);

    // Puts `path` first in the list and in the menu.
    void remember(const std::string& path);

private:
    void refresh();

    QMenu& m_menu;
    std::function<void(const std::string&)> m_open;
};
