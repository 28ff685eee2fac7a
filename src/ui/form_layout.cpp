/*
 * Creates the main window's widgets, gives them their object names and stores the pointers other
 * code works with. setupUi() comes first: it builds the panel, the tabs, the menus and the status
 * bar, but leaves the melody composer and the piano roll as empty pages. buildMelodyComposer() and
 * buildPianoRoll() fill those later, and a second call to either returns at once. Small helpers
 * shared by the build functions set names, fonts, margins and focus. No button or action is
 * connected here.
 */
#include "form_layout.h"

#include "status_bar.h"

#include "model/instrument.h"
#include "model/noise_line.h"

#include "glyphs.h"
#include "code_view.h"
#include "line_list_view.h"
#include "piano_roll_view.h"
#include "slot_length_label.h"
#include "time_ruler.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QStringListModel>
#include <QStyle>
#include <QTabWidget>
#include <QListWidget>
#include <QLineEdit>
#include <QToolButton>

#include <climits>

namespace {

// The tempo box: any run of digits with an optional sign may be typed, and a text that is no
// integer (empty, "-", too large) counts as 0, so the commands report it instead of silently
// playing the last tempo.
class TempoBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // Blanks, an optional sign, digits and blanks.
    QValidator::State validate(QString& text, int&) const override
    {
        // The range from tab to carriage return also takes in line feed, vertical tab and form
        // feed.
        const auto blank = [](QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
        const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
        // One pointer passes over four optional runs, and the text is good when it reaches the
        // end. " -12 " gets there; "12a" stops at the "a" and "1 2" at the "2", so both are
        // refused. The empty text has nothing to stop at and is accepted.
        const QChar* c = text.cbegin();
        const QChar* const end = text.cend();
        while (c != end && blank(*c))
            ++c;
        if (c != end && (*c == u'+' || *c == u'-'))
            ++c;
        while (c != end && digit(*c))
            ++c;
        while (c != end && blank(*c))
            ++c;
        // The answer is never Intermediate, so a lone "-" counts as finished and goes on to
        // valueFromText() instead of being corrected by the spin box. Size is not checked here
        // either.
        return c == end ? QValidator::Acceptable : QValidator::Invalid;
    }
    int valueFromText(const QString& text) const override
    {
        bool ok = false;
        // toInt() clears `ok` for a text without digits and for a number too large for an int: "
        // 120 " gives 120, "-" and "99999999999" give 0.
        const int value = text.trimmed().toInt(&ok);
        return ok ? value : 0;
    }
};

// Pixels. setupUi() also takes the panel's height away from 40 to get the gap under the panel, so
// a change here moves both.
constexpr int kPanelHeight = 33;
constexpr int kMargin = 6;
constexpr int kSpacing = 4;

// The system's fixed-pitch font, at about 12 pixels a line.
const QFont& listFont()
{
    // Made on the first call and shared afterwards. The font database needs the application
    // object, so this stays inside the function rather than being a global built before main().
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
    // The palette is copied, changed and set back, so the roles not named here keep their colours.
    // The text goes into two roles because labels draw with WindowText and push buttons with
    // ButtonText.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::ButtonText, text);
    if (face.isValid())
        palette.setColor(QPalette::Button, face);
    widget->setPalette(palette);
}

// Works on a copy of the widget's own font, so call it after any change of family or size that
// should stay.
void embolden(QWidget* widget)
{
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

// Gives back the pointer with its own type, so a widget can be made, named and stored in a typed
// member in one expression. It asks only for setObjectName(), which is why actions, menus and
// layouts pass through it too.
template <typename Widget>
Widget* named(Widget* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

// Every control is made inside its page, which is inside the window from the start: made alone it
// would take the application's font, lay out its text in it, then again in the window's.

// A list wide enough for a whole note line ("O4:BL:SOL#-F"), with its instrument ("/PIAN") when
// `instruments`, beside its check box and scroll bar.
LineListView* makeList(QWidget* parent, const QString& name, bool checkBoxes, int minimumHeight,
                       bool instruments = false)
{
    auto* view = named(new LineListView(parent), name);
    view->setFont(listFont());
    const QStyle* style = view->style();
    // Both sides of a part are counted: a focus margin of 2 pixels gives 2 * (2 + 1) = 6.
    const int margin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1); // around each part
    const int text = QFontMetrics(listFont()).horizontalAdvance(instruments ? "O4:BL:SOL#-F/PIAN" : "O4:BL:SOL#-F") + margin;
    const int checkBox = checkBoxes ? style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view) + margin : 0;
    const int scrollBar = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    // The scroll bar and the check box are counted from the start, so the longest line still fits
    // once the bar appears. The sample text is measured in listFont(), the font set on the view
    // above; changing one without the other would make the width wrong.
    view->setMinimumSize(text + checkBox + scrollBar + 2 * view->frameWidth() + 4, minimumHeight);
    return view;
}

QPushButton* makeButton(QWidget* parent, const QString& text, const QString& name)
{
    auto* button = named(new QPushButton(text, parent), name);
    button->setFixedHeight(25);
    return button;
}

// The layout comes back without an owner. The caller must add it to another layout or set it on a
// widget, which then owns it; the margins can still be changed afterwards.
QVBoxLayout* column(int spacing = kSpacing)
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* row(int spacing = kSpacing)
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A titled group of radio buttons, filled column by column; buttons get ids 0, 1, ...
// A control of the pattern editor beside the voice lists (a key, a group's button, "Supprimer",
// the instrument, "PAL", "Tempo précis", "Jouer la Pattern", "Generer Code") is reached by Tab but
// takes no focus from a click: the keys typed after a click on it still go to the voice list, the
// letters as the piano, Space to mark, the arrows to move, instead of pressing it again, searching
// the instruments by their first letter or stepping through the group.
void keepKeysForTheLists(QWidget* control)
{
    control->setFocusPolicy(Qt::TabFocus);
}

// `group` receives a button group owned by the box. A button's id is its item's position in
// `items`, and EntryMenu::build() asks for the buttons of the note and volume groups by these ids,
// so reordering the items changes what an id means there.
QGroupBox* makeRadioGroup(QWidget* parent, const QString& name, const QString& title, const QStringList& items,
                          int columns, QButtonGroup** group)
{
    auto* box = named(new QGroupBox(title, parent), name);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(0);
    grid->setHorizontalSpacing(kSpacing);
    *group = new QButtonGroup(box);
    // Rounded up so the last column may be short: 5 items in 2 columns give (5 + 2 - 1) / 2 = 3
    // rows, and item 3 lands at row 0 of column 1. `columns` must be at least 1. With no items the
    // loop is skipped, so the zero is not divided by.
    const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = named(new QRadioButton(items[i], box), QString("%1_%2").arg(name).arg(i));
        keepKeysForTheLists(radio);
        grid->addWidget(radio, i % rows, i / rows);
        (*group)->addButton(radio, i);
    }
    // The box takes no more width than its buttons need and a fixed height; spare room goes to the
    // stretches and the lists around it.
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return box;
}

