#pragma once
// The main window: the command boundary and the routing of the user's own gestures. A press, a
// click or a key on a control becomes one command over the document; the views then show the
// document. No view keeps a selection of its own and no view signal becomes a command.
#include "editor/check_marks.h"
#include "editor/document.h"
#include "editor/history.h"
#include "editor/unplayable_notes.h"
#include "entry_menu.h"
#include "form_services.h"
#include "slot_menu.h"
#include "model/text_lines.h"

#include <QMainWindow>
#include <QStringList>

#include <exception>
#include <functional>
#include <string>
#include <memory>

class EffectsPage;
class FileController;
class LineListModel;
class LineListView;
class CodeJob;
class PlainTextFill;
class PlaybackController;
class PlayerProcess;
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
    // A song, voice or MIDI file named on the command line or dropped on the window, opened as
    // its menu item would open it; a song asks first about unsaved work.
    void OpenFile(const std::string& path);

    // The commands of the controls, each named after its control and event. The table of the
    // wiring connects them; the benchmark and the screenshot tool run some of them directly.
    // The twelve keys, "Soupir / Silence" and "Separation Note".
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void Button10Click();
    void Button11Click();
    void Button12Click();
    void Button13Click();
    void Button32Click();
    // The voice lists: a press, a line picked (by the press or the keys), a check mark toggled,
    // the pointer over any of them, and "Supprimer" under each.
    void ListVoix1MouseDown(Qt::MouseButton button, int row, bool onCheckBox);
    void ListVoix2MouseDown(Qt::MouseButton button, int row, bool onCheckBox);
    void ListVoix3MouseDown(Qt::MouseButton button, int row, bool onCheckBox);
    void ListBruitMouseDown(Qt::MouseButton button, int row, bool onCheckBox);
    void ListVoix1Click(int row);
    void ListVoix2Click(int row);
    void ListVoix3Click(int row);
    void ListBruitClick(int row);
    void ListVoix1ClickCheck();
    void ListVoix2ClickCheck();
    void ListVoix3ClickCheck();
    void ListBruitClickCheck();
    void ListVoix1MouseMove(int voice);
    void ButtonSup1Click();
    void ButtonSup2Click();
    void ButtonSup3Click();
    void ButtonSup4Click();
    void OctaveClick(int octave);
    void VolumeClick(int volume);
    // The voice lists' menu.
    void Copier1Click();
    void Coller1Click();
    void Decochertout1Click();
    void AffecterlaPattern11Click();
    void AffecterlaPattern12Click();
    void CopieverslaPattern31Click();
    void Copieversla1Click();
    void CopieverslaPattern51Click();
    void Sauvegarderlavoix1Click();
    void Chargerlavoix1Click();
    // Code, module and playback.
    void ButtonGenerateCodeClick();
    void Button31Click();
    void btSaveCodeClick();
    void ButtonPlayPAtternClick();
    void ButtonPlayMelodieClick();
    void ButtonTransfetMelodieClick();
    void JouerPattern1Click();
    void JouerMelodie1Click();
    void JouerIci1Click();
    void Arreter1Click();
    // The melody composer: "Ajouter à la Melodie" under each slot list, a press on a melody
    // list, the pointer over a slot list, "Inserer Ligne blanche" and "Supprimer".
    void Button14Click();
    void Button15Click();
    void Button16Click();
    void Button17Click();
    void Button18Click();
    void Button19Click();
    void Button20Click();
    void Button21Click();
    void Button22Click();
    void Button23Click();
    void Button24Click();
    void Button25Click();
    void Button26Click();
    void Button27Click();
    void Button28Click();
    void Button33Click();
    void Button34Click();
    void Button35Click();
    void Button36Click();
    void Button37Click();
    void ListMelodieV1MouseDown(Qt::MouseButton button, int row);
    void ListMelodieV2MouseDown(Qt::MouseButton button, int row);
    void ListMelodieV3MouseDown(Qt::MouseButton button, int row);
    void ListMelodieBruitMouseDown(Qt::MouseButton button, int row);
    void ListV1P2MouseMove(int slot);
    void Button29Click();
    void Button30Click();
    // The melody lists' menu: "Boucler ici" (the row it was opened on), "Jouer une fois",
    // "Reprendre au début": where the melody goes after its last row.
    void BoucleIci1Click();
    void UneFois1Click();
    void Debut1Click();
    // Files and the window.
    void Ouvrir1Click();
    void SpeedButton1Click();
    void Sauvegarder1Click();
    void SpeedButton2Click();
    void Enregistrer1Click();
    void ImporterMidi1Click();
    void ImporterVgm1Click();
    void ExporterCvbasic1Click();
    void ExporterAudio1Click();
    void BoutonDetailsImportClick();
    void Nouveau1Click();
    void SpeedButton3Click();
    void APropos1Click();
    void Quitter1Click();
    // Edition and the menu "Saisie".
    void Annuler1Click();
    void Retablir1Click();
    void OctaveDown1Click();
    void OctaveUp1Click();
    void Rest1Click();
    void Separator1Click();
    // The piano roll: a press on a note's bar, a note dragged to row `row`, a click past the
    // end of a voice at row `row`, the Delete key.
    void PianoRollMouseDown(int voice, int line);
    void PianoRollDragDrop(int voice, int line, int row);
    void PianoRollEndClick(int voice, int row);
    void PianoRollKeyDown();

