#pragma once
// The sound effects' page: the effects of a sound bank, each written in a voice list with the
// keys, lengths, volumes, instruments and pads of any voice and taken from there; heard alone or
// over the melody as the console plays them (through the BIOS model: the effect takes its
// channel, the voice comes back where it has got to); the bank's songs, the bank saved, opened
// and exported as a module and its header.
#include "files/bank_file.h"
#include "render/console_render.h"

#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class FormServices;
class PlaybackController;
class QMainWindow;
namespace Ui {
struct TForm1;
}

class EffectsPage : public QObject {
    Q_OBJECT
public:
    // Runs a command at the window's boundary: its error in the error box, its edits undoable.
    using Command = std::function<bool(const QString& undoName, const std::function<void()>& run)>;

    EffectsPage(QMainWindow* window, Ui::TForm1& ui, sonorak::Document& doc, FormServices& services,
                PlaybackController& playback, Command command);

    // The bank as it stands: its songs by the absolute path of their files.
    const sonorak::BankFile& bank() const { return m_bank; }

    // The page's commands, one a button.
    void BoutonNouvelEffetClick();
    void BoutonReprendreVoixClick();
    void BoutonEditerEffetClick();
    void BoutonSupprimerEffetClick();
    void BoutonEcouterEffetClick();
    void BoutonJouerAvecEffetsClick();
    void BoutonDeclencherEffetClick();
    void BoutonAjouterChansonClick();
    void BoutonOuvrirBanqueClick();
    void BoutonEnregistrerBanqueClick();
    void BoutonExporterBanqueClick();

private:
    // The effect the list has selected, nullptr for none.
    sonorak::BankEffect* selected();
    void renameSelected();
    void changeChannel(int voice);
    void showEffect();
    void refreshList(int select);
    void refreshSongs();
    // The open song's name in the bank, or a name of its own when the bank has it not.
    std::string openSongName() const;
    // The open song as it stands and the bank's effects: what the previews play.
    sonorak::Bank previewBank() const;
    // The bank with its songs read from their files, the open one as it stands.
    sonorak::Bank wholeBank() const;
    // Renders the preview (the open song with the effects triggered so far, or an effect alone)
    // and plays it from sample `start`.
    void playPreview(const std::string& song, std::uint64_t start);
    void status(const QString& text);

    QMainWindow* m_window;
    Ui::TForm1& m_ui;
    sonorak::Document& m_doc;
    FormServices& m_services;
    PlaybackController& m_playback;
    Command m_command;
    sonorak::BankFile m_bank;
    std::string m_path; // the bank's file, empty before it is saved or opened
    // What the melody preview plays: the effects triggered, at their frames.
    std::vector<sonorak::os7::BankTrigger> m_triggers;
    bool m_melodyPlays = false;
};