// The height of `lines` lines of a list in its font, with its frame: what the delegate gives a
// note line, asked before the list has a model.
int listHeightForLines(const LineListView* view, int lines)
{
    // A throwaway model of one row, since a delegate sizes an index and the view has none yet.
    const QStringListModel probe(QStringList{QStringLiteral("O4:BL:SOL#-F")});
    QStyleOptionViewItem option;
    option.initFrom(view);
    // The font and its metrics are set on the option as well, so the height follows the list's own
    // font. The view must therefore have that font before this is called.
    option.font = view->font();
    option.fontMetrics = QFontMetrics(view->font());
    const int line = view->itemDelegate()->sizeHint(option, probe.index(0)).height();
    // The frame counts above and below: 8 lines of 14 pixels in a 1-pixel frame make 114.
    return lines * line + 2 * view->frameWidth();
}

// The melody composer's page: the slot groups in a scroll area over the melody. While the window
// is narrow the groups stand over each other and the area scrolls, so every slot list keeps room
// for eight lines whatever the window's height; two by two (voices 1 and 2, then voice 3 beside
// the noise) once it is wide enough.
class ComposerPage : public QWidget {
public:
    // The groups and the melody arrive with another parent; adding them to the grid and to the
    // page's layout moves them under this widget. The scroll area is added first and the melody
    // second, because arrange() sets their stretches by position 0 and 1.
    ComposerPage(const std::array<QWidget*, 4>& groups, QWidget* melody, QWidget* parent)
        : QWidget(parent), m_groups(groups), m_melody(melody)
    {
        m_area = named(new QScrollArea(this), "ScrollPatterns");
        m_area->setFrameShape(QFrame::NoFrame);
        m_area->setWidgetResizable(true);
        m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* inner = new QWidget(m_area);
        m_grid = new QGridLayout(inner);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setSpacing(4);
        m_area->setWidget(inner);
        // The viewport gets its new size after the page's own resizeEvent(), once the layout has
        // run, so the slot heights are fitted from its events rather than from the page's.
        m_area->viewport()->installEventFilter(this);
        m_page = new QVBoxLayout(this);
        m_page->setContentsMargins(4, 4, 4, 4);
        m_page->setSpacing(4);
        m_page->addWidget(m_area);
        m_page->addWidget(m_melody);
        // The page asks for the room of one slot group and the melody only, so the window can
        // always shrink back to its own smallest size.
        m_page->setSizeConstraint(QLayout::SetNoConstraint);
        // Runs last, as it needs the grid, the scrolled widget and both items of the page's
        // layout.
        arrange(false);
    }

    QSize minimumSizeHint() const override
    {
        // Of the slots, one group whole, beside the room of the area's scroll bar.
        int width = 0;
        // Width and height are each the largest over the groups, so whichever group is scrolled
        // into view fits whole.
        int height = 0;
        for (const QWidget* group : m_groups) {
            width = std::max(width, group->minimumSizeHint().width());
            height = std::max(height, group->minimumSizeHint().height());
        }
        // Counted whether or not the bar is shown; horizontal scrolling is off, so a group wider
        // than the viewport could not be reached.
        width += m_area->verticalScrollBar()->sizeHint().width();
        const QSize melody = m_melody->minimumSizeHint();
        const QMargins margins = m_page->contentsMargins();
        return QSize(std::max(width, melody.width()) + margins.left() + margins.right(),
                     height + m_page->spacing() + melody.height() + margins.top() + margins.bottom());
    }
    // Asking for no more than the minimum keeps the page from claiming the height of all four
    // groups.
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A widget already has its new size when its resize event arrives, so fitSlots() reads the
        // new height. The event is then passed on, because the scroll area needs it too.
        if (watched == m_area->viewport() && event->type() == QEvent::Resize)
            fitSlots();
        return QWidget::eventFilter(watched, event);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        int widest = 0;
        for (const QWidget* group : m_groups)
            widest = std::max(widest, group->minimumSizeHint().width());
        const QMargins margins = m_page->contentsMargins();
        // Two groups side by side must fit with the grid's gap, the scroll bar and the margins.
        // With groups 500 wide, a gap of 4, a bar of 16 and margins of 4 on each side, the change
        // comes at 1000 + 4 + 16 + 8 = 1028 pixels. The bar is counted even when hidden, so its
        // coming and going cannot flip the arrangement back and forth.
        arrange(width() >= 2 * widest + m_grid->horizontalSpacing() + m_area->verticalScrollBar()->sizeHint().width() +
                               margins.left() + margins.right());
        QWidget::resizeEvent(event);
    }

private:
    // Places the four groups in one column or two and shares the page's height between slots and
    // melody.
    void arrange(bool wide)
    {
        // Resizes come often and mostly keep the same arrangement, so nothing is moved then. The
        // count lets the constructor's first call through, when `wide` equals the initial `m_wide`
        // but the grid is still empty.
        if (m_grid->count() > 0 && wide == m_wide)
            return;
        m_wide = wide;
        // This takes the groups out of the layout only; the widgets live on and are added again
        // below.
        for (QWidget* group : m_groups)
            m_grid->removeWidget(group);
        // A grid layout remembers the stretch of rows it no longer uses. Going from four rows to
        // two, rows 2 and 3 would keep their share of the height while empty.
        for (int i = 0; i < 4; ++i) {
            m_grid->setRowStretch(i, 0);
            m_grid->setColumnStretch(i, 0);
        }
        const int columns = wide ? 2 : 1;
        for (int i = 0; i < 4; ++i) {
            // Group 2, for instance, goes to row 2 of the single column, or to row 1, column 0
            // when there are two.
            m_grid->addWidget(m_groups[static_cast<std::size_t>(i)], i / columns, i % columns);
            m_grid->setRowStretch(i / columns, 1);
            m_grid->setColumnStretch(i % columns, 1);
        }
        // Narrow, the slots take three fifths of the page; wide, four fifths.
        m_page->setStretch(0, wide ? 4 : 3);
        m_page->setStretch(1, wide ? 1 : 2);
        // The minimum height depends on `m_wide`, and the viewport may keep its size through the
        // change, in which case no resize event would update it.
        fitSlots();
    }

    // Narrow, two groups share the area's height, so a taller window gives the slot lists more
    // lines; wide, the four groups do.
    void fitSlots()
    {
        // The height that lets two groups and the gap between them fill the viewport exactly. For
        // a viewport of 400 and a gap of 4 it is 804: less three gaps, each group gets 792 / 4 =
        // 198, and 198 + 4 + 198 = 400. The 0 used when wide leaves the choice to the grid's own
        // minimum.
        const int shared = m_wide ? 0 : 2 * m_area->viewport()->height() + m_grid->verticalSpacing();
        // The grid's own minimum is the floor, so a low window scrolls instead of squeezing the
        // lists. Above it, the resizable scroll area stretches the inner widget to the viewport.
        m_area->widget()->setMinimumHeight(std::max(shared, m_grid->totalMinimumSize().height()));
    }

    std::array<QWidget*, 4> m_groups;
    QWidget* m_melody;
    QScrollArea* m_area;
    QGridLayout* m_grid;
    QVBoxLayout* m_page;
    bool m_wide = false;
};

} // namespace

