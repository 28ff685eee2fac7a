#include "tform1.h"

#include "code_job.h"
#include "code_view.h"
#include "effects_page.h"
#include "file_controller.h"
#include "form_layout.h"
#include "line_list_model.h"
#include "line_list_view.h"
#include "loop_mark.h"
#include "midi_import_dialog.h"
#include "piano_keys.h"
#include "piano_roll_view.h"
#include "plain_text_fill.h"
#include "slot_menu.h"
#include "playback_controller.h"
#include "player_process.h"
#include "preferences.h"
#include "rendering_warnings.h"
#include "status_bar.h"

#include "codegen/module.h"
#include "editor/check_marks.h"
#include "editor/clear_document.h"
#include "editor/clipboard.h"
#include "editor/delete_note.h"
#include "editor/marked_edits.h"
#include "editor/melody_lists.h"
#include "editor/note_entry.h"
#include "editor/piano_roll.h"
#include "editor/restyle.h"
#include "editor/unplayable_notes.h"
#include "editor/voice_selection.h"
#include "model/errors.h"
#include "model/note_line.h"
#include "vgm/flatten.h"
#include "render/play_commands.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSet>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>

#include <cmath>
#include <optional>

using namespace sonorak;

namespace {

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

// The line count of a list, as the tooltip of its view.
void showLineCount(LineListView* view, const LineList& list)
{
    view->setToolTip(QString::number(list.count()));
}

} // namespace

// ---- The wiring ----

