#include "tform1.h"

#include "code_view.h"
#include "file_actions.h"
#include "form_layout.h"
#include "line_list_model.h"
#include "line_list_view.h"
#include "playback_controller.h"
#include "preferences.h"
#include "player_process.h"

#include "codegen/console_drift.h"
#include "codegen/module.h"
#include "editor/check_marks.h"
#include "editor/restyle.h"
#include "editor/clear_document.h"
#include "editor/clipboard.h"
#include "editor/delete_note.h"
#include "editor/unplayable_notes.h"
#include "audio/audio_export.h"
#include "editor/marked_edits.h"
#include "editor/melody_lists.h"
#include "editor/note_entry.h"
#include "editor/voice_selection.h"
#include "files/song_file.h"
#include "files/text_file.h"
#include "files/voice_file.h"
#include "import/midi_file.h"
#include "import/midi_import.h"
#include "model/errors.h"
#include "model/note_line.h"
#include "vgm/flatten.h"
#include "vgm/player_lookup.h"
#include "vgm/vgm_writer.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace sonorak;

namespace {

const QString kSongFilter = "Melodie (*.mus)|*.MUS";
const QString kVoiceFilter = "Voix (*.voi)|*.VOI";
const QString kCodeFilter = "Code (*.s)|*.s";
const QString kMidiFilter = "Fichier MIDI (*.mid)|*.MID";
const QString kAudioFilter = "Son (*.wav *.flac *.ogg)|*.wav;*.flac;*.ogg";

const QString& kGeometryKey = preferences::kGeometry;
const QString& kPreviewKey = preferences::kPreview;
const QString& kConsoleKey = preferences::kConsole;
const QString& kExactTempoKey = preferences::kExactTempo;
const QString& kRecentKey = preferences::kRecentFiles;
constexpr int kRecentCount = 8;

// Stores a setting only when it changes: an unchanged value leaves the settings file alone,
// so showing the stored state at start-up or quitting without a move writes nothing to disk.
void storeSetting(const QString& key, bool on)
{
    QSettings settings;
    if (!settings.contains(key) || settings.value(key).toBool() != on)
        settings.setValue(key, on);
}

void storeSetting(const QString& key, const QByteArray& bytes)
{
    QSettings settings;
    if (!settings.contains(key) || settings.value(key).toByteArray() != bytes)
        settings.setValue(key, bytes);
}

// The computer keyboard as a piano, by the place of the keys (X keycodes, which follow the
// physical key whatever the layout): the lower letter row plays DO to SI with the sharps on the
// row above it, the upper letter row the next octave with its sharps on the digit row.
struct PianoKey {
    quint32 scanCode;
    int entryCode;   // 1 DO .. 12 SI
    int octaveShift; // 0 or 1
};
constexpr PianoKey kPianoKeys[] = {
    {52, 1, 0},  {39, 2, 0},  {53, 3, 0},  {40, 4, 0},  {54, 5, 0},  {55, 6, 0},
    {42, 7, 0},  {56, 8, 0},  {43, 9, 0},  {57, 10, 0}, {44, 11, 0}, {58, 12, 0},
    {24, 1, 1},  {11, 2, 1},  {25, 3, 1},  {12, 4, 1},  {26, 5, 1},  {27, 6, 1},
    {14, 7, 1},  {28, 8, 1},  {15, 9, 1},  {29, 10, 1}, {16, 11, 1}, {30, 12, 1},
};

QString duration(double seconds)
{
    const int whole = static_cast<int>(seconds + 0.5);
    return QString("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QChar('0'));
}

// The chosen file as the system names it, with the filter's extension added to a name typed
// without one (a module saved as "tune" must not later open as a song).
std::string chosenPath(const QString& path, const QString& filter)
{
    return WithDefaultExtension(QFile::encodeName(path).toStdString(), FilterExtension(filter).toStdString());
}

QColor backgroundColour(Background colour, const QColor& fallback)
{
    switch (colour) {
    case Background::Yellow:
        return QColor(255, 255, 0);
    case Background::White:
        return QColor(255, 255, 255);
    default:
        return fallback;
    }
}

MouseButton coreButton(Qt::MouseButton button)
{
    return button == Qt::RightButton ? MouseButton::Right
           : button == Qt::LeftButton ? MouseButton::Left
                                      : MouseButton::Middle;
}

} // namespace

// Core messages go to the window's message box.
class TForm1::MessageAdapter : public Messenger {
public:
    explicit MessageAdapter(TForm1& form) : m_form(form) {}
    void showMessage(const std::string& text) override
    {
        m_form.m_services->showMessage(&m_form, QString::fromStdString(text));
    }

private:
    TForm1& m_form;
};

TForm1::TForm1(std::unique_ptr<FormServices> services, QWidget* parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::TForm1>()), m_services(std::move(services)),
      m_messages(std::make_unique<MessageAdapter>(*this)),
      m_player(new PlayerProcess(m_services->playerCommand(), this))
{
    m_ui->setupUi(this);
    connect(m_player, &PlayerProcess::ended, this, &TForm1::playerEnded);
    m_playback = new PlaybackController(this, *m_ui, m_doc, *m_services, *m_player);
    connect(m_playback, &PlaybackController::ended, this, [this] { playerEnded({}); });
    connect(m_playback, &PlaybackController::playFromHereAsked, this, &TForm1::JouerIci1Click);
    for (int v = 0; v < kVoiceLists; ++v) {
        attachModel(m_ui->ListVoix[v], m_doc.voiceList(v), true);
        attachModel(m_ui->ListMelodie[v], m_doc.melodyList(v));
    }
    for (int v = 0; v < kVoices; ++v)
        attachModel(m_ui->ListVGMVOIX[v], m_doc.flattenedList(v));
    for (int s = 0; s < kAllSlots; ++s)
        attachModel(m_ui->ListSlots[s], m_doc.slotList(s), true);
    attachModel(m_ui->ListClipboard, m_doc.clipboard);
    connectControls();
    connectEntryMenu();
    setAcceptDrops(true);
    refreshControls();
    refreshTitleAndEdition();
    refreshRecentFiles();
    placeWindow();
    QSettings settings;
    restoreGeometry(settings.value(kGeometryKey).toByteArray());
    m_ui->EcouterNotes1->setChecked(settings.value(kPreviewKey, true).toBool());
    m_ui->EcouterConsole1->setChecked(settings.value(kConsoleKey, false).toBool());
    m_ui->CheckBoxTempoPrecis->setChecked(settings.value(kExactTempoKey, false).toBool());
    showHeardTempo();
}

TForm1::~TForm1()
{
    m_player->disconnect(this);
    m_playback->disconnect(this);
}

void TForm1::attachModel(LineListView* view, LineList& list, bool notes)
{
    m_models.push_back(std::make_unique<LineListModel>(list, notes));
    LineListModel* model = m_models.back().get();
    view->setLineModel(model);
    const QPalette original = view->palette();
    connect(model, &LineListModel::colourChanged, view, [view, original](Background colour) {
        QPalette palette = original;
        palette.setColor(QPalette::Base, backgroundColour(colour, original.color(QPalette::Base)));
        view->setPalette(palette);
    });
}

// The designed size where the screen allows; smaller screens get what they have room for.
void TForm1::placeWindow()
{
    const int menu = menuBar()->sizeHint().height();
    QSize size(kDesignClientWidth, kDesignClientHeight + menu);
    QPoint place(286, 12);
    if (const QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        constexpr int frame = 32; // the caption and borders the window manager adds
        size = size.boundedTo(QSize(room.width(), room.height() - frame));
        place.setX(std::min(room.left() + place.x(), room.right() - size.width()));
        place.setY(std::min(room.top() + place.y(), room.bottom() - frame - size.height()));
        place = QPoint(std::max(place.x(), room.left()), std::max(place.y(), room.top()));
    }
    resize(size.expandedTo(minimumSizeHint()));
    move(place);
}

void TForm1::connectControls()
{
    using Handler = void (TForm1::*)();
    static constexpr Handler noteHandlers[] = {
        &TForm1::Button1Click, &TForm1::Button2Click,  &TForm1::Button3Click,  &TForm1::Button4Click,
        &TForm1::Button5Click, &TForm1::Button6Click,  &TForm1::Button7Click,  &TForm1::Button8Click,
        &TForm1::Button9Click, &TForm1::Button10Click, &TForm1::Button11Click, &TForm1::Button12Click,
        &TForm1::Button13Click, &TForm1::Button32Click,
    };
    for (std::size_t i = 0; i < m_ui->NoteButtons.size(); ++i)
        connect(m_ui->NoteButtons[i], &QPushButton::clicked, this, noteHandlers[i]);

    using Press = void (TForm1::*)(Qt::MouseButton, int, bool);
    static constexpr Press voicePresses[] = {&TForm1::ListVoix1MouseDown, &TForm1::ListVoix2MouseDown,
                                             &TForm1::ListVoix3MouseDown, &TForm1::ListBruitMouseDown};
    static constexpr Handler voiceChecks[] = {&TForm1::ListVoix1ClickCheck, &TForm1::ListVoix2ClickCheck,
                                              &TForm1::ListVoix3ClickCheck, &TForm1::ListBruitClickCheck};
    static constexpr Handler deletes[] = {&TForm1::ButtonSup1Click, &TForm1::ButtonSup2Click, &TForm1::ButtonSup3Click,
                                          &TForm1::ButtonSup4Click};
    using MelodyPressHandler = void (TForm1::*)(Qt::MouseButton, int);
    static constexpr MelodyPressHandler melodyPresses[] = {&TForm1::ListMelodieV1MouseDown, &TForm1::ListMelodieV2MouseDown,
                                                           &TForm1::ListMelodieV3MouseDown, &TForm1::ListMelodieBruitMouseDown};
    for (int v = 0; v < kVoiceLists; ++v) {
        LineListView* voice = m_ui->ListVoix[v];
        connect(voice, &LineListView::pressed, this, voicePresses[v]);
        connect(voice, &LineListView::rowRequested, this, [this, v](int row) { VoiceKey(v, row); });
        connect(voice, &LineListView::spacePressed, this, voiceChecks[v]);
        connect(voice, &LineListView::deletePressed, this, deletes[v]);
        connect(voice, &LineListView::hovered, this, [this, v] { ListVoix1MouseMove(v); });
        voice->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(voice, &QWidget::customContextMenuRequested, this,
                [this, voice](const QPoint& pos) { m_ui->PopupMenu1->popup(voice->viewport()->mapToGlobal(pos)); });
        connect(m_ui->ButtonSup[v], &QPushButton::clicked, this, deletes[v]);

        LineListView* melody = m_ui->ListMelodie[v];
        connect(melody, &LineListView::pressed, this, melodyPresses[v]);
        connect(melody, &LineListView::rowRequested, this, [this, v](int row) { SelectLine(m_doc.melodyList(v), row); });
    }
    for (int s = 0; s < kAllSlots; ++s) {
        connectPickingList(m_ui->ListSlots[s], m_doc.slotList(s));
        connect(m_ui->ListSlots[s], &LineListView::hovered, this, [this, s] { ListV1P2MouseMove(s); });
        connect(m_ui->AddButtons[s], &QPushButton::clicked, this, [this, s] { AddSlotClick(s); });
    }
    connectPickingList(m_ui->ListClipboard, m_doc.clipboard);

    connect(m_ui->Octave, &QButtonGroup::idClicked, this, &TForm1::OctaveClick);
    connect(m_ui->Volume, &QButtonGroup::idClicked, this, &TForm1::VolumeClick);
    connect(m_ui->ComboInstrument, &QComboBox::activated, this, &TForm1::ComboInstrumentChange);
    connect(m_ui->Note, &QButtonGroup::idClicked, this, [this](int id) { m_doc.note = id; });
    connect(m_ui->SpinBPM, &QSpinBox::valueChanged, this, [this](int value) {
        m_doc.tempo.bpm = value;
        showHeardTempo();
    });
    connect(m_ui->CheckBoxFreq, &QCheckBox::toggled, this, [this](bool on) {
        m_doc.tempo.pal = on;
        showHeardTempo();
    });
    connect(m_ui->CheckBoxTempoPrecis, &QCheckBox::toggled, this, [this](bool on) {
        m_doc.tempo.exact = on;
        storeSetting(kExactTempoKey, on);
        showHeardTempo();
    });

    static constexpr Handler popup[] = {
        &TForm1::Copier1Click,          &TForm1::Coller1Click,       &TForm1::Decochertout1Click,
        &TForm1::AffecterlaPattern11Click, &TForm1::AffecterlaPattern12Click, &TForm1::CopieverslaPattern31Click,
        &TForm1::Copieversla1Click,     &TForm1::CopieverslaPattern51Click, &TForm1::Sauvegarderlavoix1Click,
        &TForm1::Chargerlavoix1Click,
    };
    for (std::size_t i = 0; i < m_ui->PopupActions.size(); ++i)
        connect(m_ui->PopupActions[i], &QAction::triggered, this, popup[i]);

    connect(m_ui->ButtonGenerateCode, &QPushButton::clicked, this, &TForm1::ButtonGenerateCodeClick);
    connect(m_ui->ButtonPlayPAttern, &QPushButton::clicked, this, &TForm1::ButtonPlayPAtternClick);
    connect(m_ui->ButtonPlayMelodie, &QPushButton::clicked, this, &TForm1::ButtonPlayMelodieClick);
    connect(m_ui->ButtonTransfetMelodie, &QPushButton::clicked, this, &TForm1::ButtonTransfetMelodieClick);
    connect(m_ui->Button29, &QPushButton::clicked, this, &TForm1::Button29Click);
    connect(m_ui->Button30, &QPushButton::clicked, this, &TForm1::Button30Click);
    connect(m_ui->Button31, &QPushButton::clicked, this, &TForm1::Button31Click);
    connect(m_ui->btSaveCode, &QPushButton::clicked, this, &TForm1::btSaveCodeClick);

    connect(m_ui->Ouvrir1, &QAction::triggered, this, &TForm1::Ouvrir1Click);
    connect(m_ui->Sauvegarder1, &QAction::triggered, this, &TForm1::Sauvegarder1Click);
    connect(m_ui->Enregistrer1, &QAction::triggered, this, &TForm1::Enregistrer1Click);
    connect(m_ui->Nouveau1, &QAction::triggered, this, &TForm1::Nouveau1Click);
    connect(m_ui->APropos1, &QAction::triggered, this, &TForm1::APropos1Click);
    connect(m_ui->Quitter1, &QAction::triggered, this, &QWidget::close);
    connect(m_ui->ImporterMidi1, &QAction::triggered, this, &TForm1::ImporterMidi1Click);
    connect(m_ui->ExporterAudio1, &QAction::triggered, this, &TForm1::ExporterAudio1Click);
    connect(m_ui->BoutonDetailsImport, &QPushButton::clicked, this, &TForm1::showImportReport);
    // The link to the report goes with the import's line in the status bar.
    connect(statusBar(), &QStatusBar::messageChanged, this,
            [this](const QString& text) { m_ui->BoutonDetailsImport->setVisible(!text.isEmpty() && text == m_importSummary); });
    connect(m_ui->Annuler1, &QAction::triggered, this, &TForm1::Annuler1Click);
    connect(m_ui->Retablir1, &QAction::triggered, this, &TForm1::Retablir1Click);
    connect(m_ui->JouerPattern1, &QAction::triggered, this, &TForm1::ButtonPlayPAtternClick);
    connect(m_ui->JouerMelodie1, &QAction::triggered, this, &TForm1::ButtonPlayMelodieClick);
    connect(m_ui->Arreter1, &QAction::triggered, this, &TForm1::Arreter1Click);
    connect(m_ui->EcouterNotes1, &QAction::toggled, this,
            [](bool on) { storeSetting(kPreviewKey, on); });
    connect(m_ui->EcouterConsole1, &QAction::toggled, this, [this](bool on) {
        storeSetting(kConsoleKey, on);
        m_playback->setHearConsole(on);
    });
    connect(m_ui->SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(m_ui->SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
    connect(m_ui->SpeedButton3, &QToolButton::clicked, this, &TForm1::SpeedButton3Click);
}

// ---- The command boundary ----

bool TForm1::command(const QString& undoName, const std::function<void()>& run)
{
    m_history.begin(undoName.toStdString());
    bool done = true;
    try {
        run();
    } catch (const std::bad_alloc&) {
        m_history.end();
        refreshControls();
        m_services->showError(this, QString::fromUtf8(OutOfMemoryError().what()));
        done = false;
    } catch (const std::exception& error) {
        m_history.end();
        refreshControls();
        m_services->showError(this, QString::fromUtf8(error.what()));
        done = false;
    }
    if (done) {
        m_history.end();
        refreshControls();
    }
    refreshTitleAndEdition();
    return done;
}

void TForm1::refreshControls()
{
    // Programmatic checks emit no click, so no restyle runs twice.
    m_ui->Octave->button(m_doc.octave)->setChecked(true);
    m_ui->Note->button(m_doc.note)->setChecked(true);
    m_ui->Volume->button(m_doc.volume)->setChecked(true);
    m_ui->Voix->button(m_doc.voix)->setChecked(true);
    m_ui->ComboInstrument->setCurrentIndex(m_doc.instrument);
}

void TForm1::refreshTitleAndEdition()
{
    setWindowTitle(QStringLiteral("Sonorak - %1[*]").arg(documentName()));
    setWindowModified(m_history.modified());
    m_services->proposeName(FilterExtension(kSongFilter), fileName());
    const auto name = [](const std::string& step) { return QString::fromStdString(step); };
    m_ui->Annuler1->setEnabled(m_history.canUndo());
    m_ui->Annuler1->setText(m_history.canUndo() ? QStringLiteral("Annuler ") + name(m_history.undoName())
                                                : QStringLiteral("Annuler"));
    m_ui->Retablir1->setEnabled(m_history.canRedo());
    m_ui->Retablir1->setText(m_history.canRedo() ? QStringLiteral("Rétablir ") + name(m_history.redoName())
                                                 : QStringLiteral("Rétablir"));
}

QString TForm1::fileName() const
{
    return QFile::decodeName(QByteArray::fromStdString(m_doc.fileName));
}

QString TForm1::documentName() const
{
    return m_doc.fileName.empty() ? QStringLiteral("Sans titre") : QFileInfo(fileName()).fileName();
}

void TForm1::showStatus(const QString& text)
{
    statusBar()->showMessage(text);
}

// ---- Handlers ----

void TForm1::InsertNote(int entryCode, int octaveShift, bool fromKeyboard)
{
    const int voice = m_doc.voix;
    // Typing, a box at every key would be in the way: the status bar says it.
    if (fromKeyboard && m_doc.voiceList(voice).selected() < 0) {
        showStatus(QStringLiteral("Aucune ligne sélectionnée dans la Voix %1 : cliquez la ligne où écrire la note")
                       .arg(voice + 1));
        return;
    }
    const int before = m_doc.voiceList(voice).count();
    const int octave = std::min(m_doc.octave + octaveShift, 7);
    if (command(QStringLiteral("la saisie d'une note"),
                [&] { sonorak::InsertNote(m_doc, entryCode, octave, *m_messages); }))
        previewNote(voice, m_doc.voiceList(voice).count() - before);
}

// A press makes the list the active one; a left press on a line then selects it, as a list box
// does, and its selection handling runs even when the line was already selected; a press inside
// a check box then toggles that line's mark and the marking rule runs.
void TForm1::VoicePress(int voice, Qt::MouseButton button, int row, bool onCheckBox)
{
    command({}, [&] { sonorak::VoiceMouseDown(m_doc, voice, coreButton(button), row); });
    if (button != Qt::LeftButton || row < 0)
        return;
    VoiceClick(voice, row);
    if (onCheckBox)
        ToggleMark(voice);
}

// A line picked with the keys: the list becomes the active one first, as a press makes it, so a
// tune can be written in every voice without the mouse; then the selection handling runs.
void TForm1::VoiceKey(int voice, int row)
{
    if (ActiveVoice(m_doc) != voice)
        command({}, [&] { sonorak::VoiceMouseDown(m_doc, voice, MouseButton::Left, -1); });
    VoiceClick(voice, row);
}

void TForm1::VoiceClick(int voice, int row)
{
    command(QStringLiteral("la mise en forme de la note"), [&] { VoiceSelectionChanged(m_doc, voice, row); });
}

void TForm1::ToggleMark(int voice)
{
    command({}, [&] { ToggleCheckMark(m_doc.voiceList(voice)); });
}

void TForm1::ListVoix1MouseMove(int voice)
{
    m_ui->ListVoix[voice]->setToolTip(
        QString::number(m_doc.voiceList(voice).count())); // the line count
}

void TForm1::OctaveClick(int octave)
{
    command(QStringLiteral("le changement d'octave"), [&] { SelectOctave(m_doc, octave); });
}

void TForm1::VolumeClick(int volume)
{
    command(QStringLiteral("le changement de volume"), [&] { SelectVolume(m_doc, volume); });
}

void TForm1::ComboInstrumentChange(int instrument)
{
    command(QStringLiteral("le changement d'instrument"), [&] { SelectInstrument(m_doc, instrument); });
}

void TForm1::DeleteNote(int voice)
{
    command(QStringLiteral("la suppression d'une note"), [&] {
        sonorak::DeleteNote(m_doc, voice, *m_messages);
        ShowSelectedNote(m_doc, voice); // the groups show the note the next click rewrites
    });
}

void TForm1::Copier1Click()
{
    command({}, [&] { CopyMarkedToClipboard(m_doc); });
}

void TForm1::Coller1Click()
{
    command(QStringLiteral("le collage"), [&] { PasteClipboard(m_doc, *m_messages); });
}

void TForm1::Decochertout1Click()
{
    command({}, [&] { UncheckAll(m_doc); });
}

void TForm1::CopyToPattern(int pattern)
{
    command(QStringLiteral("la copie vers la pattern %1").arg(pattern),
            [&] { sonorak::CopyToPattern(m_doc, pattern); });
}

void TForm1::generateInto(const std::function<void(const TextLines&)>& show,
                          const std::function<void(TextLines&)>& generate)
{
    command(QStringLiteral("la génération du code"), [&] {
        TextLines lines;
        try {
            generate(lines);
        } catch (...) {
            show(lines);
            throw;
        }
        show(lines);
    });
}

void TForm1::ButtonGenerateCodeClick()
{
    generateInto([this](const TextLines& lines) { m_ui->MemoCode->setLines(lines); },
                 [this](TextLines& lines) { GeneratePatternCode(m_doc, lines); });
    warnUnplayable(static_cast<int>(NoteScope::Voices));
}

void TForm1::Button31Click()
{
    generateInto([this](const TextLines& lines) { m_ui->MemoCode2->setPlainText(JoinedLatin1(lines)); },
                 [this](TextLines& lines) { GenerateModule(m_doc, lines); });
    warnUnplayable(static_cast<int>(NoteScope::Slots));
}

// The status bar tells how many notes of what a command rendered the chip cannot play, and how
// far the console's voices drift apart without "Tempo précis".
void TForm1::warnUnplayable(int scope)
{
    const QString warning = renderingWarnings(scope);
    if (!warning.isEmpty())
        showStatus(warning);
    else
        statusBar()->clearMessage();
}

QString TForm1::renderingWarnings(int scope) const
{
    QStringList warnings;
    for (const std::string& warning : {UnplayableNotesStatus(m_doc, static_cast<NoteScope>(scope)),
                                       ConsoleDriftWarning(m_doc, static_cast<NoteScope>(scope))})
        if (!warning.empty())
            warnings << QString::fromUtf8(warning.c_str());
    return warnings.join(QStringLiteral(" — "));
}

// "= 128,6 BPM" beside "Tempo précis": what the tempo box gives once rounded to frames.
void TForm1::showHeardTempo()
{
    const double heard = HeardBpm(m_doc.tempo);
    const int decimals = heard == std::floor(heard) ? 0 : 1;
    m_ui->LabelTempoEntendu->setText(heard > 0 ? QStringLiteral("= %1 BPM").arg(QLocale(QLocale::French).toString(heard, 'f', decimals))
                                               : QStringLiteral("= — BPM"));
}

void TForm1::btSaveCodeClick()
{
    const QString path = m_services->saveFileName(this, kCodeFilter);
    if (path.isEmpty())
        return;
    const QByteArray text = m_ui->MemoCode2->toPlainText().toLatin1();
    command({}, [&] {
        WriteFileReplacing(chosenPath(path, kCodeFilter), JoinLines(SplitLines(text.toStdString())),
                           WriteFailure::Create);
    });
}

void TForm1::ButtonPlayPAtternClick()
{
    m_userStopped = false;
    const bool console = m_ui->EcouterConsole1->isChecked();
    std::uint64_t samples = 0;
    if (command({}, [&] {
            samples = PlayPattern(m_doc, m_services->workFolder(),
                                  m_playback->starter(PlaybackController::Source::Pattern), console);
        }))
        playWorkFile(QStringLiteral("la pattern"), static_cast<int>(NoteScope::Voices), samples);
}

void TForm1::ButtonPlayMelodieClick()
{
    m_userStopped = false;
    const bool console = m_ui->EcouterConsole1->isChecked();
    std::uint64_t samples = 0;
    if (command(QStringLiteral("la lecture de la mélodie"),
                [&] {
                    samples = PlayMelody(m_doc, m_services->workFolder(),
                                         m_playback->starter(PlaybackController::Source::Melody), console);
                }))
        playWorkFile(QStringLiteral("la mélodie"), static_cast<int>(NoteScope::Slots), samples);
}

void TForm1::ButtonTransfetMelodieClick()
{
    command(QStringLiteral("le transfert de la mélodie"), [&] { FlattenMelody(m_doc); });
}

void TForm1::playWorkFile(const QString& what, int scope, std::uint64_t rendered)
{
    if (showNotice() || !m_playback->playing())
        return;
    const auto tune = m_playback->engine().playing() ? m_playback->engine().playable() : nullptr;
    const double seconds = tune ? static_cast<double>(tune->stream.samples()) / kAudioRate
                                : static_cast<double>(rendered) / sonorak::kVgmSampleRate;
    QString status = QStringLiteral("Lecture de %1%2 (%3)")
                         .arg(what, m_ui->EcouterConsole1->isChecked() ? QStringLiteral(" comme sur la console") : QString(),
                              duration(seconds));
    const QString warnings = renderingWarnings(scope);
    if (!warnings.isEmpty())
        status += QStringLiteral(" — ") + warnings;
    showStatus(status);
}

// The note just entered, alone, through the engine from memory; never an error box, as the note
// itself went in.
void TForm1::previewNote(int voice, int inserted)
{
    if (inserted <= 0 || !m_ui->EcouterNotes1->isChecked())
        return;
    const LineList& list = m_doc.voiceList(voice);
    const int end = list.selected() < 0 ? list.count() : list.selected();
    const std::vector<std::string> note(list.lines().begin() + (end - inserted), list.lines().begin() + end);
    m_userStopped = false;
    try {
        if (!m_playback->playNote(voice, note)) {
            showNotice();
            return;
        }
    } catch (const std::exception& error) {
        showStatus(QStringLiteral("Note non jouée : %1").arg(QString::fromUtf8(error.what())));
        return;
    }
    showStatus(QStringLiteral("Écoute de %1").arg(QString::fromLatin1(list.at(end - inserted).c_str())));
}

// Shows why the engine has no sound, the one time it is told; true when it did.
bool TForm1::showNotice()
{
    const QString notice = m_playback->takeNotice();
    if (!notice.isEmpty())
        showStatus(notice);
    return !notice.isEmpty();
}

void TForm1::playerEnded(const QString& problem)
{
    if (!problem.isEmpty())
        showStatus(problem);
    else
        showStatus(m_userStopped ? QStringLiteral("Lecture arrêtée") : QStringLiteral("Lecture terminée"));
}

void TForm1::Arreter1Click()
{
    if (!m_playback->playing())
        return;
    m_userStopped = true;
    // The player program tells its own end; the engine stops at once.
    const bool engine = m_playback->engine().playing();
    m_playback->stop();
    if (engine)
        playerEnded({});
}

void TForm1::JouerIci1Click()
{
    m_userStopped = false;
    bool played = false;
    if (!command({}, [&] { played = m_playback->playFromSelection(); }))
        return;
    if (played)
        playWorkFile(QStringLiteral("la pattern"), static_cast<int>(NoteScope::Voices));
    else
        showNotice();
}

void TForm1::AddSlotClick(int slot)
{
    command(QStringLiteral("l'ajout à la mélodie"), [&] { AddSlotToMelody(m_doc, slot); });
}

// Any button makes the melody list the active one; a left press on a row selects it.
void TForm1::MelodyPress(int melody, Qt::MouseButton button, int row)
{
    command({}, [&] {
        if (button == Qt::LeftButton && row >= 0)
            m_doc.melodyList(melody).select(row);
        sonorak::MelodyMouseDown(m_doc, melody);
    });
}

// A list with no command of its own: a left press on a line, or a key, picks the line.
void TForm1::connectPickingList(LineListView* view, LineList& list)
{
    connect(view, &LineListView::pressed, this, [this, &list](Qt::MouseButton button, int row) {
        if (button == Qt::LeftButton && row >= 0)
            SelectLine(list, row);
    });
    connect(view, &LineListView::rowRequested, this, [this, &list](int row) { SelectLine(list, row); });
}

void TForm1::SelectLine(LineList& list, int row)
{
    command({}, [&] { list.select(row); });
}

void TForm1::Button29Click()
{
    command(QStringLiteral("l'insertion d'une ligne blanche"), [&] { InsertBlankMelodyRow(m_doc); });
}

void TForm1::Button30Click()
{
    command(QStringLiteral("la suppression d'une ligne de la mélodie"), [&] { DeleteMelodyRow(m_doc); });
}

void TForm1::ListV1P2MouseMove(int slot)
{
    m_ui->ListSlots[slot]->setToolTip(
        QString::number(m_doc.slotList(slot).count())); // the line count
}

// ---- Files ----

void TForm1::Ouvrir1Click()
{
    if (!maybeSave())
        return;
    const QString path = m_services->openFileName(this, kSongFilter);
    if (!path.isEmpty())
        openSong(QString::fromLocal8Bit(chosenPath(path, kSongFilter).c_str()));
}

void TForm1::openSong(const QString& path)
{
    const std::string file = QFile::encodeName(path).toStdString();
    if (!command(QStringLiteral("l'ouverture de %1").arg(QFileInfo(path).fileName()), [&] {
            LoadSong(m_doc, file);
            m_doc.fileName = file;
        }))
        return;
    m_history.markSaved();
    rememberRecent(path);
    refreshTitleAndEdition();
}

bool TForm1::saveSong()
{
    const QString chosen = m_services->saveFileName(this, kSongFilter);
    if (chosen.isEmpty())
        return false;
    const std::string file = chosenPath(chosen, kSongFilter);
    if (!command({}, [&] { SaveSong(m_doc, file); }))
        return false;
    m_doc.fileName = file;
    m_history.markSaved();
    rememberRecent(fileName());
    refreshTitleAndEdition();
    return true;
}

// Into the song's own file, written carefully as every save; a song without one asks for it.
bool TForm1::saveSongQuickly()
{
    if (m_doc.fileName.empty())
        return saveSong();
    const std::string file = m_doc.fileName;
    if (!command({}, [&] { SaveSong(m_doc, file); }))
        return false;
    m_history.markSaved();
    rememberRecent(fileName());
    refreshTitleAndEdition();
    showStatus(QStringLiteral("Enregistré dans %1").arg(fileName()));
    return true;
}

// True when the document may go: unchanged, saved now, or the user chose to drop it.
bool TForm1::maybeSave()
{
    if (!m_history.modified())
        return true;
    switch (m_services->askToSave(this, documentName())) {
    case FormServices::SaveChoice::Save:
        return saveSongQuickly();
    case FormServices::SaveChoice::Discard:
        return true;
    case FormServices::SaveChoice::Cancel:
        break;
    }
    return false;
}

void TForm1::rememberRecent(const QString& path)
{
    QSettings settings;
    QStringList recent = settings.value(kRecentKey).toStringList();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    recent.removeAll(absolute);
    recent.prepend(absolute);
    while (recent.size() > kRecentCount)
        recent.removeLast();
    settings.setValue(kRecentKey, recent);
    refreshRecentFiles();
}

void TForm1::refreshRecentFiles()
{
    QMenu* menu = m_ui->RecentFiles;
    menu->clear();
    const QStringList recent = QSettings().value(kRecentKey).toStringList();
    for (const QString& path : recent) {
        QAction* open = menu->addAction(QFileInfo(path).fileName());
        open->setToolTip(path);
        open->setStatusTip(path);
        connect(open, &QAction::triggered, this, [this, path] {
            if (maybeSave())
                openSong(path);
        });
    }
    menu->setEnabled(!recent.isEmpty());
}

void TForm1::Sauvegarderlavoix1Click()
{
    const QString path = m_services->saveFileName(this, kVoiceFilter);
    if (!path.isEmpty())
        command({}, [&] { SaveActiveVoice(m_doc, chosenPath(path, kVoiceFilter)); });
}

void TForm1::Chargerlavoix1Click()
{
    const QString path = m_services->openFileName(this, kVoiceFilter);
    if (!path.isEmpty())
        command(QStringLiteral("le chargement de la voix"),
                [&] { LoadActiveVoice(m_doc, chosenPath(path, kVoiceFilter)); });
}

void TForm1::Nouveau1Click()
{
    // The cleared document is no longer the song of its file: nothing will be saved over it
    // without a dialog. Undo brings the name back with the lines.
    command(QStringLiteral("« Tout Effacer »"), [&] {
        ClearDocument(m_doc);
        m_doc.fileName.clear();
    });
}

// The parts of a MIDI file the user picks become the song: the voice lists, the slots and the
// melody lists replaced by the import's arrangement, the tempo exact at the file's speed. One
// undo step. The status bar says it in one line, with the whole report a click away.
void TForm1::ImporterMidi1Click()
{
    const QString path = m_services->openFileName(this, kMidiFilter);
    if (!path.isEmpty())
        importMidi(QFile::decodeName(QByteArray::fromStdString(chosenPath(path, kMidiFilter))));
}

void TForm1::importMidi(const QString& path)
{
    std::string bytes;
    std::vector<ChannelSummary> channels;
    if (!command({}, [&] {
            bytes = ReadMidiBytes(QFile::encodeName(path).toStdString());
            channels = SummariseMidi(bytes);
        }))
        return;
    ImportOptions options;
    if (!m_services->chooseMidiParts(this, channels, options))
        return;
    options.pal = m_doc.tempo.pal;
    ImportResult result;
    if (!command(QStringLiteral("l'import de %1").arg(QFileInfo(path).fileName()), [&] {
            result = ImportMidi(bytes, options);
            ApplyMidiImport(m_doc, result, options.pal);
        }))
        return;
    m_ui->SpinBPM->setValue(static_cast<int>(m_doc.tempo.bpm));
    m_ui->CheckBoxTempoPrecis->setChecked(m_doc.tempo.exact);
    for (LineListView* view : m_ui->ListVoix)
        view->scrollToTop();
    for (LineListView* view : m_ui->ListSlots)
        view->scrollToTop();
    for (LineListView* view : m_ui->ListMelodie)
        view->scrollToTop();
    m_importReport.clear();
    for (const std::string& line : ImportReportLines(result.report))
        m_importReport << QString::fromUtf8(line.c_str());
    m_importSummary = QStringLiteral("Import de %1 : %2")
                          .arg(QFileInfo(path).fileName(), QString::fromUtf8(ImportSummary(result.report).c_str()));
    showStatus(m_importSummary);
    m_ui->BoutonDetailsImport->show();
}

void TForm1::showImportReport()
{
    auto* dialog = findChild<QDialog*>(QStringLiteral("RapportImport"));
    if (!dialog) {
        dialog = new QDialog(this);
        dialog->setObjectName(QStringLiteral("RapportImport"));
        dialog->setWindowTitle(QStringLiteral("Compte rendu de l'import"));
        auto* layout = new QVBoxLayout(dialog);
        auto* text = new QPlainTextEdit(dialog);
        text->setObjectName(QStringLiteral("TexteRapportImport"));
        text->setReadOnly(true);
        text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        layout->addWidget(text);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
        buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Fermer"));
        connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
        layout->addWidget(buttons);
        dialog->resize(640, 360);
    }
    dialog->findChild<QPlainTextEdit*>(QStringLiteral("TexteRapportImport"))->setPlainText(m_importReport.join('\n'));
    dialog->show();
    dialog->raise();
}

// The melody, or the pattern when the pattern editor is shown, as a WAV, FLAC or Ogg file by
// the name's extension; a long rendering shows its progress and can be cancelled, and a
// cancelled or failed export leaves no file.
void TForm1::ExporterAudio1Click()
{
    const QString chosen = m_services->saveFileName(this, kAudioFilter);
    if (chosen.isEmpty())
        return;
    const std::string path = chosenPath(chosen, kAudioFilter);
    const bool pattern = m_ui->PageControl1->currentIndex() == 0;
    QProgressDialog progress(QStringLiteral("Exportation de %1 vers %2…")
                                 .arg(pattern ? QStringLiteral("la pattern") : QStringLiteral("la mélodie"),
                                      QFileInfo(chosen).fileName()),
                             QStringLiteral("Annuler"), 0, 1000, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    bool written = false;
    command({}, [&] {
        written = ExportAudio(m_doc, pattern ? AudioSource::Pattern : AudioSource::Melody, path, [&](double done) {
            progress.setValue(static_cast<int>(done * 1000));
            return !progress.wasCanceled();
        });
    });
    const bool cancelled = progress.wasCanceled(); // reset() forgets it
    progress.reset();
    if (written)
        showStatus(QStringLiteral("Son écrit dans %1").arg(QString::fromLocal8Bit(path.c_str())));
    else if (cancelled)
        showStatus(QStringLiteral("Exportation annulée"));
}

void TForm1::APropos1Click()
{
    m_services->showAbout(this);
}

// ---- Edition, keys and closing ----

void TForm1::Annuler1Click()
{
    m_history.undo();
    refreshControls();
    refreshTitleAndEdition();
}

void TForm1::Retablir1Click()
{
    m_history.redo();
    refreshControls();
    refreshTitleAndEdition();
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers chords = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (!(event->modifiers() & chords)) {
        for (const PianoKey& key : kPianoKeys) {
            if (key.scanCode != event->nativeScanCode())
                continue;
            if (!event->isAutoRepeat())
                InsertNote(key.entryCode, key.octaveShift, true);
            event->accept();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!maybeSave()) {
        event->ignore();
        return;
    }
    m_playback->stop();
    storeSetting(kGeometryKey, saveGeometry());
    event->accept();
}

// ---- Files from the command line and the desktop ----

void TForm1::OpenFile(const QString& path)
{
    switch (KindOfFile(path)) {
    case OpenedKind::Song:
        if (maybeSave())
            openSong(path);
        break;
    case OpenedKind::Voice:
        loadVoice(path);
        break;
    case OpenedKind::Midi:
        importMidi(path);
        break;
    case OpenedKind::None:
        showStatus(QStringLiteral("« %1 » n'est ni une mélodie (.mus), ni une voix (.voi), ni un fichier MIDI (.mid)")
                       .arg(QFileInfo(path).fileName()));
        break;
    }
}

// A voice file goes into the active voice list, as "Charger la voix" does; into "Voix 1",
// made the active one, when none is.
void TForm1::loadVoice(const QString& path)
{
    command(QStringLiteral("le chargement de la voix"), [&] {
        if (ActiveVoice(m_doc) < 0)
            VoiceMouseDown(m_doc, 0, MouseButton::Left, -1);
        LoadActiveVoice(m_doc, QFile::encodeName(path).toStdString());
    });
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened once the drop is over, so the question about unsaved work never holds the
    // program the file came from.
    QTimer::singleShot(0, this, [this, path] { OpenFile(path); });
}

// ---- The menu "Saisie" and the slot lists' menu ----

void TForm1::connectEntryMenu()
{
    auto* lecture = findChild<QMenu*>("Lecture1");
    m_entry.build(this, lecture ? lecture->menuAction() : nullptr, m_ui->Note, m_ui->Volume);
    connect(m_entry.OctaveDown1, &QAction::triggered, this, [this] { ShiftOctave(-1); });
    connect(m_entry.OctaveUp1, &QAction::triggered, this, [this] { ShiftOctave(1); });
    for (int i = 0; i < static_cast<int>(m_entry.Lengths.size()); ++i)
        connect(m_entry.Lengths[i], &QAction::triggered, this, [this, i] {
            m_doc.note = i;
            refreshControls();
        });
    connect(m_entry.Rest1, &QAction::triggered, this, [this] { InsertNote(EntryRest, 0, true); });
    connect(m_entry.Separator1, &QAction::triggered, this, [this] { InsertNote(EntrySeparator, 0, true); });
    for (std::size_t i = 0; i < m_entry.Transpose.size(); ++i) {
        const int steps = EntryMenu::kTransposeSteps[i];
        connect(m_entry.Transpose[i], &QAction::triggered, this, [this, steps] {
            EditMarked(QStringLiteral("la transposition"), [this, steps] { return TransposeMarkedNotes(m_doc, steps); });
        });
    }
    for (int v = 0; v < static_cast<int>(m_entry.Volumes.size()); ++v)
        connect(m_entry.Volumes[v], &QAction::triggered, this, [this, v] {
            EditMarked(QStringLiteral("le volume des notes cochées"), [this, v] { return SetMarkedVolume(m_doc, v); });
        });

    m_slotMenu = new QMenu(this);
    m_slotMenu->setObjectName("SlotMenu1");
    QMenu* copy = m_slotMenu->addMenu(QStringLiteral("Copie vers la Pattern"));
    copy->setObjectName("CopieSlot1");
    for (int target = 0; target < kSlots; ++target) {
        if (target > 0 && target % kSlotsPerVoice == 0)
            copy->addSeparator();
        const QString name = QString::fromStdString(SlotName(target));
        QAction* action = copy->addAction(QStringLiteral("Pattern %1 (%2)").arg(target % kSlotsPerVoice + 1).arg(name));
        action->setObjectName("CopieVers" + name);
        connect(action, &QAction::triggered, this, [this, target, name] {
            const int source = m_slotMenuSource;
            if (source >= 0)
                command(QStringLiteral("la copie de %1 vers %2").arg(QString::fromStdString(SlotName(source)), name),
                        [&] { CopySlotToSlot(m_doc, source, target); });
        });
    }
    for (int s = 0; s < kSlots; ++s) {
        LineListView* slot = m_ui->ListSlots[s];
        slot->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(slot, &QWidget::customContextMenuRequested, this,
                [this, s, slot](const QPoint& pos) { ShowSlotMenu(s, slot->viewport()->mapToGlobal(pos)); });
    }
}

void TForm1::ShowSlotMenu(int slot, const QPoint& globalPos)
{
    m_slotMenuSource = slot;
    const QString own = "CopieVers" + QString::fromStdString(SlotName(slot));
    for (QAction* action : m_slotMenu->findChildren<QAction*>())
        if (action->objectName().startsWith("CopieVers"))
            action->setVisible(action->objectName() != own);
    m_slotMenu->popup(globalPos);
}

// As a click on the next item of the Octave group.
void TForm1::ShiftOctave(int step)
{
    const int octave = m_doc.octave + step;
    if (octave >= 0 && octave <= 7)
        OctaveClick(octave);
}

void TForm1::EditMarked(const QString& undoName, const std::function<MarkedEditCount()>& edit)
{
    MarkedEditCount count;
    if (!command(undoName, [&] {
            count = edit();
            // The groups show the selected note as it is now, since the next click rewrites it.
            if (const int voice = ActiveVoice(m_doc); voice >= 0)
                ShowSelectedNote(m_doc, voice);
        }))
        return;
    if (count.changed == 0 && count.kept == 0) {
        showStatus(QStringLiteral("Aucune note cochée dans la voix active"));
        return;
    }
    QString status = count.changed == 1 ? QStringLiteral("1 note modifiée")
                                        : QStringLiteral("%1 notes modifiées").arg(count.changed);
    if (count.kept == 1)
        status += QStringLiteral(" ; 1 note hors des octaves 0 à 7 laissée telle quelle");
    else if (count.kept > 1)
        status += QStringLiteral(" ; %1 notes hors des octaves 0 à 7 laissées telles quelles").arg(count.kept);
    showStatus(status);
}