namespace Ui {

// Call it once, before the other public build functions, which rely on the pages and layouts made
// here. The window's font is set before any child exists, so the children inherit it.
void TForm1::setupUi(QMainWindow* window)
{
    window->setObjectName("TForm1");
    window->setWindowTitle("Sonorak");
    QFont font = window->font();
    font.setPointSize(8);
    window->setFont(font);

    auto* central = new QWidget(window);
    // The gap makes up 40 pixels with the panel: 40 - 33 = 7, so the tabs begin 40 pixels below
    // the top of the central widget.
    auto* layout = column(40 - kPanelHeight);
    layout->addWidget(buildPanel(central));
    PageControl1 = named(new QTabWidget(central), "PageControl1");
    PageControl1->addTab(buildPatternEditor(PageControl1), "Editeur de pattern");
    // The page gets its layout now, though it stays empty, because buildMelodyComposer() adds its
    // content through TabSheet2->layout().
    TabSheet2 = named(new QWidget(PageControl1), "TabSheet2");
    (new QVBoxLayout(TabSheet2))->setContentsMargins(0, 0, 0, 0);
    PageControl1->addTab(TabSheet2, "Composeur de Melodie");
    PageControl1->addTab(buildCodeTab(PageControl1), "Code Melodie");
    // Must stay a QVBoxLayout: buildPianoRoll() casts this page's layout to that type without a
    // check.
    TabSheetRoll = named(new QWidget(PageControl1), "TabSheetRoll");
    (new QVBoxLayout(TabSheetRoll))->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    PageControl1->addTab(TabSheetRoll, "Rouleau de piano");
    PageControl1->addTab(buildEffectsTab(PageControl1), "Effets sonores");
    PageControl1->setCurrentIndex(0);
    layout->addWidget(PageControl1, 1);
    central->setLayout(layout);
    // The work lists of the melody flattening live on a page that is never shown, so no key,
    // wheel or click can reach it.
    buildVgmPage(central)->hide();
    window->setCentralWidget(central);
    buildMenus(window);
    // Set before the first statusBar() call, which would otherwise create a plain status bar of
    // Qt's own.
    window->setStatusBar(new StatusBar(window));
    window->statusBar()->setObjectName("StatusBar1");
    BoutonDetailsImport = named(new QPushButton(QStringLiteral("Détails…"), window), "BoutonDetailsImport");
    BoutonDetailsImport->setFlat(true);
    // Hidden from the start; it takes its place in the status bar when it is shown.
    BoutonDetailsImport->hide();
    window->statusBar()->addPermanentWidget(BoutonDetailsImport);
}

QWidget* TForm1::buildPanel(QWidget* parent)
{
    auto* panel = named(new QWidget(parent), "Panel1");
    panel->setFixedHeight(kPanelHeight);
    // A child widget does not paint its background by itself, so without this the black set below
    // would not show.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::black);
    panel->setPalette(palette);

    auto* layout = row(3);
    layout->setContentsMargins(4, 4, 8, 4);
    // Each call appends to the row, so the order of the calls is the order of the buttons from
    // left to right. The glyph is the whole face of the button; its French name is seen in the
    // tooltip.
    const auto speedButton = [layout, panel](const QString& name, const QIcon& icon, const QString& tip) {
        auto* button = named(new QToolButton(panel), name);
        button->setFixedSize(25, 25);
        button->setIcon(icon);
        button->setToolTip(tip);
        button->setAutoRaise(true);
        layout->addWidget(button);
        return button;
    };
    SpeedButton3 = speedButton("SpeedButton3", DrawNewGlyph(), "Nouveau");
    SpeedButton1 = speedButton("SpeedButton1", DrawOpenGlyph(), "Charger");
    SpeedButton2 = speedButton("SpeedButton2", DrawSaveGlyph(), "Sauvegarder");
    // Pushes the logo and the red label to the right edge.
    layout->addStretch(1);
    auto* image1 = named(new QLabel(panel), "Image1");
    image1->setFixedSize(kLogoSize);
    image1->setPixmap(LogoPixmap());
    layout->addWidget(image1);
    layout->addSpacing(40);

    auto* label26 = named(new QLabel("by Pellio", panel), "Label26");
    label26->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    paint(label26, Qt::red);
    embolden(label26);
    layout->addWidget(label26);
    panel->setLayout(layout);
    return panel;
}

// The order of the calls is the order in the menu bar and in each menu. The shortcuts taken from
// QKeySequence's standard keys follow the platform; those spelled out are the same everywhere.
void TForm1::buildMenus(QMainWindow* window)
{
    QMenuBar* bar = window->menuBar();
    Fichier1 = named(bar->addMenu("Fichier"), "Fichier1");
    Ouvrir1 = named(Fichier1->addAction("Ouvrir.."), "Ouvrir1");
    Ouvrir1->setShortcut(QKeySequence::Open);
    Sauvegarder1 = named(Fichier1->addAction("Sauvegarder..."), "Sauvegarder1");
    // The save that asks for a name takes Ctrl+Shift+S, leaving the platform's usual save key to
    // "Enregistrer" below.
    Sauvegarder1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    Fichier1->addSeparator();
    Nouveau1 = named(Fichier1->addAction("Tout Effacer"), "Nouveau1");
    Fichier1->addSeparator();
    // Saves into the song's own file, without a dialog.
    Enregistrer1 = named(Fichier1->addAction(QStringLiteral("Enregistrer")), "Enregistrer1");
    Enregistrer1->setShortcut(QKeySequence::Save);
    Fichier1->addSeparator();
    ImporterMidi1 = named(Fichier1->addAction(QStringLiteral("Importer un fichier MIDI...")), "ImporterMidi1");
    ImporterVgm1 = named(Fichier1->addAction(QStringLiteral("Importer un fichier VGM...")), "ImporterVgm1");
    ExporterAudio1 = named(Fichier1->addAction(QStringLiteral("Exporter l'audio...")), "ExporterAudio1");
    ExporterCvbasic1 = named(Fichier1->addAction(QStringLiteral("Exporter pour CVBasic...")), "ExporterCvbasic1");
    Fichier1->addSeparator();
    RecentFiles = named(Fichier1->addMenu(QStringLiteral("Fichiers récents")), "RecentFiles");
    Fichier1->addSeparator();
    Quitter1 = named(Fichier1->addAction(QStringLiteral("Quitter")), "Quitter1");
    Quitter1->setShortcut(QKeySequence::Quit);

    QMenu* edition = named(bar->addMenu(QStringLiteral("Edition")), "Edition1");
    Annuler1 = named(edition->addAction(QStringLiteral("Annuler")), "Annuler1");
    Annuler1->setShortcut(QKeySequence::Undo);
    Retablir1 = named(edition->addAction(QStringLiteral("Rétablir")), "Retablir1");
    // Both sequences work, for users of either habit.
    Retablir1->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});

    QMenu* lecture = named(bar->addMenu(QStringLiteral("Lecture")), "Lecture1");
    JouerPattern1 = named(lecture->addAction("Jouer la Pattern"), "JouerPattern1");
    // A menu action's shortcut acts in the whole window by default, so F5, F6 and Escape need no
    // particular tab or list to have the focus.
    JouerPattern1->setShortcut(Qt::Key_F5);
    JouerMelodie1 = named(lecture->addAction("Jouer la Melodie"), "JouerMelodie1");
    JouerMelodie1->setShortcut(Qt::Key_F6);
    Arreter1 = named(lecture->addAction(QStringLiteral("Arrêter")), "Arreter1");
    Arreter1->setShortcut(Qt::Key_Escape);
    lecture->addSeparator();
    EcouterNotes1 = named(lecture->addAction(QStringLiteral("Écouter les notes saisies")), "EcouterNotes1");
    EcouterNotes1->setCheckable(true);
    // New notes are heard from the start, while the console's rendering below starts switched off.
    // A handler connected after setupUi() gets no signal for this initial state and has to read
    // it.
    EcouterNotes1->setChecked(true);
    EcouterConsole1 = named(lecture->addAction(QStringLiteral("Écouter comme la console")), "EcouterConsole1");
    EcouterConsole1->setCheckable(true);

    APropos1 = named(bar->addAction("A Propos"), "APropos1");

    PopupMenu1 = named(new QMenu(window), "PopupMenu1");
    // No member keeps these actions, so the object name is what tells one from another. Keep the
    // names when the texts change, even those that do not follow the pattern of their neighbours.
    const auto add = [this](const char* name, const char* text) { named(PopupMenu1->addAction(text), name); };
    add("Copier1", "Copier vers Press Papier");
    add("Coller1", "Coller le contenu du presse papier");
    PopupMenu1->addSeparator();
    add("Decochertout1", "Decocher tout");
    PopupMenu1->addSeparator();
    add("AffecterlaPattern11", "Copie vers la Pattern 1");
    add("AffecterlaPattern12", "Copie vers la Pattern 2");
    add("CopieverslaPattern31", "Copie vers la Pattern 3");
    add("Copieversla1", "Copie vers la Pattern 4");
    add("CopieverslaPattern51", "Copie vers la Pattern 5");
    PopupMenu1->addSeparator();
    add("Sauvegarderlavoix1", "Sauvegarder la voix");
    add("Chargerlavoix1", "Charger la voix");
}