namespace {

// A button or a menu item by its name in the layout, and the command a click on it runs.
struct Wiring {
    const char* control;
    void (TForm1::*handler)();
};

constexpr Wiring kWirings[] = {
    {"Button1", &TForm1::Button1Click},
    {"Button2", &TForm1::Button2Click},
    {"Button3", &TForm1::Button3Click},
    {"Button4", &TForm1::Button4Click},
    {"Button5", &TForm1::Button5Click},
    {"Button6", &TForm1::Button6Click},
    {"Button7", &TForm1::Button7Click},
    {"Button8", &TForm1::Button8Click},
    {"Button9", &TForm1::Button9Click},
    {"Button10", &TForm1::Button10Click},
    {"Button11", &TForm1::Button11Click},
    {"Button12", &TForm1::Button12Click},
    {"Button13", &TForm1::Button13Click},
    {"Button32", &TForm1::Button32Click},
    {"ButtonSup1", &TForm1::ButtonSup1Click},
    {"ButtonSup2", &TForm1::ButtonSup2Click},
    {"ButtonSup3", &TForm1::ButtonSup3Click},
    {"ButtonSup4", &TForm1::ButtonSup4Click},
    // The voice lists' menu
    {"Copier1", &TForm1::Copier1Click},
    {"Coller1", &TForm1::Coller1Click},
    {"Decochertout1", &TForm1::Decochertout1Click},
    {"AffecterlaPattern11", &TForm1::AffecterlaPattern11Click},
    {"AffecterlaPattern12", &TForm1::AffecterlaPattern12Click},
    {"CopieverslaPattern31", &TForm1::CopieverslaPattern31Click},
    {"Copieversla1", &TForm1::Copieversla1Click},
    {"CopieverslaPattern51", &TForm1::CopieverslaPattern51Click},
    {"Sauvegarderlavoix1", &TForm1::Sauvegarderlavoix1Click},
    {"Chargerlavoix1", &TForm1::Chargerlavoix1Click},
    // Code, module and playback
    {"ButtonGenerateCode", &TForm1::ButtonGenerateCodeClick},
    {"Button31", &TForm1::Button31Click},
    {"btSaveCode", &TForm1::btSaveCodeClick},
    {"ButtonPlayPAttern", &TForm1::ButtonPlayPAtternClick},
    {"ButtonTransfetMelodie", &TForm1::ButtonTransfetMelodieClick},
    {"JouerPattern1", &TForm1::JouerPattern1Click},
    {"JouerMelodie1", &TForm1::JouerMelodie1Click},
    {"Arreter1", &TForm1::Arreter1Click},
    // Files and the window
    {"Ouvrir1", &TForm1::Ouvrir1Click},
    {"SpeedButton1", &TForm1::SpeedButton1Click},
    {"Sauvegarder1", &TForm1::Sauvegarder1Click},
    {"SpeedButton2", &TForm1::SpeedButton2Click},
    {"Enregistrer1", &TForm1::Enregistrer1Click},
    {"ImporterMidi1", &TForm1::ImporterMidi1Click},
    {"ImporterVgm1", &TForm1::ImporterVgm1Click},
    {"ExporterAudio1", &TForm1::ExporterAudio1Click},
    {"ExporterCvbasic1", &TForm1::ExporterCvbasic1Click},
    {"BoutonDetailsImport", &TForm1::BoutonDetailsImportClick},
    {"Nouveau1", &TForm1::Nouveau1Click},
    {"SpeedButton3", &TForm1::SpeedButton3Click},
    {"APropos1", &TForm1::APropos1Click},
    {"Quitter1", &TForm1::Quitter1Click},
    // Edition and the menu "Saisie"
    {"Annuler1", &TForm1::Annuler1Click},
    {"Retablir1", &TForm1::Retablir1Click},
    {"OctaveDown1", &TForm1::OctaveDown1Click},
    {"OctaveUp1", &TForm1::OctaveUp1Click},
    {"Rest1", &TForm1::Rest1Click},
    {"Separator1", &TForm1::Separator1Click},
};

// The melody composer's buttons, wired when it is built.
constexpr Wiring kComposerWirings[] = {
    {"Button14", &TForm1::Button14Click},
    {"Button15", &TForm1::Button15Click},
    {"Button16", &TForm1::Button16Click},
    {"Button17", &TForm1::Button17Click},
    {"Button18", &TForm1::Button18Click},
    {"Button19", &TForm1::Button19Click},
    {"Button20", &TForm1::Button20Click},
    {"Button21", &TForm1::Button21Click},
    {"Button22", &TForm1::Button22Click},
    {"Button23", &TForm1::Button23Click},
    {"Button24", &TForm1::Button24Click},
    {"Button25", &TForm1::Button25Click},
    {"Button26", &TForm1::Button26Click},
    {"Button27", &TForm1::Button27Click},
    {"Button28", &TForm1::Button28Click},
    {"Button33", &TForm1::Button33Click},
    {"Button34", &TForm1::Button34Click},
    {"Button35", &TForm1::Button35Click},
    {"Button36", &TForm1::Button36Click},
    {"Button37", &TForm1::Button37Click},
    {"Button29", &TForm1::Button29Click},
    {"Button30", &TForm1::Button30Click},
    {"BoucleIci1", &TForm1::BoucleIci1Click},
    {"UneFois1", &TForm1::UneFois1Click},
    {"Debut1", &TForm1::Debut1Click},
    {"ButtonPlayMelodie", &TForm1::ButtonPlayMelodieClick},
};

// The lists' events, one handler per list.
using VoiceDown = void (TForm1::*)(Qt::MouseButton, int, bool);
using VoiceRow = void (TForm1::*)(int);
using VoiceCommand = void (TForm1::*)();
using MelodyDown = void (TForm1::*)(Qt::MouseButton, int);
constexpr VoiceDown kVoiceMouseDown[] = {&TForm1::ListVoix1MouseDown, &TForm1::ListVoix2MouseDown,
                                         &TForm1::ListVoix3MouseDown, &TForm1::ListBruitMouseDown};
constexpr VoiceRow kVoiceClick[] = {&TForm1::ListVoix1Click, &TForm1::ListVoix2Click, &TForm1::ListVoix3Click,
                                    &TForm1::ListBruitClick};
constexpr VoiceCommand kVoiceClickCheck[] = {&TForm1::ListVoix1ClickCheck, &TForm1::ListVoix2ClickCheck,
                                             &TForm1::ListVoix3ClickCheck, &TForm1::ListBruitClickCheck};
constexpr VoiceCommand kVoiceDelete[] = {&TForm1::ButtonSup1Click, &TForm1::ButtonSup2Click, &TForm1::ButtonSup3Click,
                                         &TForm1::ButtonSup4Click};
constexpr MelodyDown kMelodyMouseDown[] = {&TForm1::ListMelodieV1MouseDown, &TForm1::ListMelodieV2MouseDown,
                                           &TForm1::ListMelodieV3MouseDown, &TForm1::ListMelodieBruitMouseDown};
static_assert(std::size(kVoiceMouseDown) == sonorak::kVoiceLists && std::size(kMelodyMouseDown) == sonorak::kVoiceLists);

// The controls of one kind by name, gathered in one walk of the window instead of one walk a
// name. A name two controls of the kind share is left to findChild, which picks as it always did.
template <typename Control>
class ControlsByName {
public:
    explicit ControlsByName(const QObject& window) : m_window(window)
    {
        for (Control* control : window.findChildren<Control*>()) {
            const QString name = control->objectName();
            if (!name.isEmpty() && m_controls.contains(name))
                m_shared.insert(name);
            else if (!name.isEmpty())
                m_controls.insert(name, control);
        }
    }
    Control* find(const QString& name) const
    {
        return m_shared.contains(name) ? m_window.findChild<Control*>(name) : m_controls.value(name);
    }

private:
    const QObject& m_window;
    QHash<QString, Control*> m_controls;
    QSet<QString> m_shared;
};

// A button or a menu item of `root` by its name; a submenu may bear an item's name
// ("MarkedVolume1").
template <std::size_t N>
void connectControls(TForm1& form, const QObject& root, const Wiring (&rows)[N])
{
    const ControlsByName<QAbstractButton> buttons(root);
    const ControlsByName<QAction> actions(root);
    for (const Wiring& row : rows) {
        const QString name = QLatin1String(row.control);
        const auto run = [&form, handler = row.handler] { (form.*handler)(); };
        if (auto* button = buttons.find(name))
            QObject::connect(button, &QAbstractButton::clicked, &form, run);
        else if (auto* action = actions.find(name))
            QObject::connect(action, &QAction::triggered, &form, run);
        else
            qWarning("TForm1: no button or menu item named %s", row.control);
    }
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
    m_files = std::make_unique<FileController>(*this, *m_ui->RecentFiles, m_doc, m_history, *m_services,
                                               [this](const QString& undoName, const std::function<void()>& run) {
                                                   return command(undoName, run);
                                               });
    connect(m_files.get(), &FileController::saved, this, &TForm1::refreshTitleAndEdition);
    connect(m_files.get(), &FileController::fileImported, this, &TForm1::showImported);
    connect(m_files.get(), &FileController::cvbasicExported, this, [this](const QString& summary, const QStringList& warnings) {
        showReport(summary, warnings, QStringLiteral("Ce que CVBasic ne peut pas dire"));
    });
    // What the status bar said was about the song before.
    connect(m_files.get(), &FileController::opened, statusBar(), &QStatusBar::clearMessage);
    connect(m_files.get(), &FileController::opened, this, &TForm1::showFirstLines);
    m_playback = new PlaybackController(this, *m_ui, m_doc, *m_services, *m_player);
    m_effects = new EffectsPage(this, *m_ui, m_doc, *m_services, *m_playback,
                                [this](const QString& name, const std::function<void()>& run) { return command(name, run); });
    connect(m_playback, &PlaybackController::playFromHereAsked, this, &TForm1::JouerIci1Click);
    for (int v = 0; v < kVoiceLists; ++v)
        attachModel(m_ui->ListVoix[v], m_doc.voiceList(v), true);
    for (int v = 0; v < kVoices; ++v)
        attachModel(m_ui->ListVGMVOIX[v], m_doc.flattenedList(v));
    attachModel(m_ui->ListClipboard, m_doc.clipboard);
    buildMenus();
    connectControls(*this, *this, kWirings);
    connectEntryMenus();
    connectLists();
    connect(m_ui->PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_ui->PageControl1->widget(index) == m_ui->TabSheet2)
            buildComposer();
        if (m_ui->PageControl1->widget(index) == m_ui->TabSheetRoll)
            buildPianoRoll();
    });
    connectSettings();
    setAcceptDrops(true);
    refreshControls();
    refreshTitleAndEdition();
    placeWindow();
    restoreGeometry(Preferences::geometry());
    m_ui->EcouterNotes1->setChecked(Preferences::previewNotes());
    m_ui->EcouterConsole1->setChecked(Preferences::hearConsole());
    m_ui->CheckBoxTempoPrecis->setChecked(Preferences::exactTempo());
    showHeardTempo();
}

