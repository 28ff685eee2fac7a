#include "tform1.h"

#include "form_layout.h"
#include "line_list_model.h"
#include "line_list_view.h"

#include "codegen/module.h"
#include "editor/check_marks.h"
#include "editor/clear_document.h"
#include "editor/clipboard.h"
#include "editor/delete_note.h"
#include "editor/melody_lists.h"
#include "editor/note_entry.h"
#include "editor/voice_selection.h"
#include "files/song_file.h"
#include "files/text_file.h"
#include "files/voice_file.h"
#include "vgm/flatten.h"
#include "vgm/player_lookup.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

using namespace sonorak;

namespace {

const QString kSongFilter = "Melodie (*.mus)|*.MUS";
const QString kVoiceFilter = "Voix (*.voi)|*.VOI";
const QString kCodeFilter = "Code (*.s)|*.s";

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

// Core messages go to the window's message box; the player is the desktop's.
class TForm1::MessageAdapter : public Messenger, public PlayerStarter {
public:
    explicit MessageAdapter(TForm1& form) : m_form(form) {}
    void showMessage(const std::string& text) override
    {
        m_form.m_services->showMessage(&m_form, QString::fromStdString(text));
    }
    void startPlayer(const std::string& file) override { m_form.m_services->startPlayer(file); }

private:
    TForm1& m_form;
};

TForm1::TForm1(std::unique_ptr<FormServices> services, QWidget* parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::TForm1>()), m_services(std::move(services)),
      m_messages(std::make_unique<MessageAdapter>(*this))
{
    m_ui->setupUi(this);
    for (int v = 0; v < kVoices; ++v) {
        attachModel(m_ui->ListVoix[static_cast<std::size_t>(v)], m_doc.voices[static_cast<std::size_t>(v)]);
        attachModel(m_ui->ListMelodie[static_cast<std::size_t>(v)], m_doc.melody[static_cast<std::size_t>(v)]);
        attachModel(m_ui->ListVGMVOIX[static_cast<std::size_t>(v)], m_doc.flattened[static_cast<std::size_t>(v)]);
    }
    for (int s = 0; s < kSlots; ++s)
        attachModel(m_ui->ListSlots[static_cast<std::size_t>(s)], m_doc.patterns[static_cast<std::size_t>(s)]);
    attachModel(m_ui->ListClipboard, m_doc.clipboard);
    connectControls();
    refreshControls();
    placeWindow();
}

TForm1::~TForm1() = default;

LineListModel* TForm1::attachModel(LineListView* view, LineList& list)
{
    m_models.push_back(std::make_unique<LineListModel>(list));
    LineListModel* model = m_models.back().get();
    view->setLineModel(model);
    const QPalette original = view->palette();
    connect(model, &LineListModel::colourChanged, view, [view, original](Background colour) {
        QPalette palette = original;
        palette.setColor(QPalette::Base, backgroundColour(colour, original.color(QPalette::Base)));
        view->setPalette(palette);
    });
    return model;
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
    using Pick = void (TForm1::*)(int);
    static constexpr Press voicePresses[] = {&TForm1::ListVoix1MouseDown, &TForm1::ListVoix2MouseDown,
                                             &TForm1::ListVoix3MouseDown};
    static constexpr Pick voicePicks[] = {&TForm1::ListVoix1Click, &TForm1::ListVoix2Click, &TForm1::ListVoix3Click};
    static constexpr Handler voiceChecks[] = {&TForm1::ListVoix1ClickCheck, &TForm1::ListVoix2ClickCheck,
                                              &TForm1::ListVoix3ClickCheck};
    static constexpr Handler deletes[] = {&TForm1::ButtonSup1Click, &TForm1::ButtonSup2Click, &TForm1::ButtonSup3Click};
    using MelodyPressHandler = void (TForm1::*)(Qt::MouseButton, int);
    static constexpr MelodyPressHandler melodyPresses[] = {
        &TForm1::ListMelodieV1MouseDown, &TForm1::ListMelodieV2MouseDown, &TForm1::ListMelodieV3MouseDown};
    for (int v = 0; v < kVoices; ++v) {
        const auto i = static_cast<std::size_t>(v);
        LineListView* voice = m_ui->ListVoix[i];
        connect(voice, &LineListView::pressed, this, voicePresses[i]);
        connect(voice, &LineListView::rowRequested, this, voicePicks[i]);
        connect(voice, &LineListView::spacePressed, this, voiceChecks[i]);
        connect(voice, &LineListView::hovered, this, [this, v] { ListVoix1MouseMove(v); });
        voice->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(voice, &QWidget::customContextMenuRequested, this,
                [this, voice](const QPoint& pos) { m_ui->PopupMenu1->popup(voice->viewport()->mapToGlobal(pos)); });
        connect(m_ui->ButtonSup[i], &QPushButton::clicked, this, deletes[i]);

        LineListView* melody = m_ui->ListMelodie[i];
        connect(melody, &LineListView::pressed, this, melodyPresses[i]);
        connect(melody, &LineListView::rowRequested, this, [this, i](int row) { SelectLine(m_doc.melody[i], row); });
    }
    for (int s = 0; s < kSlots; ++s) {
        const auto i = static_cast<std::size_t>(s);
        LineListView* slot = m_ui->ListSlots[i];
        connect(slot, &LineListView::pressed, this, [this, i](Qt::MouseButton button, int row) {
            if (button == Qt::LeftButton && row >= 0)
                SelectLine(m_doc.patterns[i], row);
        });
        connect(slot, &LineListView::rowRequested, this, [this, i](int row) { SelectLine(m_doc.patterns[i], row); });
        connect(slot, &LineListView::hovered, this, [this, s] { ListV1P2MouseMove(s); });
        connect(m_ui->AddButtons[i], &QPushButton::clicked, this, [this, s] { AddSlotClick(s); });
    }
    connect(m_ui->ListClipboard, &LineListView::pressed, this, [this](Qt::MouseButton button, int row) {
        if (button == Qt::LeftButton && row >= 0)
            SelectLine(m_doc.clipboard, row);
    });
    connect(m_ui->ListClipboard, &LineListView::rowRequested, this, [this](int row) { SelectLine(m_doc.clipboard, row); });

    connect(m_ui->Octave, &QButtonGroup::idClicked, this, &TForm1::OctaveClick);
    connect(m_ui->Volume, &QButtonGroup::idClicked, this, &TForm1::VolumeClick);
    connect(m_ui->Note, &QButtonGroup::idClicked, this, [this](int id) { m_doc.note = id; });
    connect(m_ui->SpinBPM, &QSpinBox::valueChanged, this, [this](int value) { m_doc.tempo.bpm = value; });
    connect(m_ui->CheckBoxFreq, &QCheckBox::toggled, this, [this](bool on) { m_doc.tempo.pal = on; });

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
    connect(m_ui->Nouveau1, &QAction::triggered, this, &TForm1::Nouveau1Click);
    connect(m_ui->APropos1, &QAction::triggered, this, &TForm1::APropos1Click);
    connect(m_ui->SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(m_ui->SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
    connect(m_ui->SpeedButton3, &QToolButton::clicked, this, &TForm1::SpeedButton3Click);
}

// ---- The command boundary ----

void TForm1::command(const std::function<void()>& run)
{
    try {
        run();
    } catch (const std::exception& error) {
        refreshControls();
        m_services->showError(this, QString::fromUtf8(error.what()));
        return;
    }
    refreshControls();
}

void TForm1::refreshControls()
{
    // Programmatic checks emit no click, so no restyle runs twice.
    m_ui->Octave->button(m_doc.octave)->setChecked(true);
    m_ui->Note->button(m_doc.note)->setChecked(true);
    m_ui->Volume->button(m_doc.volume)->setChecked(true);
    m_ui->Voix->button(m_doc.voix)->setChecked(true);
}

void TForm1::showMemo(QPlainTextEdit* memo, const TextLines& lines)
{
    QString text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += QString::fromLatin1(lines[i].data(), static_cast<qsizetype>(lines[i].size()));
    }
    memo->setPlainText(text);
}

// ---- Handlers ----

void TForm1::InsertNote(int entryCode)
{
    command([&] { sonorak::InsertNote(m_doc, entryCode, *m_messages); });
}

// A press makes the list the active one; a left press on a line then selects it, as a list box
// does, and its selection handling runs even when the line was already selected; a press inside
// a check box then toggles that line's mark and the marking rule runs.
void TForm1::VoicePress(int voice, Qt::MouseButton button, int row, bool onCheckBox)
{
    command([&] { sonorak::VoiceMouseDown(m_doc, voice, coreButton(button), row); });
    if (button != Qt::LeftButton || row < 0)
        return;
    VoiceClick(voice, row);
    if (onCheckBox)
        ToggleMark(voice);
}

void TForm1::VoiceClick(int voice, int row)
{
    command([&] { VoiceSelectionChanged(m_doc, voice, row); });
}

void TForm1::ToggleMark(int voice)
{
    LineList& list = m_doc.voices[static_cast<std::size_t>(voice)];
    command([&] {
        const int row = list.selected();
        if (row < 0)
            return;
        list.setMark(row, !list.mark(row));
        ApplyCheckRule(list);
    });
}

void TForm1::ListVoix1MouseMove(int voice)
{
    m_ui->ListVoix[static_cast<std::size_t>(voice)]->setToolTip(
        QString::number(m_doc.voices[static_cast<std::size_t>(voice)].count())); // the line count
}

void TForm1::OctaveClick(int octave)
{
    command([&] { SelectOctave(m_doc, octave); });
}

void TForm1::VolumeClick(int volume)
{
    command([&] { SelectVolume(m_doc, volume); });
}

void TForm1::DeleteNote(int voice)
{
    command([&] { sonorak::DeleteNote(m_doc, voice, *m_messages); });
}

void TForm1::Copier1Click()
{
    command([&] { CopyMarkedToClipboard(m_doc); });
}

void TForm1::Coller1Click()
{
    command([&] { PasteClipboard(m_doc, *m_messages); });
}

void TForm1::Decochertout1Click()
{
    command([&] { UncheckAll(m_doc); });
}

void TForm1::CopyToPattern(int pattern)
{
    command([&] { sonorak::CopyToPattern(m_doc, pattern); });
}

void TForm1::generateInto(QPlainTextEdit* memo, const std::function<void(TextLines&)>& generate)
{
    command([&] {
        TextLines lines;
        try {
            generate(lines);
        } catch (...) {
            showMemo(memo, lines);
            throw;
        }
        showMemo(memo, lines);
    });
}

void TForm1::ButtonGenerateCodeClick()
{
    generateInto(m_ui->MemoCode, [this](TextLines& lines) { GeneratePatternCode(m_doc, lines); });
}

void TForm1::Button31Click()
{
    generateInto(m_ui->MemoCode2, [this](TextLines& lines) { GenerateModule(m_doc, lines); });
}

void TForm1::btSaveCodeClick()
{
    const QString path = m_services->saveFileName(this, kCodeFilter);
    if (path.isEmpty())
        return;
    const QByteArray text = m_ui->MemoCode2->toPlainText().toLatin1();
    command([&] {
        WriteFileReplacing(chosenPath(path, kCodeFilter), JoinLines(SplitLines(text.toStdString())),
                           WriteFailure::Create);
    });
}

void TForm1::ButtonPlayPAtternClick()
{
    command([&] { PlayPattern(m_doc, *m_messages); });
}

void TForm1::ButtonPlayMelodieClick()
{
    command([&] { PlayMelody(m_doc, *m_messages); });
}

void TForm1::ButtonTransfetMelodieClick()
{
    command([&] { FlattenMelody(m_doc); });
}

void TForm1::AddSlotClick(int slot)
{
    command([&] { AddSlotToMelody(m_doc, slot); });
}

// Any button makes the melody list the active one; a left press on a row selects it.
void TForm1::MelodyPress(int melody, Qt::MouseButton button, int row)
{
    command([&] {
        if (button == Qt::LeftButton && row >= 0)
            m_doc.melody[static_cast<std::size_t>(melody)].select(row);
        sonorak::MelodyMouseDown(m_doc, melody);
    });
}

void TForm1::SelectLine(LineList& list, int row)
{
    command([&] { list.select(row); });
}

void TForm1::Button29Click()
{
    command([&] { InsertBlankMelodyRow(m_doc); });
}

void TForm1::Button30Click()
{
    command([&] { DeleteMelodyRow(m_doc); });
}

void TForm1::ListV1P2MouseMove(int slot)
{
    m_ui->ListSlots[static_cast<std::size_t>(slot)]->setToolTip(
        QString::number(m_doc.patterns[static_cast<std::size_t>(slot)].count())); // the line count
}

void TForm1::Ouvrir1Click()
{
    const QString path = m_services->openFileName(this, kSongFilter);
    if (!path.isEmpty())
        command([&] { LoadSong(m_doc, chosenPath(path, kSongFilter)); });
}

void TForm1::Sauvegarder1Click()
{
    const QString path = m_services->saveFileName(this, kSongFilter);
    if (!path.isEmpty())
        command([&] { SaveSong(m_doc, chosenPath(path, kSongFilter)); });
}

void TForm1::Sauvegarderlavoix1Click()
{
    const QString path = m_services->saveFileName(this, kVoiceFilter);
    if (!path.isEmpty())
        command([&] { SaveActiveVoice(m_doc, chosenPath(path, kVoiceFilter)); });
}

void TForm1::Chargerlavoix1Click()
{
    const QString path = m_services->openFileName(this, kVoiceFilter);
    if (!path.isEmpty())
        command([&] { LoadActiveVoice(m_doc, chosenPath(path, kVoiceFilter)); });
}

void TForm1::Nouveau1Click()
{
    command([&] { ClearDocument(m_doc); });
}

void TForm1::APropos1Click()
{
    m_services->showAbout(this);
}