// Built from top to bottom: the keyboard, the row of entry tools, then the radio groups beside the
// ruler, the lists and the code. Qt's Tab order follows the order of creation, so moving a block
// here also moves its place in the Tab chain.
QWidget* TForm1::buildPatternEditor(QWidget* parent)
{
    auto* page = named(new QWidget(parent), "TabSheet1");
    auto* layout = column();
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);

    // The piano keyboard: naturals below, sharps above between their neighbours.
    struct Key {
        int code;
        const char* caption;
        int x;
        int y;
    };
    // `code` runs from 1 to 12 and gives both the object name and, less one, the index in
    // NoteButtons, NoteCaptions and the drum pads. `x` and `y` are pixels inside the keyboard.
    static const Key keys[] = {
        {1, "DO", 0, 32},     {2, "DO #", 48, 0},  {3, "RE", 80, 32},   {4, "RE #", 144, 0},
        {5, "MI", 160, 32},   {6, "FA", 240, 32},  {7, "FA #", 288, 0}, {8, "SOL", 320, 32},
        {9, "SOL #", 368, 0}, {10, "LA", 400, 32}, {11, "LA #", 448, 0}, {12, "SI", 480, 32},
    };
    auto* keyboard = named(new QWidget(page), "Keyboard");
    // Just holds the keys: the last natural starts at 480 and is 75 wide, which gives 555; the
    // lower row starts at 32 and is 25 high, which gives 57.
    keyboard->setFixedSize(555, 57);
    for (const Key& key : keys) {
        auto* button = named(new QPushButton(key.caption, keyboard), QString("Button%1").arg(key.code));
        button->setGeometry(key.x, key.y, 75, 25);
        // The upper row holds just the sharps, so a key's height on the page is enough to tell its
        // colour.
        const bool sharp = key.y == 0;
        paint(button, sharp ? Qt::white : Qt::black, sharp ? QColor(32, 32, 32) : QColor(Qt::white));
        // In the noise's list the key is a drum pad.
        button->setToolTip(QStringLiteral("Sur la liste Bruit : ") +
                           QString::fromUtf8(sonorak::kDrumPads[key.code - 1].name).toLower());
        NoteButtons[key.code - 1] = button;
        // The caption and the font are kept so that showDrumPads(false) can put them back. The
        // font is overwritten at each key, which does no harm as the keys all start with the same
        // one.
        NoteCaptions[key.code - 1] = button->text();
        NoteFont = button->font();
    }
    // Indices, not codes: 1 is the key of code 2, "DO #".
    for (int sharp : {1, 3, 6, 8, 10})
        NoteButtons[sharp]->raise();
    auto* hint = named(
        new QLabel("Click Droit sur les listes et la zone de code pour acceder au menu contextuel", page), "Label25");
    hint->setFixedWidth(150);
    hint->setWordWrap(true);
    paint(hint, Qt::red);
    embolden(hint);
    auto* top = row();
    top->addWidget(keyboard);
    top->addStretch(1);
    top->addWidget(hint);
    layout->addLayout(top);

    NoteButtons[12] = makeButton(page, "Soupir / Silence", "Button13");
    // Index and object name part ways here: index 13 is "Button32", while the buttons before it
    // are named index plus one.
    NoteButtons[13] = makeButton(page, "Separation Note", "Button32");
    auto* extra = row(8);
    for (int i : {12, 13}) {
        NoteButtons[i]->setFixedWidth(120);
        extra->addWidget(NoteButtons[i]);
    }
    // Covers the twelve piano keys as well as these two, so it has to come after the whole array
    // is filled.
    for (QPushButton* key : NoteButtons)
        keepKeysForTheLists(key);
    // The instrument beside them, where its longest name has room.
    extra->addSpacing(16);
    extra->addWidget(named(new QLabel("Instrument :", page), "LabelInstrument"));
    ComboInstrument = named(new QComboBox(page), "ComboInstrument");
    ComboInstrument->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // An item's position in the box is the instrument's position in kInstruments, so the box must
    // not be sorted or given extra items in front.
    for (const sonorak::Instrument& instrument : sonorak::kInstruments)
        ComboInstrument->addItem(QString::fromUtf8(instrument.name));
    ComboInstrument->setToolTip(QStringLiteral("Le son des notes saisies : plat, ou une enveloppe du BIOS"));
    keepKeysForTheLists(ComboInstrument);
    extra->addWidget(ComboInstrument);
    extra->addStretch(1);
    layout->addLayout(extra);

    // The radio groups, Octave, Note and Voix over each other, Volume beside them.
    QStringList octaves;
    for (int i = 0; i < 8; ++i)
        octaves << QString("Octave %1").arg(i);
    // Sixteen texts, so that a button's id equals the volume written on it: "0 (Fort)" is id 0, "8
    // (Moyen)" id 8 and "15 ( Nul )" id 15. EntryMenu::build() copies the same texts into its
    // menu.
    QStringList volumes{"0 (Fort)"};
    for (int i = 1; i <= 14; ++i)
        volumes << (i == 8 ? QString("8  (Moyen)") : QString::number(i));
    volumes << "15 ( Nul )";
    auto* groups = column();
    groups->addWidget(makeRadioGroup(page, "Octave", "Octave :", octaves, 1, &Octave));
    groups->addWidget(
        makeRadioGroup(page, "Note", "Type de note :", {"Blanche", "Noir", "Croche", "Double Croche"}, 1, &Note));
    QGroupBox* voix = makeRadioGroup(page, "Voix", "Voix", {"Voix 1", "Voix 2", "Voix 3", "Bruit"}, 1, &Voix);
    // The user cannot pick a voice here, but the program can still check a button, so the group
    // serves as a display.
    voix->setEnabled(false);
    groups->addWidget(voix);
    groups->addStretch(1);
    auto* volumeColumn = column();
    volumeColumn->addWidget(makeRadioGroup(page, "Volume", "Volume", volumes, 1, &Volume));
    volumeColumn->addStretch(1);

    // The three voice lists with their "Supprimer" buttons, and the clipboard.
    auto* lists = new QGridLayout;
    lists->setContentsMargins(0, 0, 0, 0);
    lists->setHorizontalSpacing(kSpacing);
    lists->setVerticalSpacing(2);
    for (int v = 0; v < 3; ++v) {
        const QString number = QString::number(v + 1);
        // The title row also holds the voice's mute, solo and level, put there by the playback.
        auto* title = named(row(4), "TitreVoix" + number);
        title->addWidget(named(new QLabel("Voix " + number, page), "LabelVoix" + number));
        title->addStretch(1);
        lists->addLayout(title, 0, v);
        ListVoix[v] = makeList(page, "ListVoix" + number, true, 60, true);
        lists->addWidget(ListVoix[v], 1, v);
        ButtonSup[v] = makeButton(page, "Supprimer", "ButtonSup" + number);
        lists->addWidget(ButtonSup[v], 2, v);
    }
    // The noise's voice list beside voice 3, its top level with the others; the clipboard under it.
    auto* noiseTitle = named(row(4), "TitreVoix4");
    noiseTitle->addWidget(named(new QLabel("Bruit", page), "LabelBruit"));
    noiseTitle->addStretch(1);
    lists->addLayout(noiseTitle, 0, 3);
    ListVoix[3] = makeList(page, "ListBruit", true, 60, true);
    ButtonSup[3] = makeButton(page, "Supprimer", "ButtonSup4");
    for (QPushButton* button : ButtonSup)
        keepKeysForTheLists(button);
    ListClipboard = makeList(page, "ListClipboard", false, 40, true);
    // Base is the role a list paints its background with; the grey sets the clipboard apart from
    // the voices.
    QPalette silver = ListClipboard->palette();
    silver.setColor(QPalette::Base, QColor(192, 192, 192));
    ListClipboard->setPalette(silver);
    auto* noiseColumn = column(2);
    // Of the column's spare height the noise list takes three parts and the clipboard one. Their
    // top edges line up with the other lists because the title stays outside this column, in row
    // 0.
    noiseColumn->addWidget(ListVoix[3], 3);
    noiseColumn->addWidget(ButtonSup[3]);
    noiseColumn->addWidget(named(new QLabel("Presse Papier", page), "LabelPressePapier"));
    noiseColumn->addWidget(ListClipboard, 1);
    // Starts at row 1 and spans two rows, so the clipboard reaches down to the bottom of the other
    // voices' delete buttons.
    lists->addLayout(noiseColumn, 1, 3, 2, 1);
    // The lists' row alone takes extra height; the titles and the buttons keep theirs.
    lists->setRowStretch(1, 1);
    for (int c = 0; c < 4; ++c)
        lists->setColumnStretch(c, 1);

    auto* tempo = named(new QGroupBox("Tempo", page), "GroupBoxTempo");
    tempo->setFixedSize(150, 44);
    auto* tempoRow = row();
    tempoRow->setContentsMargins(8, 2, 8, 4);
    tempoRow->addWidget(named(new QLabel("BPM", tempo), "LabelBPM"));
    SpinBPM = named(new TempoBox(tempo), "SpinBPM");
    // The range comes before the value: a spin box starts with 0 to 99 and would cut 120 down to
    // 99. The full int range also means a typed tempo is passed on unclamped, so its limits must
    // be checked by whoever reads it.
    SpinBPM->setRange(INT_MIN, INT_MAX);
    SpinBPM->setValue(120);
    tempoRow->addWidget(SpinBPM, 1);
    tempo->setLayout(tempoRow);
    CheckBoxFreq = named(new QCheckBox("PAL", page), "CheckBoxFreq");
    CheckBoxTempoPrecis = named(new QCheckBox(QStringLiteral("Tempo précis"), page), "CheckBoxTempoPrecis");
    CheckBoxTempoPrecis->setToolTip(QStringLiteral(
        "Chaque temps dure exactement 60/BPM secondes, et la console joue le module comme l'éditeur"));
    LabelTempoEntendu = named(new QLabel(page), "LabelTempoEntendu");
    LabelTempoEntendu->setToolTip(QStringLiteral("Le tempo que l'on entend"));
    ButtonPlayPAttern = makeButton(page, "Jouer la Pattern", "ButtonPlayPAttern");
    ButtonGenerateCode = makeButton(page, "Generer Code", "ButtonGenerateCode");
    // The list's type is written out because the four pointers have different classes and no
    // common type could be deduced.
    for (QWidget* control :
         std::initializer_list<QWidget*>{CheckBoxFreq, CheckBoxTempoPrecis, ButtonPlayPAttern, ButtonGenerateCode})
        keepKeysForTheLists(control);
    auto* controls = row(10);
    controls->addWidget(tempo);
    // "PAL", "Tempo précis" and the tempo heard, one above the other beside the tempo box.
    auto* frames = column(0);
    frames->addWidget(CheckBoxFreq);
    frames->addWidget(CheckBoxTempoPrecis);
    frames->addWidget(LabelTempoEntendu);
    controls->addLayout(frames);
    controls->addWidget(ButtonPlayPAttern);
    controls->addWidget(ButtonGenerateCode);
    controls->addStretch(1);

    MemoCode = named(new CodeView(page), "MemoCode");
    MemoCode->setFont(listFont());
    MemoCode->setMinimumHeight(50);

    // The voice lists take most of the height the window gains; the code view a little.
    auto* centre = column();
    // Extra height is shared five parts to one between the lists and the code view, while the row
    // of controls keeps its own.
    centre->addLayout(lists, 5);
    centre->addLayout(controls);
    centre->addWidget(MemoCode, 1);

    // The time ruler, level with the voice lists, which scroll as one.
    Ruler = new TimeRuler(page);
    // The noise is the fourth of these lists and is registered with the three voices; all four
    // must exist by now.
    for (LineListView* voice : ListVoix)
        Ruler->addView(voice);

    auto* timed = row(0); // the ruler right against the first voice list
    timed->addWidget(Ruler);
    timed->addLayout(centre, 1);

    auto* body = row();
    body->addLayout(groups);
    body->addLayout(volumeColumn);
    // The radio columns have no stretch, so the width the window gains goes to the ruler and the
    // lists.
    body->addLayout(timed, 1);
    layout->addLayout(body, 1);
    page->setLayout(layout);
    return page;
}

