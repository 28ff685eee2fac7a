#include "tform1.h"

#include "glyphs.h"
#include "line_list_model.h"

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
#include "model/errors.h"
#include "vgm/flatten.h"
#include "vgm/player_lookup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <climits>

using namespace sonorak;

namespace {

constexpr int kClientWidth = 737;
constexpr int kClientHeight = 752;
constexpr int kPanelHeight = 33;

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

// The system's fixed-pitch font, at about 12 pixels a line.
const QFont& listFont()
{
    static const QFont font = [] {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixed.setPixelSize(11);
        return fixed;
    }();
    return font;
}

// Colours a widget's text, and its button face when `face` is valid.
void paint(QWidget* widget, const QColor& text, const QColor& face = QColor())
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::ButtonText, text);
    if (face.isValid())
        palette.setColor(QPalette::Button, face);
    widget->setPalette(palette);
}

void embolden(QWidget* widget)
{
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

} // namespace

// Core messages go to the window's message box.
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
    : QMainWindow(parent), m_services(std::move(services)),
      m_messages(std::make_unique<MessageAdapter>(*this))
{
    setWindowTitle("Sonorak");
    QFont font = this->font();
    font.setPointSize(8);
    setFont(font);

    auto* central = new QWidget(this);
    central->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(central);
    buildPanel(central);
    buildMenus();

    PageControl1 = new QTabWidget(central);
    PageControl1->setGeometry(0, 40, kClientWidth, kClientHeight - 40);
    PageControl1->addTab(buildPatternEditor(), "Editeur de pattern");
    PageControl1->addTab(buildMelodyComposer(), "Composeur de Melodie");
    PageControl1->addTab(buildVgmTab(), "VGM");
    PageControl1->addTab(buildCodeTab(), "Code Melodie");
    PageControl1->setTabVisible(2, false); // work lists only
    PageControl1->setCurrentIndex(0);

    refreshControls();
    setFixedSize(sizeHint());
}

TForm1::~TForm1()
{
    // The models detach from the lists before the document goes.
    for (LineListModel* model : m_models)
        delete model;
}

void TForm1::buildPanel(QWidget* central)
{
    auto* panel = new QWidget(central);
    panel->setGeometry(0, 0, kClientWidth, kPanelHeight);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::black);
    panel->setPalette(palette);

    const auto speedButton = [panel](int x, const QIcon& icon, const QString& tip) {
        auto* button = new QToolButton(panel);
        button->setGeometry(x, 4, 25, 25);
        button->setIcon(icon);
        button->setToolTip(tip);
        button->setAutoRaise(true);
        return button;
    };
    SpeedButton3 = speedButton(4, DrawNewGlyph(), "Nouveau");
    SpeedButton1 = speedButton(32, DrawOpenGlyph(), "Charger");
    SpeedButton2 = speedButton(60, DrawSaveGlyph(), "Sauvegarder");
    connect(SpeedButton3, &QToolButton::clicked, this, &TForm1::SpeedButton3Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);

    auto* image1 = new QLabel(panel);
    image1->setObjectName("Image1");
    image1->setGeometry(500, 6, 146, 20);
    image1->setPixmap(DrawLogo(QSize(146, 20)));

    auto* label26 = new QLabel("by Pellio", panel);
    label26->setGeometry(kClientWidth - 84, 8, 80, 17);
    label26->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    paint(label26, Qt::red);
    embolden(label26);
}

void TForm1::buildMenus()
{
    Fichier1 = menuBar()->addMenu("Fichier");
    Fichier1->addAction("Ouvrir..", this, &TForm1::Ouvrir1Click);
    Fichier1->addAction("Sauvegarder...", this, &TForm1::Sauvegarder1Click);
    Fichier1->addSeparator();
    Fichier1->addAction("Tout Effacer", this, &TForm1::Nouveau1Click);
    APropos1 = menuBar()->addAction("A Propos", this, &TForm1::APropos1Click);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->addAction("Copier vers Press Papier", this, &TForm1::Copier1Click);
    PopupMenu1->addAction("Coller le contenu du presse papier", this, &TForm1::Coller1Click);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction("Decocher tout", this, &TForm1::Decochertout1Click);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction("Copie vers la Pattern 1", this, &TForm1::AffecterlaPattern11Click);
    PopupMenu1->addAction("Copie vers la Pattern 2", this, &TForm1::AffecterlaPattern12Click);
    PopupMenu1->addAction("Copie vers la Pattern 3", this, &TForm1::CopieverslaPattern31Click);
    PopupMenu1->addAction("Copie vers la Pattern 4", this, &TForm1::Copieversla1Click);
    PopupMenu1->addAction("Copie vers la Pattern 5", this, &TForm1::CopieverslaPattern51Click);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction("Sauvegarder la voix", this, &TForm1::Sauvegarderlavoix1Click);
    PopupMenu1->addAction("Charger la voix", this, &TForm1::Chargerlavoix1Click);
}

