#pragma once
// The main window's layout: every control with its place, size, texts and looks, and no
// behaviour. Objects carry the names of the window's controls ("ListVoix1", "Button1" ...).
// The layout shrinks and grows with the window: the lists and code boxes take the room.
#include <QFont>
#include <QString>

#include <array>

class CodeView;
class LineListView;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QGroupBox;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class PianoRollView;
namespace sonorak {
struct Document;
}
class QSpinBox;
class QTabWidget;
class QToolButton;
class QWidget;
class QAction;
class TimeRuler;

namespace Ui {

struct TForm1 {
    // Builds every control into `window`, but the melody composer's: its page stays empty.
    void setupUi(QMainWindow* window);
    // Builds the melody composer into its page, once: the window builds it when the page is
    // first shown. Its twenty-four lists would otherwise cost a third of the start-up.
    void buildMelodyComposer();
    bool composerBuilt() const { return ListSlots[0] != nullptr; }
    // Builds the piano roll of `doc` into its page, once, when the page is first shown.
    void buildPianoRoll(const sonorak::Document& doc);
    // "Ajouter à la Melodie" under slot `slot`: Button14..Button28, then Button33..Button37.
    static QString addButtonName(int slot);
    // The twelve keys named after their drum pads (while the noise's voice is the active one),
    // or after their notes.
    void showDrumPads(bool on);

    std::array<LineListView*, 4> ListVoix{};       // ListVoix1..3, then ListBruit
    LineListView* ListClipboard = nullptr;
    // The melody composer's, null until it is built.
    std::array<LineListView*, 20> ListSlots{};     // ListV1P1..ListV3P5, then ListBP1..ListBP5
    std::array<QLabel*, 20> SlotLengths{};         // beside each slot's title: its length in beats
    std::array<LineListView*, 4> ListMelodie{};    // ListMelodieV1..3, then ListMelodieBruit
    std::array<LineListView*, 3> ListVGMVOIX{};    // on the page that is never shown
    std::array<QPushButton*, 14> NoteButtons{};    // entry codes 1..14: Button1..Button13, Button32
    std::array<QString, 12> NoteCaptions;          // the keys' notes: "DO" .. "SI"
    QFont NoteFont;                                // their font
    bool drumPadsShown = false;
    std::array<QPushButton*, 4> ButtonSup{};       // ButtonSup1..3, ButtonSup4 for the noise
    std::array<QPushButton*, 20> AddButtons{};     // the composer's: see addButtonName
    QButtonGroup* Octave = nullptr;
    QButtonGroup* Note = nullptr;
    QButtonGroup* Volume = nullptr;
    QButtonGroup* Voix = nullptr;
    QSpinBox* SpinBPM = nullptr;
    QCheckBox* CheckBoxFreq = nullptr;
    QCheckBox* CheckBoxTempoPrecis = nullptr;
    QComboBox* ComboInstrument = nullptr; // the instrument of the notes entered
    QLabel* LabelTempoEntendu = nullptr; // the tempo heard, beside "Tempo précis"
    TimeRuler* Ruler = nullptr;       // beside the voice lists
    CodeView* MemoCode = nullptr;
    QPlainTextEdit* MemoCode2 = nullptr;
    QPushButton* ButtonPlayPAttern = nullptr;
    QPushButton* ButtonGenerateCode = nullptr;
    QPushButton* ButtonPlayMelodie = nullptr;
    QPushButton* ButtonTransfetMelodie = nullptr;
    QPushButton* Button29 = nullptr;
    QPushButton* Button30 = nullptr;
    // Where the melody goes after its last row, told beside "Melodie :", and the melody lists'
    // menu that sets it: the row under the pointer to loop to, once only, or its first row.
    QLabel* LabelFin = nullptr;
    QMenu* MenuMelodie = nullptr;
    QAction* BoucleIci1 = nullptr;
    QAction* UneFois1 = nullptr;
    QAction* Debut1 = nullptr;
    QPushButton* Button31 = nullptr;
    QPushButton* btSaveCode = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet2 = nullptr;     // the melody composer's page
    QWidget* TabSheetRoll = nullptr;  // the piano roll's page
    // The sound effects' page: the bank's effects, each written in a voice list, and its songs.
    QWidget* TabSheetEffets = nullptr;
    QListWidget* ListEffets = nullptr;
    QLineEdit* EditNomEffet = nullptr;
    QComboBox* ComboCanalEffet = nullptr;
    QPushButton* BoutonNouvelEffet = nullptr;
    QPushButton* BoutonReprendreVoix = nullptr;
    QPushButton* BoutonEditerEffet = nullptr;
    QPushButton* BoutonSupprimerEffet = nullptr;
    QPushButton* BoutonEcouterEffet = nullptr;
    QPushButton* BoutonJouerAvecEffets = nullptr;
    QPushButton* BoutonDeclencherEffet = nullptr;
    QLabel* LabelChansonsBanque = nullptr;
    QPushButton* BoutonAjouterChanson = nullptr;
    QPushButton* BoutonOuvrirBanque = nullptr;
    QPushButton* BoutonEnregistrerBanque = nullptr;
    QPushButton* BoutonExporterBanque = nullptr;
    // The piano roll and what it shows, null until its page is first shown.
    PianoRollView* PianoRoll = nullptr;
    QRadioButton* RollPattern = nullptr;
    QRadioButton* RollMelodie = nullptr;
    QMenu* Fichier1 = nullptr;
    QAction* Ouvrir1 = nullptr;
    QAction* Sauvegarder1 = nullptr;
    QAction* Nouveau1 = nullptr;
    QAction* Enregistrer1 = nullptr;  // Ctrl+S: into the song's own file
    QAction* ImporterMidi1 = nullptr;
    QAction* ImporterVgm1 = nullptr;
    QAction* ExporterAudio1 = nullptr;
    QAction* ExporterCvbasic1 = nullptr;
    QMenu* RecentFiles = nullptr;     // "Fichiers récents"
    QAction* Quitter1 = nullptr;
    QAction* Annuler1 = nullptr;      // menu "Edition"
    QAction* Retablir1 = nullptr;
    QAction* JouerPattern1 = nullptr; // menu "Lecture"
    QAction* JouerMelodie1 = nullptr;
    QAction* Arreter1 = nullptr;
    QAction* EcouterNotes1 = nullptr;
    QAction* EcouterConsole1 = nullptr;
    QAction* APropos1 = nullptr;
    // In the status bar after a MIDI import: opens the import's report.
    QPushButton* BoutonDetailsImport = nullptr;
    QMenu* PopupMenu1 = nullptr; // the voice lists' menu: its items are found by name

private:
    QWidget* buildPanel(QWidget* parent);
    QWidget* buildPatternEditor(QWidget* parent);
    QWidget* buildVgmPage(QWidget* parent);
    QWidget* buildCodeTab(QWidget* parent);
    QWidget* buildEffectsTab(QWidget* parent);
    void buildMenus(QMainWindow* window);
};

} // namespace Ui

// The window's client size as designed, which it takes where the screen allows.
inline constexpr int kDesignClientWidth = 737;
inline constexpr int kDesignClientHeight = 752;