// A pad's name that does not hold on its key goes on two lines, cut at the blank nearest its
// middle, in a font small enough for both to fit the key's height.
void TForm1::showDrumPads(bool on)
{
    // Repeated calls with the same state cost nothing. The flag must agree with what the keys
    // show, so the captions should be switched through this method only.
    if (on == drumPadsShown)
        return;
    drumPadsShown = on;
    for (int i = 0; i < 12; ++i) {
        QPushButton* key = NoteButtons[static_cast<std::size_t>(i)];
        // The normal font comes back first in both directions: it is the one wanted for note
        // names, and the one a pad's name is measured in below.
        key->setFont(NoteFont);
        if (!on) {
            key->setText(NoteCaptions[static_cast<std::size_t>(i)]);
            continue;
        }
        QString name = QString::fromUtf8(sonorak::kDrumPads[i].name);
        // Leaves 3 pixels a side for the key's border: 69 on a key 75 wide.
        const int room = key->width() - 6;
        if (key->fontMetrics().horizontalAdvance(name) > room) {
            const int middle = static_cast<int>(name.size()) / 2;
            // The search goes left and right from the middle, and either may find nothing and give
            // -1. In "ABC DEFG HI", 11 characters long, the middle is 5 and the blanks are at 3
            // and 8; 3 is nearer and becomes the cut. On a tie the left one wins.
            const int before = static_cast<int>(name.lastIndexOf(' ', middle));
            const int after = static_cast<int>(name.indexOf(' ', middle));
            const int cut = before < 0 ? after : after < 0 || middle - before <= after - middle ? before : after;
            // Without a blank `cut` is -1 and the name stays on one line, in the smaller font. The
            // blank is replaced, not kept, so the length does not change.
            if (cut > 0)
                name[cut] = '\n';
            QFont small = key->font();
            // Half the height inside the border, less one pixel: a key 25 high gives 23 / 2 - 1 =
            // 10. The floor of 6 applies to very low keys.
            small.setPixelSize(std::max(6, (key->height() - 2) / 2 - 1));
            key->setFont(small);
        }
        key->setText(name);
    }
}