QListView* TForm1::makeList(QWidget* parent, LineList& list, const QRect& geometry)
{
    auto* view = new QListView(parent);
    view->setGeometry(geometry);
    view->setFont(listFont());
    view->setUniformItemSizes(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* model = new LineListModel(list);
    m_models.push_back(model);
    view->setModel(model);
    const QPalette original = view->palette();
    connect(model, &LineListModel::colourChanged, view, [view, original](Background colour) {
        QPalette palette = original;
        palette.setColor(QPalette::Base, backgroundColour(colour, original.color(QPalette::Base)));
        view->setPalette(palette);
    });
    connect(model, &LineListModel::selectionMoved, this,
            [this, view](int row) { syncViewSelection(view, row); });
    view->viewport()->installEventFilter(this);
    view->viewport()->setMouseTracking(true);
    return view;
}

QButtonGroup* TForm1::makeRadioGroup(QWidget* parent, const QString& title, const QStringList& items,
                                     const QRect& geometry, int columns, QGroupBox** box)
{
    auto* group = new QGroupBox(title, parent);
    group->setGeometry(geometry);
    auto* buttons = new QButtonGroup(group);
    const int rows = (items.size() + columns - 1) / columns;
    const int width = (geometry.width() - 12) / columns;
    const int height = (geometry.height() - 22) / rows;
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items[i], group);
        radio->setGeometry(6 + (i / rows) * width, 18 + (i % rows) * height, width, height);
        buttons->addButton(radio, i);
    }
    if (box)
        *box = group;
    return buttons;
}