protected:
    // A status tip goes to the status bar, which keeps its message under it.
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The computer keyboard as a piano: keys by their place, whatever the layout.
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class MessageAdapter;

    // The items of the menus made in code that run one command with an argument.
    void connectEntryMenus();
    void connectLists();
    void buildComposer();
    void buildPianoRoll();
    // The playhead of what plays at `sample`, in the roll when it shows that.
    void showPlayheadInRoll(quint64 sample);
    void connectSettings();
    void buildMenus();
    void connectPickingList(LineListView* view, sonorak::LineList& list);
    void attachModel(LineListView* view, sonorak::LineList& list, bool notes = false);
    void placeWindow();

    // Runs a command as one undo step named `undoName`; an error it throws shows the error box.
    // The controls follow the document. False when it failed.
    bool command(const QString& undoName, const std::function<void()>& run);
    void refreshControls();
    void refreshEnding();
    void refreshTitleAndEdition();
    void showStatus(const QString& text);
    void showFirstLines();
    void showTempo();

    // The commands of the keys and the lists.
    void InsertNote(int entryCode, int octaveShift = 0, bool fromKeyboard = false);
    void DeleteNote(int voice);
    void AddToMelody(int slot);
    void CopyVoiceToPattern(int pattern);
    void VoicePress(int voice, Qt::MouseButton button, int row, bool onCheckBox);
    void VoiceClick(int voice, int row);
    void VoiceKey(int voice, int row);
    void VoiceRange(int voice, int row);
    void ToggleMark(int voice);
    void MelodyPress(int melody, Qt::MouseButton button, int row);
    // A list without commands of its own (slots, clipboard): the press or key picks the line.
    void SelectLine(sonorak::LineList& list, int row);
    void ComboInstrumentChange(int instrument);
    void ShiftOctave(int step);
    void EditMarked(const QString& undoName, const std::function<sonorak::MarkedEditCount()>& edit);
    void CopySlot(int target);
    void showImported(const QString& summary, const QStringList& report);
    void showReport(const QString& summary, const QStringList& report, const QString& title);

    // The error box of a failed command.
    void showFailure(const std::exception_ptr& failure);
    // The status bar and the tempo heard.
    void warnUnplayable(sonorak::NoteScope scope);
    void showWarning(const QString& warning);
    void showHeardTempo();

    // The report of the last import or CVBasic export, shown by "Détails…" in the status bar.
    QStringList m_importReport;
    QString m_importSummary;
    QString m_reportTitle;

    sonorak::Document m_doc;
    sonorak::History m_history{m_doc};
    std::unique_ptr<Ui::TForm1> m_ui;
    std::unique_ptr<FormServices> m_services;
    std::unique_ptr<MessageAdapter> m_messages;
    std::unique_ptr<FileController> m_files;
    PlayerProcess* m_player; // a child of the window
    PlaybackController* m_playback = nullptr; // a child of the window
    EffectsPage* m_effects = nullptr;        // the sound effects' page, a child of the window
    std::vector<std::unique_ptr<LineListModel>> m_models;
    std::unique_ptr<CodeJob> m_patternCode;      // the last "Generer Code", running or done
    std::unique_ptr<PlainTextFill> m_moduleFill; // the last "Generer le code"'s text going in
    std::unique_ptr<CodeJob> m_moduleCode;       // and its module, made for it (gone before it)
    // The range of notes Shift with a press or the arrows is marking, and its list's length then.
    sonorak::NoteRangeMarks m_range;
    int m_rangeLines = 0;
    EntryMenu m_entry;
    SlotMenu m_slotMenu;
    std::vector<class LoopMark*> m_loopMarks; // one per melody list, once the composer is built
    int m_melodyMenuRow = -1; // the melody row the lists' menu was opened on
};
