#pragma once
// The main window: the command boundary and the routing of the user's own gestures. A press, a
// click or a key on a control becomes one command over the document; the views then show the
// document. No view keeps a selection of its own and no view signal becomes a command.
#include "editor/document.h"
#include "editor/history.h"
#include "entry_menu.h"
#include "form_services.h"
#include "slot_menu.h"
#include "model/text_lines.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>

class FileController;
class LineListModel;
class LineListView;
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
    void OpenFile(const QString& path);

    // Commands that do more than one thing, by the names of their controls: the table connects
    // them, the benchmark and the screenshot tool run them directly.
    void ButtonGenerateCodeClick();
    void Button31Click();
    void ButtonPlayPAtternClick();
    void ButtonPlayMelodieClick();
    void JouerIci1Click();
    void Arreter1Click();
    void Annuler1Click();
    void Retablir1Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    // The computer keyboard as a piano: keys by their place, whatever the layout.
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class MessageAdapter;
    struct Wiring;

    // The buttons and menu items, from the table of what each one runs.
    void connectControls(const QObject& root, const std::vector<Wiring>& rows);
    std::vector<Wiring> wirings();
    std::vector<Wiring> composerWirings();
    void connectLists();
    void buildComposer();
    void connectSettings();
    void buildMenus();
    void connectPickingList(LineListView* view, sonorak::LineList& list);
    void attachModel(LineListView* view, sonorak::LineList& list, bool notes = false);
    void placeWindow();

    // Runs a command as one undo step named `undoName`; an error it throws shows the error box.
    // The controls follow the document. False when it failed.
    bool command(const QString& undoName, const std::function<void()>& run);
    void refreshControls();
    void refreshTitleAndEdition();
    void showStatus(const QString& text);
    void showFirstLines();

    // The commands of the keys and the lists.
    void InsertNote(int entryCode, int octaveShift = 0, bool fromKeyboard = false);
    void DeleteNote(int voice);
    void VoicePress(int voice, Qt::MouseButton button, int row, bool onCheckBox);
    void VoiceClick(int voice, int row);
    void VoiceKey(int voice, int row);
    void ToggleMark(int voice);
    void MelodyPress(int melody, Qt::MouseButton button, int row);
    // A list without commands of its own (slots, clipboard): the press or key picks the line.
    void SelectLine(sonorak::LineList& list, int row);
    void OctaveClick(int octave);
    void VolumeClick(int volume);
    void ComboInstrumentChange(int instrument);
    void ShiftOctave(int step);
    void EditMarked(const QString& undoName, const std::function<sonorak::MarkedEditCount()>& edit);
    void CopySlot(int target);
    // Runs a code generator and shows its lines with `show`; on an error the lines written
    // before it stay shown.
    void generateInto(const std::function<void(const sonorak::TextLines&)>& show,
                      const std::function<void(sonorak::TextLines&)>& generate);
    void showImported(const QString& summary, const QStringList& report);

    // The status bar and the tempo heard.
    void warnUnplayable(int scope);
    void showHeardTempo();

    // The report of the last MIDI import, shown by "Détails…" in the status bar.
    QStringList m_importReport;
    QString m_importSummary;

    sonorak::Document m_doc;
    sonorak::History m_history{m_doc};
    std::unique_ptr<Ui::TForm1> m_ui;
    std::unique_ptr<FormServices> m_services;
    std::unique_ptr<MessageAdapter> m_messages;
    std::unique_ptr<FileController> m_files;
    PlayerProcess* m_player; // a child of the window
    PlaybackController* m_playback = nullptr; // a child of the window
    std::vector<std::unique_ptr<LineListModel>> m_models;
    EntryMenu m_entry;
    SlotMenu m_slotMenu;
};