// The player, the playback and the pages (as the tabs go, another page becomes current) tell
// nothing more to a window that goes.
TForm1::~TForm1()
{
    m_patternCode.reset(); // before the views they fill
    m_moduleCode.reset();
    m_moduleFill.reset();
    m_player->disconnect();
    m_playback->disconnect();
    m_ui->PageControl1->disconnect(this);
}

void TForm1::attachModel(LineListView* view, LineList& list, bool notes)
{
    m_models.push_back(std::make_unique<LineListModel>(list, notes));
    LineListModel* model = m_models.back().get();
    view->setLineModel(model);
    const QPalette original = view->palette();
    const auto paint = [view, original](Background colour) {
        QPalette palette = original;
        palette.setColor(QPalette::Base, backgroundColour(colour, original.color(QPalette::Base)));
        view->setPalette(palette);
    };
    connect(model, &LineListModel::colourChanged, view, paint);
    if (list.background() != Background::Default) // a list shown for the first time (the composer's)
        paint(list.background());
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

// The items of "Saisie" and of the slot lists' menu that stand for one value each.
void TForm1::connectEntryMenus()
{
    connect(m_entry.Remplacement1, &QAction::toggled, this, [this](bool on) { m_doc.overwrite = on; });
    for (int i = 0; i < static_cast<int>(m_entry.Lengths.size()); ++i)
        connect(m_entry.Lengths[i], &QAction::triggered, this, [this, i] {
            m_doc.note = i;
            refreshControls();
        });
    for (std::size_t i = 0; i < m_entry.Transpose.size(); ++i)
        connect(m_entry.Transpose[i], &QAction::triggered, this, [this, steps = EntryMenu::kTransposeSteps[i]] {
            EditMarked(QStringLiteral("la transposition"), [this, steps] { return TransposeMarkedNotes(m_doc, steps); });
        });
    for (int v = 0; v < static_cast<int>(m_entry.Volumes.size()); ++v)
        connect(m_entry.Volumes[v], &QAction::triggered, this, [this, v] {
            EditMarked(QStringLiteral("le volume des notes cochées"), [this, v] { return SetMarkedVolume(m_doc, v); });
        });
    for (int target = 0; target < kAllSlots; ++target)
        connect(m_slotMenu.CopieVers[target], &QAction::triggered, this, [this, target] { CopySlot(target); });
}

// The lists: a press, a line picked with the keys, the space bar and Delete, the pointer over
// a list (its line count) and the context menus.
void TForm1::connectLists()
{
    for (int v = 0; v < kVoiceLists; ++v) {
        LineListView* voice = m_ui->ListVoix[v];
        connect(voice, &LineListView::pressed, this, kVoiceMouseDown[v]);
        connect(voice, &LineListView::rowRequested, this, kVoiceClick[v]);
        connect(voice, &LineListView::rangeRequested, this, [this, v](int row) { VoiceRange(v, row); });
        connect(voice, &LineListView::spacePressed, this, kVoiceClickCheck[v]);
        connect(voice, &LineListView::deletePressed, this, kVoiceDelete[v]);
        connect(voice, &LineListView::hovered, this, [this, v] { ListVoix1MouseMove(v); });
        voice->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(voice, &QWidget::customContextMenuRequested, this,
                [this, voice](const QPoint& pos) { m_ui->PopupMenu1->popup(voice->viewport()->mapToGlobal(pos)); });
    }
    connectPickingList(m_ui->ListClipboard, m_doc.clipboard);
}

// The melody composer, built when its page is first shown: its lists show the document as it
// is then, and from then on as every other list.
void TForm1::buildComposer()
{
    if (m_ui->composerBuilt())
        return;
    m_ui->buildMelodyComposer();
    if (auto* bar = qobject_cast<StatusBar*>(statusBar()))
        bar->showTipsOf(m_ui->MenuMelodie);
    for (int v = 0; v < kVoiceLists; ++v) {
        LineListView* melody = m_ui->ListMelodie[v];
        attachModel(melody, m_doc.melodyList(v));
        connect(melody, &LineListView::pressed, this, kMelodyMouseDown[v]);
        connect(melody, &LineListView::rowRequested, this, [this, v](int row) { SelectLine(m_doc.melodyList(v), row); });
        m_loopMarks.push_back(new LoopMark(melody));
        // The press before the menu makes the list the active one.
        melody->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(melody, &QWidget::customContextMenuRequested, this, [this, melody](const QPoint& pos) {
            m_melodyMenuRow = melody->indexAt(pos).row();
            m_ui->BoucleIci1->setEnabled(m_melodyMenuRow >= 0);
            m_ui->MenuMelodie->popup(melody->viewport()->mapToGlobal(pos));
        });
    }
    for (int s = 0; s < kAllSlots; ++s) {
        attachModel(m_ui->ListSlots[s], m_doc.slotList(s), true);
        LineListView* slot = m_ui->ListSlots[s];
        // The slot's length beside its title, as its lines come and go or change.
        const auto showLength = [this, s] {
            const int steps = SlotSteps(m_doc.slotList(s));
            m_ui->SlotLengths[s]->setText(
                steps == 0 ? QString() : QStringLiteral("%1 temps").arg(QLocale(QLocale::French).toString(steps / 4.0)));
        };
        showLength();
        const QAbstractItemModel* model = slot->model();
        connect(model, &QAbstractItemModel::rowsInserted, this, showLength);
        connect(model, &QAbstractItemModel::rowsRemoved, this, showLength);
        connect(model, &QAbstractItemModel::modelReset, this, showLength);
        connect(model, &QAbstractItemModel::dataChanged, this,
                [showLength](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                    if (roles.isEmpty() || roles.contains(Qt::DisplayRole)) // not a selection repainted
                        showLength();
                });
        connectPickingList(slot, m_doc.slotList(s));
        connect(slot, &LineListView::hovered, this, [this, s] { ListV1P2MouseMove(s); });
        slot->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(slot, &QWidget::customContextMenuRequested, this,
                [this, s, slot](const QPoint& pos) { m_slotMenu.popup(s, slot->viewport()->mapToGlobal(pos)); });
    }
    connectControls(*this, *m_ui->TabSheet2, kComposerWirings);
    m_playback->showOnComposer();
    refreshEnding();
}

// The loop row marked on every melody list that reaches it, and the ending told under the
// composer's buttons.
void TForm1::refreshEnding()
{
    if (!m_ui->composerBuilt())
        return;
    const MelodyEnding& ending = m_doc.ending;
    const bool loops = ending.kind == MelodyEnding::Kind::Loop;
    for (LoopMark* mark : m_loopMarks)
        mark->setRow(loops ? ending.row : -1);
    m_ui->LabelFin->setText(loops ? QStringLiteral("Après la dernière ligne : reprise à la ligne %1").arg(ending.row + 1)
                            : ending.kind == MelodyEnding::Kind::Stop
                                ? QStringLiteral("Après la dernière ligne : arrêt")
                                : QStringLiteral("Après la dernière ligne : reprise au début"));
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

// The groups, the tempo and the switches of the menu "Lecture", with what the preferences keep.
void TForm1::connectSettings()
{
    connect(m_ui->Octave, &QButtonGroup::idClicked, this, &TForm1::OctaveClick);
    connect(m_ui->Volume, &QButtonGroup::idClicked, this, &TForm1::VolumeClick);
    connect(m_ui->ComboInstrument, &QComboBox::activated, this, &TForm1::ComboInstrumentChange);
    connect(m_ui->Note, &QButtonGroup::idClicked, this, [this](int id) { m_doc.note = id; });
    connect(m_ui->SpinBPM, &QSpinBox::valueChanged, this, [this](int value) {
        m_doc.tempo.bpm = value;
        showHeardTempo();
    });
    // Return in the tempo box takes the tempo typed and goes back to the voice list being written.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(key), m_ui->SpinBPM, nullptr, nullptr, Qt::WidgetWithChildrenShortcut),
                &QShortcut::activated, this, [this] { m_ui->ListVoix[static_cast<std::size_t>(m_doc.voix)]->setFocus(); });
    connect(m_ui->CheckBoxFreq, &QCheckBox::toggled, this, [this](bool on) {
        m_doc.tempo.pal = on;
        showHeardTempo();
    });
    connect(m_ui->CheckBoxTempoPrecis, &QCheckBox::toggled, this, [this](bool on) {
        m_doc.tempo.exact = on;
        showHeardTempo();
    });
    // Kept for the next session when the user sets it, not when an import or its undo does.
    connect(m_ui->CheckBoxTempoPrecis, &QCheckBox::clicked, this, [](bool on) { Preferences::setExactTempo(on); });
    // The link to the report goes with the import's line in the status bar.
    connect(statusBar(), &QStatusBar::messageChanged, this,
            [this](const QString& text) { m_ui->BoutonDetailsImport->setVisible(!text.isEmpty() && text == m_importSummary); });
    connect(m_ui->EcouterNotes1, &QAction::toggled, this, [](bool on) { Preferences::setPreviewNotes(on); });
    connect(m_ui->EcouterConsole1, &QAction::toggled, this, [](bool on) { Preferences::setHearConsole(on); });
}

// ---- The command boundary ----

bool TForm1::command(const QString& undoName, const std::function<void()>& run)
{
    m_history.begin(undoName.toStdString());
    std::exception_ptr failure;
    try {
        run();
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    m_history.end();
    refreshControls();
    if (failure)
        showFailure(failure);
    refreshTitleAndEdition();
    return !failure;
}

void TForm1::showFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        m_services->showError(this, QString::fromUtf8(OutOfMemoryError().what()));
    } catch (const PathError& error) {
        m_services->showError(this, QString::fromUtf8(error.windowText().c_str()));
    } catch (const std::exception& error) {
        // The box keeps the error's own text; the status bar behind it tells where it lies, as the
        // command line does: "BRUIT, ligne 1: La ligne 'O4:NO:RE  -0' n'est pas une note valide".
        const auto* placed = dynamic_cast<const Error*>(&error);
        if (placed && !placed->place().empty())
            showStatus(QString::fromUtf8((placed->place() + ": " + error.what()).c_str()));
        m_services->showError(this, QString::fromUtf8(error.what()));
    }
}