QWidget* TForm1::buildPatternEditor()
{
    auto* page = new QWidget;

    // The piano keyboard: naturals below, sharps above between their neighbours.
    struct Key {
        int code;
        const char* caption;
        int x;
        int y;
    };
    static const Key keys[] = {
        {1, "DO", 8, 40},    {2, "DO #", 56, 8},   {3, "RE", 88, 40},   {4, "RE #", 152, 8},
        {5, "MI", 168, 40},  {6, "FA", 248, 40},   {7, "FA #", 296, 8}, {8, "SOL", 328, 40},
        {9, "SOL #", 376, 8}, {10, "LA", 408, 40}, {11, "LA #", 456, 8}, {12, "SI", 488, 40},
    };
    for (const Key& key : keys) {
        auto* button = new QPushButton(key.caption, page);
        button->setGeometry(key.x, key.y, 75, 25);
        const bool sharp = key.y == 8;
        paint(button, sharp ? Qt::white : Qt::black, sharp ? QColor(32, 32, 32) : QColor(Qt::white));
        NoteButtons[static_cast<std::size_t>(key.code - 1)] = button;
    }
    for (QPushButton* sharp : {NoteButtons[1], NoteButtons[3], NoteButtons[6], NoteButtons[8], NoteButtons[10]})
        sharp->raise();
    NoteButtons[12] = new QPushButton("Soupir / Silence", page);
    NoteButtons[12]->setGeometry(8, 72, 120, 25);
    NoteButtons[13] = new QPushButton("Separation Note", page);
    NoteButtons[13]->setGeometry(136, 72, 120, 25);
    for (int code = 1; code <= 14; ++code)
        connect(NoteButtons[static_cast<std::size_t>(code - 1)], &QPushButton::clicked, this,
                [this, code] { InsertNote(code); });

    auto* hint = new QLabel("Click Droit sur les listes et la zone de code pour acceder au menu contextuel", page);
    hint->setGeometry(572, 8, 150, 60);
    hint->setWordWrap(true);
    paint(hint, Qt::red);
    embolden(hint);

    QStringList octaves;
    for (int i = 0; i < 8; ++i)
        octaves << QString("Octave %1").arg(i);
    Octave = makeRadioGroup(page, "Octave :", octaves, QRect(8, 104, 140, 144), 1);
    Note = makeRadioGroup(page, "Type de note :", {"Blanche", "Noir", "Croche", "Double Croche"},
                          QRect(8, 252, 140, 84), 1);
    Voix = makeRadioGroup(page, "Voix", {"Voix 1", "Voix 2", "Voix 3", "Bruit"}, QRect(8, 340, 140, 56),
                          2, &VoixBox);
    VoixBox->setEnabled(false);
    QStringList volumes{"0 (Fort)"};
    for (int i = 1; i <= 14; ++i)
        volumes << (i == 8 ? QString("8  (Moyen)") : QString::number(i));
    volumes << "15 ( Nul )";
    Volume = makeRadioGroup(page, "Volume", volumes, QRect(8, 400, 140, 276), 1);
    connect(Octave, &QButtonGroup::idClicked, this, &TForm1::OctaveClick);
    connect(Volume, &QButtonGroup::idClicked, this, &TForm1::VolumeClick);
    connect(Note, &QButtonGroup::idClicked, this, [this](int id) { m_doc.note = id; });

    for (int v = 0; v < kVoices; ++v) {
        const int x = 156 + v * 132;
        auto* label = new QLabel(QString("Voix %1").arg(v + 1), page);
        label->setGeometry(x, 104, 128, 16);
        QListView* view = makeList(page, m_doc.voices[static_cast<std::size_t>(v)], QRect(x, 120, 128, 353));
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QListView::customContextMenuRequested, this,
                [this, view](const QPoint& pos) { PopupMenu1->popup(view->viewport()->mapToGlobal(pos)); });
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this, v] {
            if (!m_syncing)
                VoiceClick(v);
        });
        connect(static_cast<LineListModel*>(view->model()), &LineListModel::markToggled, this,
                [this, v] { ClickCheck(v); });
        ListVoix[static_cast<std::size_t>(v)] = view;
        auto* sup = new QPushButton("Supprimer", page);
        sup->setGeometry(x, 478, 128, 25);
        connect(sup, &QPushButton::clicked, this, [this, v] { DeleteNote(v); });
        ButtonSup[static_cast<std::size_t>(v)] = sup;
    }
    auto* clipboardLabel = new QLabel("Presse Papier", page);
    clipboardLabel->setGeometry(552, 104, 169, 16);
    ListClipboard = makeList(page, m_doc.clipboard, QRect(552, 120, 169, 353));
    QPalette silver = ListClipboard->palette();
    silver.setColor(QPalette::Base, QColor(192, 192, 192));
    ListClipboard->setPalette(silver);

    auto* tempo = new QGroupBox("Tempo", page);
    tempo->setGeometry(156, 510, 150, 44);
    auto* bpm = new QLabel("BPM", tempo);
    bpm->setGeometry(8, 18, 30, 20);
    SpinBPM = new QSpinBox(tempo);
    SpinBPM->setGeometry(40, 16, 100, 22);
    SpinBPM->setRange(INT_MIN, INT_MAX);
    SpinBPM->setValue(120);
    connect(SpinBPM, &QSpinBox::valueChanged, this, [this](int value) { m_doc.tempo.bpm = value; });
    CheckBoxFreq = new QCheckBox("PAL", page);
    CheckBoxFreq->setGeometry(316, 526, 50, 20);
    connect(CheckBoxFreq, &QCheckBox::toggled, this, [this](bool on) { m_doc.tempo.pal = on; });
    ButtonPlayPAttern = new QPushButton("Jouer la Pattern", page);
    ButtonPlayPAttern->setGeometry(376, 522, 120, 25);
    connect(ButtonPlayPAttern, &QPushButton::clicked, this, &TForm1::ButtonPlayPAtternClick);
    ButtonGenerateCode = new QPushButton("Generer Code", page);
    ButtonGenerateCode->setGeometry(504, 522, 120, 25);
    connect(ButtonGenerateCode, &QPushButton::clicked, this, &TForm1::ButtonGenerateCodeClick);
    MemoCode = new QPlainTextEdit(page);
    MemoCode->setGeometry(156, 560, 565, 120);
    MemoCode->setReadOnly(true);
    MemoCode->setFont(listFont());
    return page;
}

