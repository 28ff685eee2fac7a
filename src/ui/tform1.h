#pragma once
// The main window: the command boundary and the routing of the user's own gestures. A press, a
// click or a key on a control becomes one command over the document; the views then show the
// document. No view keeps a selection of its own and no view signal becomes a command.
#include "editor/document.h"
#include "editor/history.h"
#include "entry_menu.h"
#include "form_services.h"
#include "model/text_lines.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>

class LineListModel;
class LineListView;
class PlaybackController;
class PlayerProcess;
class QPlainTextEdit;
class QMenu;

namespace sonorak {
struct MarkedEditCount;
}

namespace Ui {
struct TForm1;
}

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(std::unique_ptr<FormServices> services, QWidget* parent = nullptr);
    ~TForm1() override;

    sonorak::Document& document() { return m_doc; }
    // The song's file, empty before a first save or load and after "Tout Effacer".
    QString fileName() const;

public slots:
    // Note entry: the twelve keys, "Soupir / Silence" and "Separation Note".
    void Button1Click() { InsertNote(1); }
    void Button2Click() { InsertNote(2); }
    void Button3Click() { InsertNote(3); }
    void Button4Click() { InsertNote(4); }
    void Button5Click() { InsertNote(5); }
    void Button6Click() { InsertNote(6); }
    void Button7Click() { InsertNote(7); }
    void Button8Click() { InsertNote(8); }
    void Button9Click() { InsertNote(9); }
    void Button10Click() { InsertNote(10); }
    void Button11Click() { InsertNote(11); }
    void Button12Click() { InsertNote(12); }
    void Button13Click() { InsertNote(13); }
    void Button32Click() { InsertNote(14); }

    // Voice lists: a press (then, for a left press on a line, its selection, and for a press in
    // a check box, the mark); a line picked with the keys; the space bar on the selected line.
    void ListVoix1MouseDown(Qt::MouseButton button, int row, bool onCheckBox) { VoicePress(0, button, row, onCheckBox); }
    void ListVoix2MouseDown(Qt::MouseButton button, int row, bool onCheckBox) { VoicePress(1, button, row, onCheckBox); }
    void ListVoix3MouseDown(Qt::MouseButton button, int row, bool onCheckBox) { VoicePress(2, button, row, onCheckBox); }
    void ListBruitMouseDown(Qt::MouseButton button, int row, bool onCheckBox) { VoicePress(3, button, row, onCheckBox); }
    void ListVoix1Click(int row) { VoiceClick(0, row); }
    void ListVoix2Click(int row) { VoiceClick(1, row); }
    void ListVoix3Click(int row) { VoiceClick(2, row); }
    void ListVoix1ClickCheck() { ToggleMark(0); }
    void ListVoix2ClickCheck() { ToggleMark(1); }
    void ListVoix3ClickCheck() { ToggleMark(2); }
    void ListBruitClickCheck() { ToggleMark(3); }
    void ListVoix1MouseMove(int voice);
    void OctaveClick(int octave);
    void VolumeClick(int volume);
    void ComboInstrumentChange(int instrument);

    // Deleting, clipboard and copies
    void ButtonSup1Click() { DeleteNote(0); }
    void ButtonSup2Click() { DeleteNote(1); }
    void ButtonSup3Click() { DeleteNote(2); }
    void ButtonSup4Click() { DeleteNote(3); }
    void Copier1Click();
    void Coller1Click();
    void Decochertout1Click();
    void AffecterlaPattern11Click() { CopyToPattern(1); }
    void AffecterlaPattern12Click() { CopyToPattern(2); }
    void CopieverslaPattern31Click() { CopyToPattern(3); }
    void Copieversla1Click() { CopyToPattern(4); }
    void CopieverslaPattern51Click() { CopyToPattern(5); }

    // Code, module and playback
    void ButtonGenerateCodeClick();
    void Button31Click();
    void btSaveCodeClick();
    void ButtonPlayPAtternClick();
    void ButtonPlayMelodieClick();
    void ButtonTransfetMelodieClick();

    // Melody composer
    void AddSlotClick(int slot); // "Ajouter à la Melodie": Button14Click .. Button28Click
    void ListMelodieV1MouseDown(Qt::MouseButton button, int row) { MelodyPress(0, button, row); }
    void ListMelodieV2MouseDown(Qt::MouseButton button, int row) { MelodyPress(1, button, row); }
    void ListMelodieV3MouseDown(Qt::MouseButton button, int row) { MelodyPress(2, button, row); }
    void ListMelodieBruitMouseDown(Qt::MouseButton button, int row) { MelodyPress(3, button, row); }
    void Button29Click();
    void Button30Click();
    void ListV1P2MouseMove(int slot);

    // Files
    void Ouvrir1Click();
    void SpeedButton1Click() { Ouvrir1Click(); }
    void Sauvegarder1Click() { saveSong(); }
    void Enregistrer1Click() { saveSongQuickly(); }
    void SpeedButton2Click() { Sauvegarder1Click(); }
    void Sauvegarderlavoix1Click();
    void Chargerlavoix1Click();
    void Nouveau1Click();
    void SpeedButton3Click() { Nouveau1Click(); }
    void ImporterMidi1Click();
    void ExporterAudio1Click();
    void APropos1Click();
    // A song, voice or MIDI file named on the command line or dropped on the window, opened as
    // its menu item would open it; a song asks first about unsaved work.
    void OpenFile(const QString& path);

    // Edition and Lecture
    void Annuler1Click();
    void Retablir1Click();
    void Arreter1Click();
    void JouerIci1Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    // The computer keyboard as a piano: keys by their place, whatever the layout.
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class MessageAdapter;

    void connectControls();
    void connectPickingList(LineListView* view, sonorak::LineList& list);
    void attachModel(LineListView* view, sonorak::LineList& list, bool notes = false);
    void placeWindow();

    void InsertNote(int entryCode, int octaveShift = 0, bool fromKeyboard = false);
    void connectEntryMenu();
    void ShiftOctave(int step);
    void EditMarked(const QString& undoName, const std::function<sonorak::MarkedEditCount()>& edit);
    void ShowSlotMenu(int slot, const QPoint& globalPos);
    void VoicePress(int voice, Qt::MouseButton button, int row, bool onCheckBox);
    void VoiceClick(int voice, int row);
    void VoiceKey(int voice, int row);
    void ToggleMark(int voice);
    void DeleteNote(int voice);
    void CopyToPattern(int pattern);
    void MelodyPress(int melody, Qt::MouseButton button, int row);
    // A list without commands of its own (slots, clipboard): the press or key picks the line.
    void SelectLine(sonorak::LineList& list, int row);

    // Runs a command as one undo step named `undoName`; an error it throws shows the error box.
    // The controls follow the document. False when it failed.
    bool command(const QString& undoName, const std::function<void()>& run);
    void refreshControls();
    void refreshTitleAndEdition();

    // Saving, loading and the question before unsaved work goes.
    bool saveSong();
    bool saveSongQuickly();
    void importMidi(const QString& path);
    void loadVoice(const QString& path);
    void openSong(const QString& path);
    bool maybeSave();
    QString documentName() const;
    void rememberRecent(const QString& path);
    void refreshRecentFiles();

    // Playback and the status bar.
    void playWorkFile(const QString& what, int scope, std::uint64_t rendered = 0);
    void warnUnplayable(int scope);
    QString renderingWarnings(int scope) const;
    void showHeardTempo();
    void previewNote(int voice, int inserted);
    void playerEnded(const QString& problem);
    bool showNotice();
    void showStatus(const QString& text);
    // Runs a code generator and shows its lines with `show`; on an error the lines written
    // before it stay shown.
    void generateInto(const std::function<void(const sonorak::TextLines&)>& show,
                      const std::function<void(sonorak::TextLines&)>& generate);

    // The report of the last MIDI import, shown by "Détails…" in the status bar.
    void showImportReport();
    QStringList m_importReport;
    QString m_importSummary;

    sonorak::Document m_doc;
    sonorak::History m_history{m_doc};
    std::unique_ptr<Ui::TForm1> m_ui;
    std::unique_ptr<FormServices> m_services;
    std::unique_ptr<MessageAdapter> m_messages;
    PlayerProcess* m_player; // a child of the window
    PlaybackController* m_playback = nullptr; // a child of the window
    std::vector<std::unique_ptr<LineListModel>> m_models;
    EntryMenu m_entry;
    QMenu* m_slotMenu = nullptr; // the slot lists' context menu, for slot m_slotMenuSource
    int m_slotMenuSource = -1;
    bool m_userStopped = false;
};