void TForm1::refreshControls()
{
    // Programmatic checks emit no click, so no restyle runs twice.
    m_ui->Octave->button(m_doc.octave)->setChecked(true);
    m_ui->Note->button(m_doc.note)->setChecked(true);
    m_ui->Volume->button(m_doc.volume)->setChecked(true);
    m_ui->Voix->button(m_doc.voix)->setChecked(true);
    m_ui->ComboInstrument->setCurrentIndex(m_doc.instrument);
    m_ui->showDrumPads(m_doc.voix == kNoiseVoice);
    if (m_ui->PianoRoll)
        m_ui->PianoRoll->documentChanged();
    refreshEnding();
}

void TForm1::refreshTitleAndEdition()
{
    setWindowTitle(QStringLiteral("Sonorak - %1[*]").arg(m_files->documentName()));
    setWindowModified(m_history.modified());
    m_files->proposeName();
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
    return m_files->fileName();
}

void TForm1::OpenFile(const std::string& path)
{
    m_files->openFile(path);
}

void TForm1::showStatus(const QString& text)
{
    statusBar()->showMessage(text);
}

void TForm1::Annuler1Click()
{
    m_history.undo();
    showTempo();
    refreshControls();
    refreshTitleAndEdition();
}

void TForm1::Retablir1Click()
{
    m_history.redo();
    showTempo();
    refreshControls();
    refreshTitleAndEdition();
}