QWidget* TForm1::buildMelodyComposer()
{
    auto* page = new QWidget;
    for (int v = 0; v < kVoices; ++v) {
        auto* group = new QGroupBox(QString("Pattern Voix %1").arg(v + 1), page);
        group->setGeometry(4, 4 + v * 140, 721, 136);
        for (int p = 0; p < kSlotsPerVoice; ++p) {
            const int slot = v * kSlotsPerVoice + p;
            const QString name = QString::fromStdString(SlotName(slot));
            const int x = 8 + p * 142;
            auto* label = new QLabel(QString("Pattern %1 (%2)").arg(p + 1).arg(name), group);
            label->setGeometry(x, 18, 134, 16);
            QListView* view = makeList(group, m_doc.patterns[static_cast<std::size_t>(slot)], QRect(x, 34, 134, 70));
            connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                    [this, slot](const QModelIndex& current) {
                        if (!m_syncing)
                            m_doc.patterns[static_cast<std::size_t>(slot)].select(current.row());
                    });
            ListSlots[static_cast<std::size_t>(slot)] = view;
            auto* add = new QPushButton("Ajouter à la Melodie", group);
            add->setGeometry(x, 106, 134, 24);
            connect(add, &QPushButton::clicked, this, [this, slot] { AddSlotClick(slot); });
            AddButtons[static_cast<std::size_t>(slot)] = add;
        }
    }
    AddButtons[kSlots - 1]->setEnabled(false); // V3P5 has no form in the melody table

    auto* melodyLabel = new QLabel("Melodie :", page);
    melodyLabel->setGeometry(8, 426, 100, 16);
    for (int v = 0; v < kVoices; ++v) {
        auto* label = new QLabel(QString("Voix %1 :").arg(v + 1), page);
        label->setGeometry(8 + v * 142, 446, 134, 16);
        QListView* view = makeList(page, m_doc.melody[static_cast<std::size_t>(v)], QRect(8 + v * 142, 462, 134, 210));
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, v](const QModelIndex& current) {
                    if (!m_syncing)
                        m_doc.melody[static_cast<std::size_t>(v)].select(current.row());
                });
        ListMelodie[static_cast<std::size_t>(v)] = view;
    }
    Button29 = new QPushButton("Inserer Ligne blanche", page);
    Button29->setGeometry(440, 462, 170, 25);
    connect(Button29, &QPushButton::clicked, this, &TForm1::Button29Click);
    Button30 = new QPushButton("Supprimer", page);
    Button30->setGeometry(440, 492, 170, 25);
    connect(Button30, &QPushButton::clicked, this, &TForm1::Button30Click);
    ButtonPlayMelodie = new QPushButton("Jouer la Melodie", page);
    ButtonPlayMelodie->setGeometry(440, 532, 170, 25);
    connect(ButtonPlayMelodie, &QPushButton::clicked, this, &TForm1::ButtonPlayMelodieClick);
    return page;
}

QWidget* TForm1::buildVgmTab()
{
    auto* page = new QWidget;
    for (int v = 0; v < kVoices; ++v)
        ListVGMVOIX[static_cast<std::size_t>(v)] =
            makeList(page, m_doc.flattened[static_cast<std::size_t>(v)], QRect(8 + v * 130, 8, 121, 400));
    ButtonTransfetMelodie = new QPushButton("Transfert Melodie", page);
    ButtonTransfetMelodie->setGeometry(400, 8, 140, 25);
    connect(ButtonTransfetMelodie, &QPushButton::clicked, this, &TForm1::ButtonTransfetMelodieClick);
    return page;
}

QWidget* TForm1::buildCodeTab()
{
    auto* page = new QWidget;
    Button31 = new QPushButton("Generer le code", page);
    Button31->setGeometry(8, 8, 130, 25);
    connect(Button31, &QPushButton::clicked, this, &TForm1::Button31Click);
    btSaveCode = new QPushButton("Sauvegarder le Code", page);
    btSaveCode->setGeometry(146, 8, 150, 25);
    connect(btSaveCode, &QPushButton::clicked, this, &TForm1::btSaveCodeClick);
    MemoCode2 = new QPlainTextEdit(page);
    MemoCode2->setGeometry(8, 40, 713, 636);
    MemoCode2->setFont(listFont());
    return page;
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
    Octave->button(m_doc.octave)->setChecked(true);
    Note->button(m_doc.note)->setChecked(true);
    Volume->button(m_doc.volume)->setChecked(true);
    Voix->button(m_doc.voix)->setChecked(true);
}