// Slots 0 to 14 are "Button14" to "Button28" and the noise's slots 15 to 19 are "Button33" to
// "Button37". The numbers 29 to 32 between them belong to buttons made elsewhere in this class.
QString TForm1::addButtonName(int slot)
{
    return QString("Button%1").arg(slot < 15 ? 14 + slot : 33 + slot - 15);
}

// Fills the composer tab made by setupUi(), which must have run. The slot groups and the melody
// part are made as children of the tab and then handed to a ComposerPage, which places them.
void TForm1::buildMelodyComposer()
{
    if (composerBuilt())
        return;
    std::array<QWidget*, 4> groups{};
    for (int v = 0; v < 4; ++v) {
        const bool noise = v == 3;
        auto* group = noise ? named(new QGroupBox("Pattern Bruit", TabSheet2), "GroupBoxBruit")
                            : named(new QGroupBox(QString("Pattern Voix %1").arg(v + 1), TabSheet2),
                                    QString("GroupBoxVoix%1").arg(v + 1));
        auto* slotRow = row();
        slotRow->setContentsMargins(6, 2, 6, 4);
        for (int p = 0; p < 5; ++p) {
            // Five slots a voice, counted through: voice 2, pattern 3 is 1 * 5 + 2 = 7 and is
            // named "V2P3". The noise has slots 15 to 19, "BP1" to "BP5". ListSlots, SlotLengths
            // and AddButtons share this index.
            const int slot = v * 5 + p;
            const QString name = noise ? QString("BP%1").arg(p + 1) : QString("V%1P%2").arg(v + 1).arg(p + 1);
            auto* slotColumn = column(2);
            auto* title = row(4);
            title->addWidget(named(new QLabel(QString("Pattern %1 (%2)").arg(p + 1).arg(name), group), "Label" + name));
            // The length takes the room the title leaves: it never widens the slot's column.
            SlotLengths[slot] = named(new SlotLengthLabel(group), "Longueur" + name);
            SlotLengths[slot]->setToolTip(QStringLiteral("La longueur de la pattern, en temps (4 lignes par temps)"));
            SlotLengths[slot]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            SlotLengths[slot]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            title->addWidget(SlotLengths[slot], 1);
            slotColumn->addLayout(title);
            ListSlots[slot] = makeList(group, "List" + name, false, 0);
            // makeList() was given no height, since this one depends on the font it sets. The
            // minimum width it worked out stays as it is.
            ListSlots[slot]->setMinimumHeight(listHeightForLines(ListSlots[slot], 8));
            slotColumn->addWidget(ListSlots[slot], 1);
            AddButtons[slot] = makeButton(group, "Ajouter à la Melodie", addButtonName(slot));
            slotColumn->addWidget(AddButtons[slot]);
            slotRow->addLayout(slotColumn);
        }
        group->setLayout(slotRow);
        groups[v] = group;
    }
    AddButtons[14]->setEnabled(false); // V3P5 has no form in the melody table

    auto* melodyPart = named(new QWidget(TabSheet2), "MelodyPart");
    auto* melodyLayout = column(4);
    auto* title = row(16);
    title->addWidget(named(new QLabel("Melodie :", melodyPart), "LabelMelodie"));
    LabelFin = named(new QLabel(melodyPart), "LabelFin");
    LabelFin->setToolTip(QStringLiteral("Un clic droit sur une ligne de la mélodie choisit où elle reprend"));
    title->addWidget(LabelFin, 1);
    melodyLayout->addLayout(title);
    MenuMelodie = named(new QMenu(melodyPart), "MenuMelodie");
    BoucleIci1 = named(MenuMelodie->addAction(QStringLiteral("Boucler ici")), "BoucleIci1");
    BoucleIci1->setStatusTip(QStringLiteral("Après sa dernière ligne, la mélodie reprend à cette ligne : celles "
                                            "d'avant, l'introduction, ne se jouent qu'une fois"));
    UneFois1 = named(MenuMelodie->addAction(QStringLiteral("Jouer une fois")), "UneFois1");
    UneFois1->setStatusTip(QStringLiteral("La mélodie s'arrête après sa dernière ligne"));
    Debut1 = named(MenuMelodie->addAction(QStringLiteral("Reprendre au début")), "Debut1");
    Debut1->setStatusTip(QStringLiteral("Après sa dernière ligne, la mélodie reprend à la première"));
    auto* melody = row();
    for (int v = 0; v < 4; ++v) {
        const QString number = QString::number(v + 1);
        auto* melodyColumn = column(2);
        melodyColumn->addWidget(v == 3 ? named(new QLabel("Bruit :", melodyPart), "LabelMelodieBruit")
                                       : named(new QLabel(QString("Voix %1 :").arg(v + 1), melodyPart),
                                               "LabelMelodieV" + number));
        ListMelodie[v] = makeList(melodyPart, v == 3 ? QString("ListMelodieBruit") : "ListMelodieV" + number, false, 60);
        melodyColumn->addWidget(ListMelodie[v], 1);
        melody->addLayout(melodyColumn, 1);
    }
    Button29 = makeButton(melodyPart, "Inserer Ligne blanche", "Button29");
    Button30 = makeButton(melodyPart, "Supprimer", "Button30");
    ButtonPlayMelodie = makeButton(melodyPart, "Jouer la Melodie", "ButtonPlayMelodie");
    auto* commands = column();
    commands->addSpacing(18);
    commands->addWidget(Button29);
    commands->addWidget(Button30);
    commands->addSpacing(10);
    commands->addWidget(ButtonPlayMelodie);
    commands->addStretch(1);
    melody->addSpacing(20);
    // The commands weigh as much as one melody list, so the spare width is split into five equal
    // shares.
    melody->addLayout(commands, 1);
    melodyLayout->addLayout(melody, 1);
    melodyPart->setLayout(melodyLayout);

    auto* page = new ComposerPage(groups, melodyPart, TabSheet2);
    TabSheet2->layout()->addWidget(page);
    // A child added to a visible parent stays hidden until it is shown. If the tab is not on
    // screen yet, the page appears with it and needs no call.
    if (TabSheet2->isVisible())
        page->show(); // now, not after a first paint of the empty page
}