// ---- Commands ----

void TForm1::InsertNote(int entryCode, int octaveShift, bool fromKeyboard)
{
    const int voice = m_doc.voix;
    // Typing, a box at every key would be in the way: the status bar says it.
    if (fromKeyboard && m_doc.voiceList(voice).selected() < 0) {
        showStatus(QStringLiteral("Aucune ligne sélectionnée dans la Voix %1 : cliquez la ligne où écrire la note")
                       .arg(voice + 1));
        return;
    }
    // The note ends where the selection stands after it, inserted or written over the voice.
    const LineList& list = m_doc.voiceList(voice);
    const int first = list.selected();
    const int octave = std::min(m_doc.octave + octaveShift, 7);
    if (command(QStringLiteral("la saisie d'une note"),
                [&] { sonorak::InsertNote(m_doc, entryCode, octave, *m_messages); }) &&
        first >= 0)
        m_playback->previewNote(voice, (list.selected() >= 0 ? list.selected() : list.count()) - first);
}

void TForm1::DeleteNote(int voice)
{
    command(QStringLiteral("la suppression d'une note"), [&] {
        sonorak::DeleteNote(m_doc, voice, *m_messages);
        ShowSelectedNote(m_doc, voice); // the groups show the note the next click rewrites
    });
}

// A press makes the list the active one; a left press on a line then selects it, as a list box
// does, and its selection handling runs even when the line was already selected; a press inside
// a check box then toggles that line's mark and the marking rule runs.
void TForm1::VoicePress(int voice, Qt::MouseButton button, int row, bool onCheckBox)
{
    m_range.end();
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
    m_range.end();
    if (ActiveVoice(m_doc) != voice)
        command({}, [&] { sonorak::VoiceMouseDown(m_doc, voice, MouseButton::Left, -1); });
    VoiceClick(voice, row);
}

// Shift with a press or an arrow: the line is picked as a press or a key picks it, and the
// marked range runs from where the selection stood when the range began to that line. An edit
// that moved lines since starts a new range.
void TForm1::VoiceRange(int voice, int row)
{
    LineList& list = m_doc.voiceList(voice);
    if (!m_range.active(list) || list.count() != m_rangeLines)
        m_range.begin(list, list.selected() >= 0 ? list.selected() : row);
    if (ActiveVoice(m_doc) != voice)
        command({}, [&] { sonorak::VoiceMouseDown(m_doc, voice, MouseButton::Left, -1); });
    VoiceClick(voice, row);
    command({}, [&] { m_range.extend(list, row); });
    m_rangeLines = list.count();
}

void TForm1::VoiceClick(int voice, int row)
{
    command(QStringLiteral("la mise en forme de la note"), [&] { VoiceSelectionChanged(m_doc, voice, row); });
}

