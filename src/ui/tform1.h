#pragma once
// The main window: every list and control of the document, and one handler per event.
// Handlers are one-line forwarders to the core; errors stop at `command`, the one boundary.
#include "codegen/sound_data.h"
#include "editor/document.h"
#include "form_services.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>

class LineListModel;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListView;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(std::unique_ptr<FormServices> services, QWidget* parent = nullptr);
    ~TForm1() override;

    sonorak::Document& document() { return m_doc; }

    // Controls, named as in the design.
    std::array<QListView*, sonorak::kVoices> ListVoix{};   // ListVoix1..3
    QListView* ListClipboard = nullptr;
    std::array<QListView*, sonorak::kSlots> ListSlots{};   // ListV1P1..ListV3P5
    std::array<QListView*, sonorak::kVoices> ListMelodie{}; // ListMelodieV1..3
    std::array<QListView*, sonorak::kVoices> ListVGMVOIX{}; // hidden tab "VGM"
    std::array<QPushButton*, 15> NoteButtons{};              // entry codes 1..14 (index 0..13)
    std::array<QPushButton*, sonorak::kVoices> ButtonSup{};
    std::array<QPushButton*, sonorak::kSlots> AddButtons{}; // Button14..Button28
    QButtonGroup* Octave = nullptr;
    QButtonGroup* Note = nullptr;
    QButtonGroup* Volume = nullptr;
    QButtonGroup* Voix = nullptr;
    QGroupBox* VoixBox = nullptr;
    QSpinBox* SpinBPM = nullptr;
    QCheckBox* CheckBoxFreq = nullptr;
    QPlainTextEdit* MemoCode = nullptr;
    QPlainTextEdit* MemoCode2 = nullptr;
    QPushButton* ButtonPlayPAttern = nullptr;
    QPushButton* ButtonGenerateCode = nullptr;
    QPushButton* ButtonPlayMelodie = nullptr;
    QPushButton* ButtonTransfetMelodie = nullptr;
    QPushButton* Button29 = nullptr;
    QPushButton* Button30 = nullptr;
    QPushButton* Button31 = nullptr;
    QPushButton* btSaveCode = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* Fichier1 = nullptr;
    QAction* APropos1 = nullptr;

public slots:
    // Note entry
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

    // Voice selection
    void ListVoix1MouseDown(Qt::MouseButton button, int row) { VoiceMouseDown(0, button, row); }
    void ListVoix2MouseDown(Qt::MouseButton button, int row) { VoiceMouseDown(1, button, row); }
    void ListVoix3MouseDown(Qt::MouseButton button, int row) { VoiceMouseDown(2, button, row); }
    void ListVoix1Click() { VoiceClick(0); }
    void ListVoix2Click() { VoiceClick(1); }
    void ListVoix3Click() { VoiceClick(2); }
    void ListVoix1MouseMove(int voice);
    void OctaveClick();
    void VolumeClick();

    // Deleting, marking, clipboard and copies
    void ButtonSup1Click() { DeleteNote(0); }
    void ButtonSup2Click() { DeleteNote(1); }
    void ButtonSup3Click() { DeleteNote(2); }
    void ListVoix1ClickCheck() { ClickCheck(0); }
    void ListVoix2ClickCheck() { ClickCheck(1); }
    void ListVoix3ClickCheck() { ClickCheck(2); }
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
    void AddSlotClick(int slot); // Button14Click .. Button28Click
    void ListMelodieV1MouseDown() { MelodyMouseDown(0); }
    void ListMelodieV2MouseDown() { MelodyMouseDown(1); }
    void ListMelodieV3MouseDown() { MelodyMouseDown(2); }
    void Button29Click();
    void Button30Click();
    void ListV1P2MouseMove(int slot);

    // Files
    void Ouvrir1Click();
    void SpeedButton1Click() { Ouvrir1Click(); }
    void Sauvegarder1Click();
    void SpeedButton2Click() { Sauvegarder1Click(); }
    void Sauvegarderlavoix1Click();
    void Chargerlavoix1Click();
    void Nouveau1Click();
    void SpeedButton3Click() { Nouveau1Click(); }
    void APropos1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class MessageAdapter;

    void buildPanel(QWidget* central);
    void buildMenus();
    QWidget* buildPatternEditor();
    QWidget* buildMelodyComposer();
    QWidget* buildVgmTab();
    QWidget* buildCodeTab();
    QListView* makeList(QWidget* parent, sonorak::LineList& list, const QRect& geometry);
    QButtonGroup* makeRadioGroup(QWidget* parent, const QString& title, const QStringList& items,
                                 const QRect& geometry, int columns, QGroupBox** box = nullptr);

    void InsertNote(int entryCode);
    void VoiceMouseDown(int voice, Qt::MouseButton button, int row);
    void VoiceClick(int voice);
    void DeleteNote(int voice);
    void ClickCheck(int voice);
    void CopyToPattern(int pattern);
    void MelodyMouseDown(int melody);

    // Runs a command; an error it throws shows the error box. The controls follow the document.
    void command(const std::function<void()>& run);
    void refreshControls();
    void showMemo(QPlainTextEdit* memo, const sonorak::TextLines& lines);
    // Runs a code generator into `memo`; on an error the lines written before it stay shown.
    void generateInto(QPlainTextEdit* memo, const std::function<void(sonorak::TextLines&)>& generate);
    void syncViewSelection(QListView* view, int row);

    sonorak::Document m_doc;
    std::unique_ptr<FormServices> m_services;
    std::unique_ptr<MessageAdapter> m_messages;
    std::vector<LineListModel*> m_models;
    bool m_syncing = false;
};