// Placed by hand, without a layout: the lists start at 8, 138 and 268, the last ends at 389, and
// the button follows at 400. The caller hides the page, so these positions matter only if it is
// ever shown.
QWidget* TForm1::buildVgmPage(QWidget* parent)
{
    auto* page = named(new QWidget(parent), "TabSheetVGM");
    for (int v = 0; v < 3; ++v) {
        ListVGMVOIX[v] = makeList(page, QString("ListVGMVOIX%1").arg(v + 1), false, 60);
        ListVGMVOIX[v]->setGeometry(8 + v * 130, 8, 121, 400);
    }
    ButtonTransfetMelodie = makeButton(page, "Transfert Melodie", "ButtonTransfetMelodie");
    ButtonTransfetMelodie->setGeometry(400, 8, 140, 25);
    return page;
}

// Needs the tab and the layout from setupUi(). The view's pointer doubles as the mark that the tab
// has been built.
void TForm1::buildPianoRoll(const sonorak::Document& doc)
{
    if (PianoRoll)
        return;
    auto* layout = static_cast<QVBoxLayout*>(TabSheetRoll->layout());
    auto* choice = row(12);
    // Radio buttons with the same parent exclude each other by default, so checking one unchecks
    // the other without a button group.
    RollPattern = named(new QRadioButton("Voix de la pattern", TabSheetRoll), "RollPattern");
    RollMelodie = named(new QRadioButton("Mélodie arrangée (lecture seule)", TabSheetRoll), "RollMelodie");
    RollPattern->setChecked(true);
    choice->addWidget(RollPattern);
    choice->addWidget(RollMelodie);
    choice->addSpacing(24);
    // Which colour is which voice.
    QString legend;
    // Adds a coloured square and its text to the legend as HTML, which the label recognises as
    // rich text. The colours are asked from the view, so the legend follows a change made there.
    const auto swatch = [&legend](const QColor& colour, const QString& text) {
        legend += QStringLiteral("<span style=\"color:%1\">&#9632;</span>&nbsp;%2&nbsp;&nbsp; ").arg(colour.name(), text);
    };
    for (int v = 0; v < 3; ++v)
        swatch(PianoRollView::voiceColour(v), QString("Voix %1").arg(v + 1));
    swatch(PianoRollView::voiceColour(3), "Bruit");
    swatch(PianoRollView::unplayableColour(), "injouable");
    // Each entry ends with a blank that allows a line break; trimmed() drops the last one.
    auto* legendLabel = named(new QLabel(legend.trimmed(), TabSheetRoll), "RollLegende");
    legendLabel->setToolTip("En rouge, les notes trop graves pour la puce (période au-delà de 1023)");
    choice->addWidget(legendLabel);
    choice->addStretch(1);
    layout->addLayout(choice);
    PianoRoll = new PianoRollView(doc, TabSheetRoll);
    layout->addWidget(PianoRoll, 1);
}