void TForm1::ToggleMark(int voice)
{
    command({}, [&] { ToggleCheckMark(m_doc.voiceList(voice)); });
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

void TForm1::SelectLine(LineList& list, int row)
{
    command({}, [&] { list.select(row); });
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

// A song that came in whole shows every list from its first line.
void TForm1::showFirstLines()
{
    for (LineListView* view : findChildren<LineListView*>())
        view->scrollToTop();
}

// The tempo box, "PAL" and "Tempo précis" as the document has them (after an import, or its undo).
void TForm1::showTempo()
{
    const Tempo tempo = m_doc.tempo; // each box writes its part back as it changes
    m_ui->SpinBPM->setValue(static_cast<int>(tempo.bpm));
    m_ui->CheckBoxFreq->setChecked(tempo.pal);
    m_ui->CheckBoxTempoPrecis->setChecked(tempo.exact);
}

// After an import the tempo box shows the file's speed ("PAL" a VGM file's frame rate), the lists
// show their first lines, and the status bar says what came in, with "Détails…" beside it.
void TForm1::showImported(const QString& summary, const QStringList& report)
{
    showTempo();
    showFirstLines();
    showReport(summary, report, QStringLiteral("Compte rendu de l'import"));
}

// One line in the status bar, "Détails…" beside it for the whole report.
void TForm1::showReport(const QString& summary, const QStringList& report, const QString& title)
{
    m_importReport = report;
    m_importSummary = summary;
    m_reportTitle = title;
    showStatus(m_importSummary);
    m_ui->BoutonDetailsImport->show();
}

// ---- Playback and the status bar ----

// The status bar tells how many notes of what a command rendered the chip cannot play, and how
// far the console's voices drift apart without "Tempo précis".
void TForm1::warnUnplayable(NoteScope scope)
{
    showWarning(RenderingWarnings(m_doc, scope));
}

void TForm1::showWarning(const QString& warning)
{
    if (!warning.isEmpty())
        showStatus(warning);
    else
        statusBar()->clearMessage();
}

// "= 128,6 BPM" beside "Tempo précis": what the tempo box gives once rounded to frames.
void TForm1::showHeardTempo()
{
    const double heard = HeardBpm(m_doc.tempo);
    const int decimals = heard == std::floor(heard) ? 0 : 1;
    m_ui->LabelTempoEntendu->setText(heard > 0 ? QStringLiteral("= %1 BPM").arg(QLocale(QLocale::French).toString(heard, 'f', decimals))
                                               : QStringLiteral("= — BPM"));
}

void TForm1::ButtonPlayPAtternClick()
{
    const bool console = m_ui->EcouterConsole1->isChecked();
    std::uint64_t samples = 0;
    if (command({}, [&] {
            samples = PlayPattern(m_doc, m_services->workFolder(),
                                  m_playback->starter(PlaybackController::Source::Pattern), console);
        }))
        m_playback->playWorkFile(QStringLiteral("la pattern"), NoteScope::Voices, samples);
}

void TForm1::ButtonPlayMelodieClick()
{
    const bool console = m_ui->EcouterConsole1->isChecked();
    std::uint64_t samples = 0;
    if (command(QStringLiteral("la lecture de la mélodie"), [&] {
            samples = PlayMelody(m_doc, m_services->workFolder(),
                                 m_playback->starter(PlaybackController::Source::Melody), console);
        }))
        m_playback->playWorkFile(QStringLiteral("la mélodie"), NoteScope::Slots, samples);
}

// The code of the voice lists as they are now, made on a thread of its own from a copy of the
// document; one still being made stops, this one takes its place. On an error the lines made
// before it stay shown.
void TForm1::ButtonGenerateCodeClick()
{
    m_patternCode.reset();
    command(QStringLiteral("la génération du code"), [this] {
        m_patternCode = std::make_unique<CodeJob>(
            m_doc, GeneratePatternCode, NoteScope::Voices, m_ui->MemoCode,
            [this](const std::exception_ptr& error, const QString& warnings) {
                if (error)
                    showFailure(error);
                showWarning(warnings);
            });
    });
}

// The module of the melody lists padded at the click (the padding is the one step to take back),
// made on a thread of its own from a copy of the document as "Generer Code" is, shown a few
// screens at once and the rest in the window's idle time. On an error the lines written before it
// are shown. The error box and the status bar's warnings come with the last line.
void TForm1::Button31Click()
{
    m_moduleCode.reset();
    m_moduleFill.reset();
    command(QStringLiteral("la génération du code"), [this] {
        EqualiseMelody(m_doc);
        m_moduleFill = std::make_unique<PlainTextFill>(m_ui->MemoCode2);
        m_moduleCode = std::make_unique<CodeJob>(
            m_doc, WriteModule, NoteScope::Slots, m_moduleFill.get(),
            [this](const std::exception_ptr& error, const QString& warnings) {
                const auto tell = [this, error, warnings] {
                    if (error)
                        showFailure(error);
                    showWarning(warnings);
                };
                if (m_moduleFill->complete())
                    tell();
                else
                    connect(m_moduleFill.get(), &PlainTextFill::completed, this, tell);
            });
    });
}

void TForm1::JouerIci1Click()
{
    bool played = false;
    if (!command({}, [&] { played = m_playback->playFromSelection(); }))
        return;
    if (played)
        m_playback->playWorkFile(QStringLiteral("la pattern"), NoteScope::Voices);
    else
        m_playback->showNotice();
}

void TForm1::Arreter1Click()
{
    m_playback->stopByUser();
}

// ---- The commands of the controls ----

void TForm1::Button1Click() { InsertNote(1); }
void TForm1::Button2Click() { InsertNote(2); }
void TForm1::Button3Click() { InsertNote(3); }
void TForm1::Button4Click() { InsertNote(4); }
void TForm1::Button5Click() { InsertNote(5); }
void TForm1::Button6Click() { InsertNote(6); }
void TForm1::Button7Click() { InsertNote(7); }
void TForm1::Button8Click() { InsertNote(8); }
void TForm1::Button9Click() { InsertNote(9); }
void TForm1::Button10Click() { InsertNote(10); }
void TForm1::Button11Click() { InsertNote(11); }
void TForm1::Button12Click() { InsertNote(12); }
void TForm1::Button13Click() { InsertNote(EntryRest); }
void TForm1::Button32Click() { InsertNote(EntrySeparator); }

void TForm1::ListVoix1MouseDown(Qt::MouseButton button, int row, bool onCheckBox) { VoicePress(0, button, row, onCheckBox); }
void TForm1::ListVoix2MouseDown(Qt::MouseButton button, int row, bool onCheckBox) { VoicePress(1, button, row, onCheckBox); }
void TForm1::ListVoix3MouseDown(Qt::MouseButton button, int row, bool onCheckBox) { VoicePress(2, button, row, onCheckBox); }
void TForm1::ListBruitMouseDown(Qt::MouseButton button, int row, bool onCheckBox) { VoicePress(3, button, row, onCheckBox); }
void TForm1::ListVoix1Click(int row) { VoiceKey(0, row); }
void TForm1::ListVoix2Click(int row) { VoiceKey(1, row); }
void TForm1::ListVoix3Click(int row) { VoiceKey(2, row); }
void TForm1::ListBruitClick(int row) { VoiceKey(3, row); }
void TForm1::ListVoix1ClickCheck() { ToggleMark(0); }
void TForm1::ListVoix2ClickCheck() { ToggleMark(1); }
void TForm1::ListVoix3ClickCheck() { ToggleMark(2); }
void TForm1::ListBruitClickCheck() { ToggleMark(3); }
void TForm1::ListVoix1MouseMove(int voice) { showLineCount(m_ui->ListVoix[voice], m_doc.voiceList(voice)); }
void TForm1::ButtonSup1Click() { DeleteNote(0); }
void TForm1::ButtonSup2Click() { DeleteNote(1); }
void TForm1::ButtonSup3Click() { DeleteNote(2); }
void TForm1::ButtonSup4Click() { DeleteNote(3); }

void TForm1::Copier1Click() { command({}, [this] { CopyMarkedToClipboard(m_doc); }); }
void TForm1::Coller1Click() { command(QStringLiteral("le collage"), [this] { PasteClipboard(m_doc, *m_messages); }); }
void TForm1::Decochertout1Click() { command({}, [this] { UncheckAll(m_doc); }); }
void TForm1::AffecterlaPattern11Click() { CopyVoiceToPattern(1); }
void TForm1::AffecterlaPattern12Click() { CopyVoiceToPattern(2); }
void TForm1::CopieverslaPattern31Click() { CopyVoiceToPattern(3); }
void TForm1::Copieversla1Click() { CopyVoiceToPattern(4); }
void TForm1::CopieverslaPattern51Click() { CopyVoiceToPattern(5); }
void TForm1::Sauvegarderlavoix1Click() { m_files->saveVoice(); }
void TForm1::Chargerlavoix1Click() { m_files->loadVoice(); }

void TForm1::btSaveCodeClick()
{
    if (m_moduleFill)
        m_moduleFill->finish();
    m_files->saveCode(m_ui->MemoCode2->toPlainText().toLatin1());
}
void TForm1::ButtonTransfetMelodieClick()
{
    command(QStringLiteral("le transfert de la mélodie"), [this] { FlattenMelody(m_doc); });
}
void TForm1::JouerPattern1Click() { ButtonPlayPAtternClick(); }
void TForm1::JouerMelodie1Click() { ButtonPlayMelodieClick(); }

void TForm1::Button14Click() { AddToMelody(0); }
void TForm1::Button15Click() { AddToMelody(1); }
void TForm1::Button16Click() { AddToMelody(2); }
void TForm1::Button17Click() { AddToMelody(3); }
void TForm1::Button18Click() { AddToMelody(4); }
void TForm1::Button19Click() { AddToMelody(5); }
void TForm1::Button20Click() { AddToMelody(6); }
void TForm1::Button21Click() { AddToMelody(7); }
void TForm1::Button22Click() { AddToMelody(8); }
void TForm1::Button23Click() { AddToMelody(9); }
void TForm1::Button24Click() { AddToMelody(10); }
void TForm1::Button25Click() { AddToMelody(11); }
void TForm1::Button26Click() { AddToMelody(12); }
void TForm1::Button27Click() { AddToMelody(13); }
void TForm1::Button28Click() { AddToMelody(14); }
void TForm1::Button33Click() { AddToMelody(15); }
void TForm1::Button34Click() { AddToMelody(16); }
void TForm1::Button35Click() { AddToMelody(17); }
void TForm1::Button36Click() { AddToMelody(18); }
void TForm1::Button37Click() { AddToMelody(19); }
void TForm1::ListMelodieV1MouseDown(Qt::MouseButton button, int row) { MelodyPress(0, button, row); }
void TForm1::ListMelodieV2MouseDown(Qt::MouseButton button, int row) { MelodyPress(1, button, row); }
void TForm1::ListMelodieV3MouseDown(Qt::MouseButton button, int row) { MelodyPress(2, button, row); }
void TForm1::ListMelodieBruitMouseDown(Qt::MouseButton button, int row) { MelodyPress(3, button, row); }
void TForm1::ListV1P2MouseMove(int slot) { showLineCount(m_ui->ListSlots[slot], m_doc.slotList(slot)); }
void TForm1::BoucleIci1Click()
{
    command(QStringLiteral("la ligne de boucle"), [this] { SetLoopRow(m_doc, m_melodyMenuRow); });
}

void TForm1::UneFois1Click()
{
    command(QStringLiteral("la fin de la mélodie"), [this] { SetPlayOnce(m_doc); });
}

void TForm1::Debut1Click()
{
    command(QStringLiteral("la reprise au début"), [this] { ClearMelodyEnding(m_doc); });
}

void TForm1::Button29Click()
{
    command(QStringLiteral("l'insertion d'une ligne blanche"), [this] { InsertBlankMelodyRow(m_doc); });
}
void TForm1::Button30Click()
{
    command(QStringLiteral("la suppression d'une ligne de la mélodie"), [this] { DeleteMelodyRow(m_doc); });
}

void TForm1::Ouvrir1Click() { m_files->open(); }
void TForm1::SpeedButton1Click() { Ouvrir1Click(); }
void TForm1::Sauvegarder1Click() { m_files->save(); }
void TForm1::SpeedButton2Click() { Sauvegarder1Click(); }
void TForm1::Enregistrer1Click() { m_files->saveQuickly(); }
void TForm1::ImporterMidi1Click() { m_files->importMidi(); }
void TForm1::ImporterVgm1Click() { m_files->importVgm(); }
void TForm1::ExporterAudio1Click()
{
    m_files->exportAudio(m_ui->PageControl1->currentIndex() == 0, m_ui->EcouterConsole1->isChecked());
}
void TForm1::BoutonDetailsImportClick() { ShowImportReport(this, m_importReport, m_reportTitle); }
void TForm1::ExporterCvbasic1Click() { m_files->exportCvbasic(m_ui->PageControl1->currentIndex() == 0); }
// The cleared document is no longer the song of its file: nothing will be saved over it without
// a dialog. Undo brings the name back with the lines.
void TForm1::Nouveau1Click()
{
    if (command(QStringLiteral("« Tout Effacer »"), [this] {
            ClearDocument(m_doc);
            m_doc.fileName.clear();
        }))
        statusBar()->clearMessage();
}
void TForm1::SpeedButton3Click() { Nouveau1Click(); }
void TForm1::APropos1Click() { m_services->showAbout(this); }
void TForm1::Quitter1Click() { close(); }

void TForm1::OctaveDown1Click() { ShiftOctave(-1); }
void TForm1::OctaveUp1Click() { ShiftOctave(1); }
void TForm1::Rest1Click() { InsertNote(EntryRest, 0, true); }
void TForm1::Separator1Click() { InsertNote(EntrySeparator, 0, true); }

// "Ajouter à la Melodie" under slot `slot`.
void TForm1::AddToMelody(int slot)
{
    command(QStringLiteral("l'ajout à la mélodie"), [this, slot] { AddSlotToMelody(m_doc, slot); });
}

// "Copie vers la Pattern 1" .. 5 of the voice lists' menu.
void TForm1::CopyVoiceToPattern(int pattern)
{
    command(QStringLiteral("la copie vers la pattern %1").arg(pattern), [this, pattern] { CopyToPattern(m_doc, pattern); });
}

// ---- Keys, drops and closing ----

void TForm1::keyPressEvent(QKeyEvent* event)
{
    if (const auto key = PianoKeyOf(*event)) {
        if (!event->isAutoRepeat())
            InsertNote(key->entryCode, key->octaveShift, true);
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    m_files->dragEnter(event);
}

void TForm1::dropEvent(QDropEvent* event)
{
    m_files->drop(event);
}

bool TForm1::event(QEvent* event)
{
    if (event->type() != QEvent::StatusTip)
        return QMainWindow::event(event);
    if (auto* bar = qobject_cast<StatusBar*>(statusBar()))
        bar->showTip(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!m_files->maybeSave()) {
        event->ignore();
        return;
    }
    m_playback->stop();
    Preferences::setGeometry(saveGeometry());
    event->accept();
}

// ---- The menus "Saisie" and of the slot lists ----

// The menus made in code: "Saisie" in front of "Lecture", and the slot lists' menu.
void TForm1::buildMenus()
{
    auto* lecture = findChild<QMenu*>("Lecture1");
    m_entry.build(this, lecture ? lecture->menuAction() : nullptr, m_ui->Note, m_ui->Volume);
    m_slotMenu.build(this);
}

// "Copie vers la Pattern" of the slot lists' menu, from the slot it was opened for.
void TForm1::CopySlot(int target)
{
    const int source = m_slotMenu.source;
    if (source >= 0)
        command(QStringLiteral("la copie de %1 vers %2")
                    .arg(QString::fromStdString(SlotName(source)), QString::fromStdString(SlotName(target))),
                [&] { CopySlotToSlot(m_doc, source, target); });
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

// ---- The piano roll ----

// Built when its page is first shown; from then on it draws the document after every command.
void TForm1::buildPianoRoll()
{
    if (m_ui->PianoRoll)
        return;
    m_ui->buildPianoRoll(m_doc);
    PianoRollView* roll = m_ui->PianoRoll;
    connect(roll, &PianoRollView::notePressed, this, &TForm1::PianoRollMouseDown);
    connect(roll, &PianoRollView::noteDragged, this, &TForm1::PianoRollDragDrop);
    connect(roll, &PianoRollView::entryAsked, this, &TForm1::PianoRollEndClick);
    connect(roll, &PianoRollView::deleteAsked, this, &TForm1::PianoRollKeyDown);
    connect(m_ui->RollMelodie, &QRadioButton::toggled, roll, [roll](bool melody) {
        roll->setSource(melody ? PianoRollView::Source::Melody : PianoRollView::Source::Pattern);
    });
    connect(m_playback, &PlaybackController::shown, this, &TForm1::showPlayheadInRoll);
    connect(m_playback, &PlaybackController::cleared, roll, [roll] { roll->setPlayhead(-1); });
    roll->documentChanged(); // the selected line in sight from the start
    if (m_playback->playing())
        showPlayheadInRoll(m_playback->engine().position());
}

// A press on a bar is a press on its line in its list: the list becomes the active voice and
// the line is selected, with what a click on it does.
void TForm1::PianoRollMouseDown(int voice, int line)
{
    VoicePress(voice, Qt::LeftButton, line, false);
}

void TForm1::PianoRollDragDrop(int voice, int line, int row)
{
    command(QStringLiteral("le déplacement d'une note"), [&] { MoveNote(m_doc, voice, line, row); });
}

void TForm1::PianoRollEndClick(int voice, int row)
{
    const int before = m_doc.voiceList(voice).count();
    if (command(QStringLiteral("la saisie d'une note"), [&] { EnterNoteAtEnd(m_doc, voice, row, *m_messages); }))
        m_playback->previewNote(voice, m_doc.voiceList(voice).count() - before);
}

// Delete in the roll removes the selected note of the active voice, as its "Supprimer" does.
void TForm1::PianoRollKeyDown()
{
    const int voice = ActiveVoice(m_doc);
    DeleteNote(voice >= 0 ? voice : m_doc.voix);
}

void TForm1::showPlayheadInRoll(quint64 sample)
{
    PianoRollView* roll = m_ui->PianoRoll;
    const auto source = m_playback->source();
    const TimelineStep* step = m_playback->engine().playing() ? m_playback->engine().playable()->timeline.at(sample) : nullptr;
    long at = -1;
    const bool pattern = roll->source() == PianoRollView::Source::Pattern;
    if (step && (pattern ? source == PlaybackController::Source::Pattern : source == PlaybackController::Source::Melody)) {
        for (int v = 0; v < kVoiceLists && at < 0; ++v) {
            const ListLine place = step->voices[static_cast<std::size_t>(v)];
            if (pattern && place.list == v)
                at = place.line;
            else if (!pattern && place.list >= kVoiceLists)
                at = roll->melody().stepOf(v, step->row, place.line);
        }
    }
    if (roll->playhead() < 0 && at >= 0)
        roll->follow(); // a new tune: the roll follows it again
    roll->setPlayhead(at);
}
