#pragma once
// What the window needs from the desktop: message and error boxes, file dialogs, the player.
// The window uses the Qt implementation; tests put a recording stand-in in its place.
#include "vgm/player_lookup.h"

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
    virtual void startPlayer(const std::string& file) = 0;
    virtual void showAbout(QWidget* parent) = 0;
};

// Modal Qt boxes, Qt file dialogs that remember the last name, and the detached player.
class QtFormServices : public FormServices {
public:
    explicit QtFormServices(const QString& programDir);
    ~QtFormServices() override;
    void showMessage(QWidget* parent, const QString& text) override;
    void showError(QWidget* parent, const QString& text) override;
    QString openFileName(QWidget* parent, const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& filter) override;
    void startPlayer(const std::string& file) override;
    void showAbout(QWidget* parent) override;

private:
    QString runDialog(QWidget* parent, const QString& filter, bool save);

    sonorak::SystemPlayerStarter m_player;
    QString m_lastOpen;
    QString m_lastSave;
};

// Loads Qt's own French texts (file dialogs, message box buttons, the text boxes' menus), as the
// window speaks French; false when the translation is not installed.
bool InstallQtFrench();

// The Qt filter for "Label (*.ext)|*.EXT" and the extension a typed name gets (".ext").
QString QtFilter(const QString& filter);
QString FilterExtension(const QString& filter);