void TForm1::syncViewSelection(QListView* view, int row)
{
    m_syncing = true;
    QItemSelectionModel* selection = view->selectionModel();
    if (row < 0) {
        selection->clear();
    } else {
        selection->setCurrentIndex(view->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    }
    m_syncing = false;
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

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove)
        return QMainWindow::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    for (int v = 0; v < kVoices; ++v) {
        QListView* view = ListVoix[static_cast<std::size_t>(v)];
        if (!view || watched != view->viewport())
            continue;
        if (type == QEvent::MouseMove) {
            ListVoix1MouseMove(v);
            return false;
        }
        const int row = view->indexAt(mouse->position().toPoint()).row();
        VoiceMouseDown(v, mouse->button(), row);
        // The list itself selects only on a left press on a line. A press on the line that is
        // already selected changes no selection, so its handling runs here.
        if (mouse->button() != Qt::LeftButton || row < 0)
            return true;
        if (view->currentIndex().row() == row)
            VoiceClick(v);
        return false;
    }
    for (int m = 0; m < kVoices; ++m)
        if (ListMelodie[static_cast<std::size_t>(m)] && watched == ListMelodie[static_cast<std::size_t>(m)]->viewport()) {
            if (type == QEvent::MouseButtonPress)
                MelodyMouseDown(m);
            return false;
        }
    for (int s = 0; s < kSlots; ++s)
        if (ListSlots[static_cast<std::size_t>(s)] && watched == ListSlots[static_cast<std::size_t>(s)]->viewport()) {
            if (type == QEvent::MouseMove)
                ListV1P2MouseMove(s);
            return false;
        }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Handlers ----

void TForm1::InsertNote(int entryCode)
{
    command([&] { sonorak::InsertNote(m_doc, entryCode, *m_messages); });
}

void TForm1::VoiceMouseDown(int voice, Qt::MouseButton button, int row)
{
    const MouseButton which = button == Qt::RightButton   ? MouseButton::Right
                              : button == Qt::LeftButton ? MouseButton::Left
                                                         : MouseButton::Middle;
    command([&] { sonorak::VoiceMouseDown(m_doc, voice, which, row); });
}

void TForm1::VoiceClick(int voice)
{
    const int row = ListVoix[static_cast<std::size_t>(voice)]->currentIndex().row();
    command([&] { VoiceSelectionChanged(m_doc, voice, row); });
}

void TForm1::ListVoix1MouseMove(int voice)
{
    ListVoix[static_cast<std::size_t>(voice)]->setToolTip(
        QString::number(m_doc.voices[static_cast<std::size_t>(voice)].count())); // the line count
}

void TForm1::OctaveClick()
{
    const int octave = Octave->checkedId();
    command([&] { SelectOctave(m_doc, octave); });
}

void TForm1::VolumeClick()
{
    const int volume = Volume->checkedId();
    command([&] { SelectVolume(m_doc, volume); });
}

void TForm1::DeleteNote(int voice)
{
    command([&] { sonorak::DeleteNote(m_doc, voice, *m_messages); });
}

void TForm1::ClickCheck(int voice)
{
    command([&] { ApplyCheckRule(m_doc.voices[static_cast<std::size_t>(voice)]); });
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
    generateInto(MemoCode, [this](TextLines& lines) { GeneratePatternCode(m_doc, lines); });
}

void TForm1::Button31Click()
{
    generateInto(MemoCode2, [this](TextLines& lines) { GenerateModule(m_doc, lines); });
}

void TForm1::btSaveCodeClick()
{
    const QString path = m_services->saveFileName(this, kCodeFilter);
    if (path.isEmpty())
        return;
    const QByteArray text = MemoCode2->toPlainText().toLatin1();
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

void TForm1::MelodyMouseDown(int melody)
{
    command([&] { sonorak::MelodyMouseDown(m_doc, melody); });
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
    ListSlots[static_cast<std::size_t>(slot)]->setToolTip(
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