// The list of effects stands on the left at its own width; the fields and the command rows on the
// right take what the window gains.
QWidget* TForm1::buildEffectsTab(QWidget* parent)
{
    TabSheetEffets = named(new QWidget(parent), "TabSheetEffets");
    auto* page = TabSheetEffets;
    auto* layout = row(12);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    auto* left = column();
    left->addWidget(new QLabel("Effets de la banque", page));
    ListEffets = named(new QListWidget(page), "ListEffets");
    ListEffets->setFont(listFont());
    ListEffets->setMinimumWidth(180);
    left->addWidget(ListEffets, 1);
    layout->addLayout(left);

    auto* right = column(6);
    auto* fields = new QGridLayout;
    fields->setContentsMargins(0, 0, 0, 0);
    EditNomEffet = named(new QLineEdit(page), "EditNomEffet");
    EditNomEffet->setMaxLength(40);
    EditNomEffet->setToolTip("Un nom d'identifiant C : une lettre, puis des lettres, des chiffres ou « _ »");
    ComboCanalEffet = named(new QComboBox(page), "ComboCanalEffet");
    // The positions are those of the voice lists: 0 to 2 for the voices, 3 for the noise.
    ComboCanalEffet->addItems({"Voix 1", "Voix 2", "Voix 3", "Bruit"});
    fields->addWidget(new QLabel("Nom", page), 0, 0);
    fields->addWidget(EditNomEffet, 0, 1);
    fields->addWidget(new QLabel("Canal", page), 1, 0);
    fields->addWidget(ComboCanalEffet, 1, 1);
    right->addLayout(fields);
    // One call makes one row of buttons. Each entry gives the address of the member to fill, then
    // the text shown and the object name, so a button is stored and placed by the same line.
    const auto buttons = [&](std::initializer_list<std::pair<QPushButton**, std::pair<const char*, const char*>>> list) {
        auto* line = row(8);
        for (const auto& [button, texts] : list) {
            *button = makeButton(page, QString::fromUtf8(texts.first), texts.second);
            line->addWidget(*button);
        }
        line->addStretch(1);
        right->addLayout(line);
    };
    auto* help = new QLabel("Un effet s'écrit dans une liste de voix, avec ses touches, ses durées, ses volumes, ses "
                            "instruments et ses pads, puis se prend ici : il joue sur le canal de cette voix.",
                            page);
    help->setWordWrap(true);
    right->addWidget(help);
    buttons({{&BoutonNouvelEffet, {"Nouvel effet depuis la voix active", "BoutonNouvelEffet"}},
             {&BoutonReprendreVoix, {"Reprendre la voix active", "BoutonReprendreVoix"}}});
    buttons({{&BoutonEditerEffet, {"Éditer dans sa voix", "BoutonEditerEffet"}},
             {&BoutonSupprimerEffet, {"Supprimer l'effet", "BoutonSupprimerEffet"}}});
    right->addSpacing(8);
    buttons({{&BoutonEcouterEffet, {"Écouter l'effet", "BoutonEcouterEffet"}},
             {&BoutonJouerAvecEffets, {"Jouer la mélodie comme la console", "BoutonJouerAvecEffets"}},
             {&BoutonDeclencherEffet, {"Déclencher l'effet", "BoutonDeclencherEffet"}}});
    BoutonDeclencherEffet->setToolTip("Pendant la mélodie : l'effet part à la trame suivante et prend son canal, "
                                      "comme sur la console");
    right->addSpacing(8);
    LabelChansonsBanque = named(new QLabel(page), "LabelChansonsBanque");
    LabelChansonsBanque->setWordWrap(true);
    right->addWidget(LabelChansonsBanque);
    buttons({{&BoutonAjouterChanson, {"Ajouter la chanson ouverte", "BoutonAjouterChanson"}}});
    buttons({{&BoutonOuvrirBanque, {"Ouvrir une banque…", "BoutonOuvrirBanque"}},
             {&BoutonEnregistrerBanque, {"Enregistrer la banque…", "BoutonEnregistrerBanque"}},
             {&BoutonExporterBanque, {"Exporter le module…", "BoutonExporterBanque"}}});
    // Takes the height left over, keeping the rows together at the top.
    right->addStretch(1);
    layout->addLayout(right, 1);
    page->setLayout(layout);
    return page;
}

QWidget* TForm1::buildCodeTab(QWidget* parent)
{
    auto* page = named(new QWidget(parent), "TabSheet4");
    auto* layout = column();
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    Button31 = makeButton(page, "Generer le code", "Button31");
    Button31->setFixedWidth(130);
    btSaveCode = makeButton(page, "Sauvegarder le Code", "btSaveCode");
    btSaveCode->setFixedWidth(150);
    auto* buttons = row(8);
    buttons->addWidget(Button31);
    buttons->addWidget(btSaveCode);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // A plain text edit with no read-only flag set, so the text in it can be changed by hand. It
    // takes all the height under the two buttons.
    MemoCode2 = named(new QPlainTextEdit(page), "MemoCode2");
    MemoCode2->setFont(listFont());
    layout->addWidget(MemoCode2, 1);
    page->setLayout(layout);
    return page;
}

} // namespace Ui
