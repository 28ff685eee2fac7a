// The real window, offscreen, driven with mouse and key events at the places a user clicks.
#include "files/song_file.h"
#include "test_support.h"
#include "audio/audio_export.h"
#include "ui/code_view.h"
#include "ui/plain_text_fill.h"
#include "codegen/module.h"
#include "ui/deferred_icons.h"
#include "ui/line_list_model.h"
#include "ui/line_list_view.h"
#include "ui/player_process.h"
#include "ui/playback_controller.h"
#include "ui/loop_mark.h"
#include "ui/playhead_mark.h"
#include "ui/slot_length_label.h"
#include "ui/voice_meter.h"
#include "model/noise_line.h"
#include "ui/stand_in_services.h"
#include "ui/status_bar.h"
#include "ui/editor_main.h"
#include "ui/form_services.h"
#include "ui/glyphs.h"
#include "ui/tform1.h"
#include "files/bank_file.h"
#include "render/console_render.h"
#include "playback/renderings.h"
#include "ui/time_ruler.h"
#include "ui/piano_keys.h"
#include "ui/piano_roll_view.h"
#include "editor/piano_roll.h"
#include "editor/unplayable_notes.h"
#include "ui/preferences.h"
#include "ui/recent_files.h"
#include "vgm/vgm_writer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QToolTip>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QGroupBox>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

#include <functional>

#include <csignal>
#include <sys/stat.h>

using namespace sonorak;
using Texts = std::vector<std::string>;

QT_BEGIN_NAMESPACE
// Failures print texts as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

const QColor kYellow(255, 255, 0);
const QColor kWhite(255, 255, 255);

class Window : public ::testing::Test {
public:
    void SetUp() override
    {
        QSettings().clear();
        Open();
    }

    // A fresh window whose player is `player` (none by default); the engine's output stays as
    // the test set it in `record`.
    void Open(const PlayerCommand& player = {})
    {
        form.reset();
        const bool audio = record.audio;
        const std::string audioProblem = record.audioProblem;
        record = StandInRecord();
        record.player = player;
        record.work = os::WorkFolder(dir.path()); // tmp.vgm goes there, never where the test runs
        record.audio = audio;
        record.audioProblem = audioProblem;
        record.saveChoice = FormServices::SaveChoice::Discard; // tests that ask say so
        form = std::make_unique<TForm1>(std::make_unique<StandInServices>(record));
        form->show();
        QApplication::processEvents();
    }

    Document& doc() { return form->document(); }

    template <typename T = QWidget>
    T* W(const QString& name)
    {
        T* widget = form->findChild<T*>(name);
        if (!widget)
            ADD_FAILURE() << "no control " << name.toStdString();
        return widget;
    }
    LineListView* List(const QString& name) { return W<LineListView>(name); }
    LineListView* Voice(int v) { return List(QString("ListVoix%1").arg(v + 1)); }
    QRadioButton* Radio(const QString& group, int item) { return W<QRadioButton>(QString("%1_%2").arg(group).arg(item)); }
    int Checked(const QString& group)
    {
        for (int i = 0; i < 16; ++i)
            if (QRadioButton* radio = form->findChild<QRadioButton*>(QString("%1_%2").arg(group).arg(i));
                radio && radio->isChecked())
                return i;
        return -1;
    }

    QPoint RowCentre(LineListView* view, int row)
    {
        return view->visualRect(view->model()->index(row, 0)).center();
    }
    void Click(LineListView* view, int row, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(view->viewport(), button, {}, RowCentre(view, row));
        QApplication::processEvents();
    }
    void ClickBox(LineListView* view, int row)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->checkBoxRect(row).center());
        QApplication::processEvents();
    }
    void Press(const QString& button) { Press(W<QAbstractButton>(button)); }
    void Press(QAbstractButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        QApplication::processEvents();
    }
    void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(widget, static_cast<Qt::Key>(key), modifiers);
        QApplication::processEvents();
    }
    void ShowTab(int index)
    {
        auto* bar = W<QTabWidget>("PageControl1")->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        QApplication::processEvents();
    }
    // Drops `url` on voice 2, as a file manager does; false when the window does not take it.
    bool Drop(const QUrl& url)
    {
        QMimeData data;
        data.setUrls({url});
        const QPoint at = Voice(1)->mapTo(form.get(), QPoint(10, 10));
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &dropped);
        QApplication::processEvents();
        return true;
    }
    void Choose(const QString& action)
    {
        auto* a = form->findChild<QAction*>(action);
        ASSERT_NE(a, nullptr) << action.toStdString();
        a->trigger();
        QApplication::processEvents();
    }
    // "Jouer à partir d'ici" (Shift+F5) from line `line` of voice 1, clicked first.
    void PlayFromLine(int line)
    {
        Click(Voice(0), line);
        Key(form.get(), Qt::Key_F5, Qt::ShiftModifier);
    }
    // Loads a song through "Ouvrir..".
    void LoadSong(const std::string& bytes)
    {
        const std::string path = dir.path() + "/song.mus";
        test::WriteFile(path, bytes);
        record.nextFile = QString::fromStdString(path);
        Choose("Ouvrir1");
    }
    // The rows a view paints as selected.
    std::vector<int> PaintedSelection(LineListView* view)
    {
        std::vector<int> rows;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            if (view->model()->index(r, 0).data(LineListModel::SelectedRole).toBool())
                rows.push_back(r);
        return rows;
    }
    std::vector<bool> Marks(int voice)
    {
        std::vector<bool> marks;
        for (int r = 0; r < doc().voices[static_cast<std::size_t>(voice)].count(); ++r)
            marks.push_back(doc().voices[static_cast<std::size_t>(voice)].mark(r));
        return marks;
    }
    QColor Base(QWidget* view) { return view->palette().color(QPalette::Base); }
    PlayerProcess* Player() { return form->findChild<PlayerProcess*>("Player"); }
    QString Status() { return form->statusBar()->currentMessage(); }
    // The engine's sound, pulled as its output would, the last frame alone so that the position
    // read afterwards is that frame's.
    void PullSound(std::size_t frames)
    {
        ASSERT_NE(record.engine, nullptr);
        std::vector<std::int16_t> block(2 * 1024);
        while (frames > 1) {
            const std::size_t n = std::min<std::size_t>(1024, frames - 1);
            record.engine->pull(block.data(), n);
            frames -= n;
        }
        record.engine->pull(block.data(), 1);
    }
    PlaybackController* Playback() { return form->findChild<PlaybackController*>("Lecture"); }
    // The refresh timer's tick, run at once: the playhead, levels and position drawn for where
    // the engine is, without waiting for the timer.
    void RefreshPlayback()
    {
        QSignalSpy shown(Playback(), &PlaybackController::shown);
        Playback()->tick();
        ASSERT_EQ(shown.count(), 1);
    }
    int Playhead(const QString& list) { return W<PlayheadMark>(list + "Lecture")->row(); }
    QString Position() { return W<QLabel>("PositionLecture")->text(); }
    QAction* Action(const QString& name) { return form->findChild<QAction*>(name); }
    // A key by its place on the keyboard (X keycode), as the window reads the piano keys.
    void PianoKey(quint32 scanCode)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, scanCode, 0, 0);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, scanCode, 0, 0);
        QApplication::sendEvent(target, &release);
        QApplication::processEvents();
    }

    test::TempDir dir;
    StandInRecord record;
    std::unique_ptr<TForm1> form;
};

std::vector<QString> ActionTexts(QMenu* menu)
{
    std::vector<QString> texts;
    for (QAction* action : menu->actions())
        texts.push_back(action->isSeparator() ? "|" : action->text());
    return texts;
}

} // namespace

TEST_F(Window, StartingState)
{
    EXPECT_TRUE(form->windowTitle().startsWith("Sonorak"));
    EXPECT_EQ(Checked("Octave"), 4);
    EXPECT_EQ(Checked("Note"), 1);
    EXPECT_EQ(Checked("Volume"), 0);
    EXPECT_EQ(Checked("Voix"), 0);
    EXPECT_FALSE(W("Voix")->isEnabled());
    EXPECT_EQ(W<QSpinBox>("SpinBPM")->value(), 120);
    EXPECT_FALSE(W<QCheckBox>("CheckBoxFreq")->isChecked());
    EXPECT_EQ(Radio("Volume", 8)->text(), "8  (Moyen)");
    EXPECT_EQ(Radio("Volume", 15)->text(), "15 ( Nul )");
    auto* tabs = W<QTabWidget>("PageControl1");
    EXPECT_EQ(tabs->currentIndex(), 0);
    std::vector<QString> tabTexts;
    for (int i = 0; i < tabs->count(); ++i)
        tabTexts.push_back(tabs->tabText(i));
    EXPECT_EQ(tabTexts, (std::vector<QString>{"Editeur de pattern", "Composeur de Melodie", "Code Melodie", "Rouleau de piano",
                                              "Effets sonores"}));
    EXPECT_FALSE(W("TabSheetVGM")->isVisible());
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(Voice(v)->model()->rowCount(), 1);
        EXPECT_TRUE(PaintedSelection(Voice(v)).empty());
    }
    // The melody composer is built when its page is first shown, not at start-up.
    EXPECT_EQ(form->findChild<LineListView*>("ListV1P1"), nullptr);
    ShowTab(1);
    EXPECT_TRUE(List("ListV1P1")->isVisible());
    EXPECT_FALSE(W("Button28")->isEnabled()); // V3P5 has no form in the melody table
    ShowTab(0);

    EXPECT_EQ(ActionTexts(W<QMenu>("PopupMenu1")),
              (std::vector<QString>{"Copier vers Press Papier", "Coller le contenu du presse papier", "|",
                                    "Decocher tout", "|", "Copie vers la Pattern 1", "Copie vers la Pattern 2",
                                    "Copie vers la Pattern 3", "Copie vers la Pattern 4", "Copie vers la Pattern 5",
                                    "|", "Sauvegarder la voix", "Charger la voix"}));
    auto* fichier = W<QMenu>("Fichier1");
    // The menu's own items first, then the additions.
    EXPECT_EQ(ActionTexts(fichier),
              (std::vector<QString>{"Ouvrir..", "Sauvegarder...", "|", "Tout Effacer", "|", "Enregistrer", "|",
                                    "Importer un fichier MIDI...", "Importer un fichier VGM...",
                                    QStringLiteral("Exporter l'audio..."), "Exporter pour CVBasic...", "|",
                                    QStringLiteral("Fichiers récents"), "|", "Quitter"}));
    EXPECT_EQ(fichier->title(), "Fichier");
    EXPECT_EQ(W<QAction>("APropos1")->text(), "A Propos");
    Choose("APropos1");
    EXPECT_EQ(record.about, 1);

    // No list active: a note key asks for a line.
    Press("Button1");
    EXPECT_EQ(record.messages, std::vector<QString>{"Vous devez selectionner un ligne dans la liste"});
}

// Every row of the window's wiring, the composer's included, finds the control it names: a
// name the layout does not have would leave its button or menu item without a command.
TEST_F(Window, EveryCommandFindsItsControl)
{
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        warnings << text;
    });
    Open();
    ShowTab(1);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(List("ListV1P1")->isVisible());
    EXPECT_EQ(warnings.filter("TForm1:"), QStringList());
}

TEST_F(Window, ClickingAVoiceLine)
{
    Texts v1(30, "*"), v2(20, "*"), v3(8, "*");
    v2[10] = "O6:CR:FA #-9";
    v3[5] = "O1:NO:DO  -2";
    std::string song = "VOIX1:\r\n";
    for (const Texts* voice : {&v1, &v2, &v3}) {
        if (voice != &v1)
            song += "VOIX" + std::to_string(voice == &v2 ? 2 : 3) + ":\r\n";
        for (const std::string& line : *voice)
            song += line + "\r\n";
    }
    LoadSong(song);
    Click(Voice(2), 3, Qt::RightButton);
    Click(Voice(1), 10);
    EXPECT_EQ(Base(Voice(1)), kYellow);
    EXPECT_EQ(Base(Voice(0)), kWhite);
    EXPECT_EQ(Base(Voice(2)), kWhite);
    EXPECT_EQ(Checked("Voix"), 1);
    EXPECT_EQ(doc().voices[0].selected(), 10);
    EXPECT_EQ(PaintedSelection(Voice(0)), std::vector<int>{10});
    EXPECT_EQ(doc().voices[2].selected(), 3); // 8 lines: keeps its own
    EXPECT_EQ(Checked("Octave"), 6);
    EXPECT_EQ(Checked("Volume"), 9);
    EXPECT_EQ(doc().voices[1].at(10), "O6:CR:FA #-9");

    // A right press selects the line under the pointer, and only that.
    Click(Voice(2), 5, Qt::RightButton);
    EXPECT_EQ(Base(Voice(2)), kYellow);
    EXPECT_EQ(Checked("Voix"), 2);
    EXPECT_EQ(doc().voices[2].selected(), 5);
    EXPECT_EQ(PaintedSelection(Voice(2)), std::vector<int>{5});
    EXPECT_EQ(doc().voices[0].selected(), 10);
    EXPECT_EQ(Checked("Octave"), 6);

    // A press on the line that is already selected shows it all the same.
    Click(Voice(2), 5);
    EXPECT_EQ(Checked("Octave"), 1);
    EXPECT_EQ(Checked("Volume"), 2);

    // Hovering shows the line count.
    QTest::mouseMove(Voice(0)->viewport(), RowCentre(Voice(0), 2));
    QApplication::processEvents();
    EXPECT_EQ(Voice(0)->toolTip(), "30");
}

// The window runs only the commands the user gave: each case ends as the document's own rules
// say, with no command set off by a view's selection, focus or reset.
TEST_F(Window, OnlyTheUsersGesturesRunCommands)
{
    struct Case {
        const char* name;
        std::function<void(Window&)> act;
        std::function<void(Window&)> check;
    };
    // Voice 1 holds DO and RE as "Noir" notes, the closing "-" selected.
    const auto twoNotes = [](Window& w) {
        w.Click(w.Voice(0), 0);
        w.Press("Button1");
        w.Press(w.Radio("Octave", 6));
        w.Press(w.Radio("Volume", 3));
        w.Press("Button3");
    };
    const Texts twoNotesLines{"O4:NO:DO  -0", "*", "*", "*", "O6:NO:RE  -3", "*", "*", "*", "-"};
    const std::vector<Case> cases = {
        {"a press in the box of a line that is not selected marks its whole note",
         [&](Window& w) {
             twoNotes(w);
             w.Click(w.Voice(1), 0); // another list active before
             w.ClickBox(w.Voice(0), 4);
             w.Choose("Copier1");
         },
         [&](Window& w) {
             EXPECT_EQ(w.doc().voices[0].lines(), twoNotesLines);
             EXPECT_EQ(w.doc().voices[0].selected(), 4);
             EXPECT_EQ(w.Base(w.Voice(0)), kYellow);
             EXPECT_EQ(w.Checked("Voix"), 0);
             EXPECT_EQ(w.Marks(0), (std::vector<bool>{false, false, false, false, true, true, true, true, false}));
             EXPECT_EQ(w.doc().clipboard.lines(), (Texts{"O6:NO:RE  -3", "*", "*", "*"}));
         }},
        {"the space bar marks the note of the selected line",
         [&](Window& w) {
             twoNotes(w);
             w.Click(w.Voice(0), 0);
             w.Key(w.Voice(0), Qt::Key_Space);
         },
         [&](Window& w) {
             EXPECT_EQ(w.Marks(0), (std::vector<bool>{true, true, true, true, false, false, false, false, false}));
         }},
        {"Supprimer selects the same index, shows its note in the groups and changes no line",
         [&](Window& w) {
             twoNotes(w);
             w.ClickBox(w.Voice(0), 4); // RE marked
             w.Click(w.Voice(0), 0);    // shows octave 4, volume 0
             w.Press(w.Radio("Volume", 9));
             w.Press(w.Radio("Octave", 2)); // DO rewritten "O2:NO:DO  -9"
             w.Press("ButtonSup1");
         },
         [&](Window& w) {
             EXPECT_EQ(w.doc().voices[0].lines(), (Texts{"O6:NO:RE  -3", "*", "*", "*", "-"}));
             EXPECT_EQ(w.doc().voices[0].selected(), 0);
             // The groups show RE, now selected and as it was: the next click rewrites RE.
             EXPECT_EQ(w.Checked("Octave"), 6);
             EXPECT_EQ(w.Checked("Volume"), 3);
             EXPECT_EQ(w.Marks(0), (std::vector<bool>{true, true, true, true, false}));
             EXPECT_EQ(w.doc().voices[1].selected(), 0); // aligned by the click, not moved since
         }},
        {"loading a song with a focused list selects nothing and keeps every line as read",
         [&](Window& w) {
             w.Click(w.Voice(0), 0);
             w.LoadSong("VOIX1:\r\nO2:NO:DO  -a\r\n*\r\n*\r\n*\r\n-\r\nVOIX2:\r\nO4:DC:LA  -20\r\n-\r\n");
             w.Press("Button1");
         },
         [&](Window& w) {
             EXPECT_EQ(w.doc().voices[0].lines(), (Texts{"O2:NO:DO  -a", "*", "*", "*", "-"}));
             EXPECT_EQ(w.doc().voices[1].lines(), (Texts{"O4:DC:LA  -20", "-"}));
             for (int v = 0; v < 3; ++v) {
                 EXPECT_EQ(w.doc().voices[static_cast<std::size_t>(v)].selected(), -1);
                 EXPECT_TRUE(w.PaintedSelection(w.Voice(v)).empty());
             }
             EXPECT_EQ(w.Checked("Octave"), 4);
             EXPECT_EQ(w.record.messages, std::vector<QString>{"Vous devez selectionner un ligne dans la liste"});
         }},
        {"Tout Effacer, a voice load and a tab switch leave no line selected",
         [&](Window& w) {
             twoNotes(w);
             w.Click(w.Voice(0), 0, Qt::RightButton);
             w.record.nextFile = QString::fromStdString(w.dir.path() + "/v.voi");
             w.Choose("Sauvegarderlavoix1");
             w.Choose("Nouveau1");
             w.Click(w.Voice(1), 0);
             w.Choose("Chargerlavoix1");
             w.ShowTab(1);
             w.ShowTab(0);
             w.Press("Button1");
         },
         [&](Window& w) {
             EXPECT_EQ(w.doc().voices[1].lines(), twoNotesLines);
             // The loaded voice has none; the others keep the row the click aligned them on.
             EXPECT_EQ(w.doc().voices[0].selected(), 0);
             EXPECT_EQ(w.doc().voices[1].selected(), -1);
             EXPECT_EQ(w.doc().voices[2].selected(), 0);
             EXPECT_EQ(w.record.messages, std::vector<QString>{"Vous devez selectionner un ligne dans la liste"});
         }},
        {"the focus moved into a list with Tab selects nothing",
         [&](Window& w) {
             w.Click(w.Voice(2), 0); // every list has a selection now
             w.Choose("Nouveau1");
             w.W("ButtonSup2")->setFocus();
             w.Key(QApplication::focusWidget(), Qt::Key_Tab);
         },
         [&](Window& w) {
             EXPECT_EQ(QApplication::focusWidget(), w.Voice(2));
             for (int v = 0; v < 3; ++v)
                 EXPECT_EQ(w.doc().voices[static_cast<std::size_t>(v)].selected(), -1);
             EXPECT_EQ(w.Base(w.Voice(2)), kYellow);
         }},
        {"a key moves the selection of the focused list and aligns the others",
         [&](Window& w) {
             twoNotes(w);
             w.Key(w.Voice(0), Qt::Key_Home);
         },
         [&](Window& w) {
             EXPECT_EQ(w.doc().voices[0].selected(), 0);
             EXPECT_EQ(w.Checked("Octave"), 4);
             EXPECT_EQ(w.Checked("Volume"), 0);
             EXPECT_EQ(w.doc().voices[0].at(4), "O6:NO:RE  -3");
         }},
        {"melody Supprimer leaves no row selected, so a second click does nothing",
         [&](Window& w) {
             w.ShowTab(1);
             for (int i = 0; i < 3; ++i)
                 w.Press("Button14");
             w.Click(w.List("ListMelodieV1"), 1);
             w.Press("Button30");
             w.Press("Button30");
         },
         [&](Window& w) {
             EXPECT_EQ(w.doc().melody[0].lines(), (Texts{"V1P1", "V1P1"}));
             EXPECT_EQ(w.doc().melody[0].selected(), -1);
             EXPECT_TRUE(w.PaintedSelection(w.List("ListMelodieV1")).empty());
         }},
        {"slot lists show no selection until clicked",
         [&](Window& w) {
             w.Click(w.Voice(0), 0, Qt::RightButton);
             w.Choose("AffecterlaPattern11");
             w.ShowTab(1);
             w.List("ListV1P1")->setFocus();
             w.ShowTab(0);
             w.ShowTab(1);
         },
         [&](Window& w) {
             for (const char* slot : {"ListV1P1", "ListV1P2", "ListV2P1"}) {
                 EXPECT_TRUE(w.PaintedSelection(w.List(slot)).empty()) << slot;
                 EXPECT_FALSE(w.List(slot)->currentIndex().isValid()) << slot;
             }
             EXPECT_EQ(w.doc().patterns[0].selected(), -1);
         }},
        {"no key or wheel reaches the hidden page",
         [&](Window& w) {
             w.ShowTab(1);
             w.Press("Button14");
             auto* tabs = w.W<QTabWidget>("PageControl1");
             for (int i = 0; i < 4; ++i)
                 w.Key(tabs, Qt::Key_Tab, Qt::ControlModifier);
             for (int i = 0; i < 4; ++i) {
                 QWheelEvent wheel(QPointF(20, 10), tabs->tabBar()->mapToGlobal(QPointF(20, 10)), QPoint(),
                                   QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                 QApplication::sendEvent(tabs->tabBar(), &wheel);
             }
         },
         [&](Window& w) {
             EXPECT_FALSE(w.W("TabSheetVGM")->isVisible());
             EXPECT_FALSE(w.W("ButtonTransfetMelodie")->isVisible());
             EXPECT_EQ(w.doc().melody[1].count(), 0);
         }},
    };
    const std::vector<std::pair<const char*, int>> tempoCases = {{"", Qt::Key_Backspace}, {"-", Qt::Key_Minus}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        c.act(*this);
        c.check(*this);
        EXPECT_TRUE(record.errors.empty());
    }

    // A tempo box that holds no integer counts as 0.
    for (const auto& [text, key] : tempoCases) {
        for (const char* button : {"ButtonGenerateCode", "ButtonPlayPAttern"}) {
            SCOPED_TRACE(std::string("tempo '") + text + "', " + button);
            Open();
            LoadSong("VOIX1:\r\nO4:NO:DO  -0\r\n*\r\n*\r\n*\r\n-\r\n");
            auto* spin = W<QSpinBox>("SpinBPM");
            spin->setFocus();
            Key(spin, Qt::Key_A, Qt::ControlModifier);
            Key(spin, key);
            Press(button);
            EXPECT_EQ(record.errors, std::vector<QString>{"Division flottante par zéro"});
            EXPECT_TRUE(Player()->lastArguments().isEmpty());
        }
    }
}

TEST_F(Window, EnteringRestylingAndDeletingNotes)
{
    Click(Voice(0), 0);
    Press(Radio("Note", 0));  // Blanche
    Press("Button10");        // LA
    Press(Radio("Note", 3));  // Double Croche
    Press("Button32");        // Separation Note
    Press("Button2");         // DO #
    Texts expected{"O4:BL:LA  -0"};
    expected.insert(expected.end(), 7, "*");
    for (const char* l : {"O0:__:#=  -F", "O4:DC:DO #-0", "-"})
        expected.emplace_back(l);
    EXPECT_EQ(doc().voices[0].lines(), expected);
    EXPECT_EQ(Voice(0)->model()->rowCount(), 11);
    EXPECT_EQ(PaintedSelection(Voice(0)), std::vector<int>{10});

    // Clicking the note line shows it; clicking an octave rewrites it once.
    Click(Voice(0), 0);
    Press(Radio("Octave", 2));
    EXPECT_EQ(doc().voices[0].at(0), "O2:BL:LA  -0");
    Press(Radio("Volume", 12));
    EXPECT_EQ(doc().voices[0].at(0), "O2:BL:LA  -C");
    EXPECT_EQ(Voice(0)->model()->index(0, 0).data().toString(), "O2:BL:LA  -C");

    // Marking the note line marks its eight lines.
    ClickBox(Voice(0), 0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(doc().voices[0].mark(i), i < 8) << i;

    // Copy to the clipboard; pasting on a continuation line is refused.
    Choose("Copier1");
    EXPECT_EQ(List("ListClipboard")->model()->rowCount(), 8);
    Click(Voice(0), 1);
    Choose("Coller1");
    EXPECT_EQ(record.messages.back(), "Vous devez selectionner la note de depart");

    // Deleting from the note line.
    Click(Voice(0), 0);
    Press("ButtonSup1");
    EXPECT_EQ(doc().voices[0].lines(), (Texts{"O0:__:#=  -F", "O4:DC:DO #-0", "-"}));
    EXPECT_EQ(PaintedSelection(Voice(0)), std::vector<int>{0});
    EXPECT_TRUE(record.errors.empty());
}

TEST_F(Window, TheSelectedLineStaysInSight)
{
    auto* view = Voice(0);
    Click(view, 0);
    Press(Radio("Note", 0)); // Blanche: eight lines a note
    for (int i = 0; i < 12; ++i)
        Press("Button1");
    const auto selectedInSight = [&] {
        const QRect row = view->visualRect(view->model()->index(doc().voices[0].selected(), 0));
        return view->viewport()->rect().contains(row);
    };
    EXPECT_EQ(doc().voices[0].selected(), 96);
    EXPECT_TRUE(selectedInSight());
    Key(view, Qt::Key_Home);
    EXPECT_TRUE(selectedInSight());
    Key(view, Qt::Key_End);
    Key(view, Qt::Key_Up);
    Key(view, Qt::Key_Up); // a continuation line of the last note
    Key(view, Qt::Key_PageUp);
    EXPECT_TRUE(selectedInSight());
}

TEST_F(Window, FitsALaptopScreenAndGrows)
{
    // Every control reachable in a client area of 600 pixels: a 1366 x 768 screen with a taskbar.
    const int menu = form->menuBar()->height();
    const QSize smallest = form->layout()->totalMinimumSize();
    EXPECT_LE(smallest.height(), 600 + menu);
    // Four voice lists side by side (the noise's with its check boxes), each as wide as a note line
    // with its instrument, and the controls beside them.
    EXPECT_LE(smallest.width(), 920);
    for (const QSize& size : {QSize(737, 600 + menu), QSize(737, 752 + menu), QSize(1300, 700)}) {
        SCOPED_TRACE(std::to_string(size.height()));
        form->resize(size);
        for (int tab = 0; tab < 3; ++tab) {
            ShowTab(tab);
            // The composer's slot groups are reached by scrolling their area: each lies in the
            // area's page, and a whole group fits in the area's sight.
            const auto* area = form->findChild<QScrollArea*>("ScrollPatterns");
            for (QWidget* w : form->centralWidget()->findChildren<QWidget*>()) {
                if (!w->isVisible() || w->objectName().isEmpty() || w->parentWidget() == nullptr)
                    continue;
                const bool scrolled = area != nullptr && area->widget()->isAncestorOf(w);
                QWidget* frame = scrolled ? area->widget() : form->centralWidget();
                const QRect place(w->mapTo(frame, QPoint(0, 0)), w->size());
                EXPECT_TRUE(frame->rect().contains(place)) << w->objectName().toStdString();
                if (scrolled && qobject_cast<QGroupBox*>(w)) {
                    EXPECT_LE(w->height(), area->viewport()->height()) << w->objectName().toStdString();
                }
            }
            for (QWidget* list : form->findChildren<LineListView*>()) {
                if (list->isVisible()) {
                    EXPECT_GE(list->height(), list->minimumHeight()) << list->objectName().toStdString();
                }
            }
        }
        ShowTab(0);
    }
    // Larger, the lists take the room.
    form->resize(737, 600 + menu);
    const int small = Voice(0)->height();
    form->resize(737, 752 + menu);
    EXPECT_GT(Voice(0)->height(), small + 100);
}

TEST_F(Window, QtsOwnTextsAreFrench)
{
    ASSERT_TRUE(InstallQtFrench());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Annuler");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), "Enregistrer sous");
    EXPECT_EQ(QCoreApplication::translate("QWidgetTextControl", "Select All"), "Tout sélectionner");
}

// The file dialog's icons come from the style when the desktop has no icon theme: an empty icon
// made Qt print "QPixmap::scaleWidth: Pixmap is a null pixmap" at every dialog.
TEST_F(Window, TheFileDialogShowsWithoutWarnings)
{
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        warnings << text;
    });
    QtFormServices services(dir.path().c_str(), dir.path().c_str(), os::WorkFolder(dir.path()));
    bool shown = false;
    QTimer::singleShot(0, [&shown] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            shown = true;
            dialog->reject();
        }
    });
    EXPECT_EQ(services.openFileName(form.get(), "Fichier Musique (*.mus)|*.MUS"), QString());
    qInstallMessageHandler(previous);
    EXPECT_TRUE(shown);
    EXPECT_EQ(warnings.filter("pixmap", Qt::CaseInsensitive), QStringList());
}

// The tempo box takes blanks, a sign and digits as they are typed, and nothing else; a text
// that is no integer counts as 0, which the commands then report.
TEST_F(Window, TheTempoBoxTakesASignedNumberAsTyped)
{
    auto* spin = W<QSpinBox>("SpinBPM");
    auto* edit = spin->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    const struct {
        const char* typed;
        const char* shown;
        int value;
    } cases[] = {
        {"97", "97", 97},     {" -31 ", " -31 ", -31}, {"+7", "+7", 7},
        {"1a2", "12", 12},    {"1 2", "1 ", 1},        {"--5", "-5", -5},
        {"abc", "", 0},       {"-", "-", 0},           {"99999999999", "99999999999", 0},
        {"4-", "4", 4},       {"x8", "8", 8},
    };
    for (const auto& c : cases) {
        spin->setFocus();
        Key(spin, Qt::Key_A, Qt::ControlModifier);
        Key(spin, Qt::Key_Backspace);
        QTest::keyClicks(spin, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown)) << c.typed;
        EXPECT_EQ(spin->value(), c.value) << c.typed;
    }
}

TEST_F(Window, ErrorsShowTheBoxAndKeepWhatWasDone)
{
    LoadSong("VOIX1:\r\n-\r\nVOIX2:\r\nO4:NO:DO  -0\r\n-\r\nVOIX3:\r\n-\r\n");
    auto* spin = W<QSpinBox>("SpinBPM");
    spin->setFocus();
    Key(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, "30");
    Press("ButtonGenerateCode");
    EXPECT_EQ(record.errors, std::vector<QString>{"Division flottante par zéro"});
    EXPECT_EQ(W<CodeView>("MemoCode")->toPlainText(), "voix1:\n.db 0x50\nvoix2:");
    spin->setFocus();
    Key(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, "120");
    Press("ButtonGenerateCode");
    EXPECT_EQ(W<CodeView>("MemoCode")->toPlainText().toStdString(),
              "voix1:\n.db 0x50\nvoix2:\n.db 0x80,0xD6,0x00,0x1E\n.db 0x90\nvoix3:\n.db 0xD0");
}

// The pattern code view: a drag selects across lines, the keys and the context menu select the
// whole text and copy it.
// The window shows the logo as shipped in data/logo.png: it must be what DrawLogo draws
// (sonorak-draw-logo writes it again after a change).
TEST_F(Window, TheShippedLogoIsTheDrawnOne)
{
    const QImage shipped = W<QLabel>("Image1")->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shipped.size(), kLogoSize);
    EXPECT_TRUE(shipped == DrawLogo(kLogoSize).toImage().convertToFormat(QImage::Format_RGB32));
}

// The window's icon comes from the files beside the editor: installed under share/icons, or
// drawn in the build tree; the sizes a title bar and a window switcher show.
TEST_F(Window, TheWindowIconComesFromTheFilesBesideTheEditor)
{
    const QList<QSize> sizes{{16, 16}, {32, 32}, {48, 48}, {64, 64}};
    EXPECT_EQ(WindowIcon(SONORAK_BIN_DIR).availableSizes(), sizes); // the build tree

    const QString installed = QString::fromStdString(dir.path()) + "/usr";
    QDir().mkpath(installed + "/bin");
    for (const QSize& size : sizes) {
        const QString folder = QString("%1/share/icons/hicolor/%2x%2/apps").arg(installed).arg(size.width());
        QDir().mkpath(folder);
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(folder + "/org.sonorak.Sonorak.png"));
    }
    const QIcon icon = WindowIcon(installed + "/bin");
    EXPECT_EQ(icon.availableSizes(), sizes);
    EXPECT_EQ(icon.pixmap(32).toImage().pixelColor(5, 5), QColor(Qt::red));
}

// An icon made for a control that may never show it is read when first asked for its pixels,
// once; the style's deferred icons are the base style's own.
TEST_F(Window, DeferredIconsAreReadWhenFirstWanted)
{
    QIcon plain;
    for (const auto& [side, colour] : {std::pair{16, Qt::blue}, std::pair{32, Qt::red}, std::pair{64, Qt::green}}) {
        QPixmap pixmap(side, side);
        pixmap.fill(colour);
        plain.addPixmap(pixmap);
    }
    int reads = 0;
    const QIcon icon = DeferredIcon(
        [&reads, plain] {
            ++reads;
            return plain;
        },
        {QSize(16, 16), QSize(32, 32), QSize(64, 64)});
    EXPECT_EQ(icon.availableSizes(), plain.availableSizes());
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(reads, 0);
    // The pixmap a plain icon gives, at a ratio of 1 and on a screen of twice the pixels.
    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap deferred = icon.pixmap(QSize(16, 16), ratio);
        const QPixmap expected = plain.pixmap(QSize(16, 16), ratio);
        EXPECT_EQ(deferred.size(), expected.size()) << ratio;
        EXPECT_EQ(deferred.devicePixelRatio(), expected.devicePixelRatio()) << ratio;
        EXPECT_EQ(deferred.toImage().pixelColor(4, 4), expected.toImage().pixelColor(4, 4)) << ratio;
    }
    EXPECT_EQ(reads, 1);

    DeferredIconStyle style;
    for (const QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QImage deferred = style.standardIcon(which).pixmap(16).toImage();
        ASSERT_FALSE(deferred.isNull());
        EXPECT_EQ(deferred, style.baseStyle()->standardIcon(which).pixmap(16).toImage());
    }
}

TEST_F(Window, TheCodeViewSelectsAndCopies)
{
    LoadSong("VOIX1:\r\n-\r\nVOIX2:\r\nO4:NO:DO  -0\r\n-\r\nVOIX3:\r\n-\r\n");
    Press("ButtonGenerateCode");
    auto* memo = W<CodeView>("MemoCode");
    const QString whole = "voix1:\n.db 0x50\nvoix2:\n.db 0x80,0xD6,0x00,0x1E\n.db 0x90\nvoix3:\n.db 0xD0";
    ASSERT_EQ(memo->toPlainText(), whole);
    ASSERT_EQ(memo->lineCount(), 7);
    QClipboard* clipboard = QApplication::clipboard();

    struct Drag {
        int fromLine, fromColumn, toLine, toColumn;
        const char* selected;
    };
    const Drag drags[] = {
        {1, 4, 3, 8, "0x50\nvoix2:\n.db 0x80"},
        {3, 8, 1, 4, "0x50\nvoix2:\n.db 0x80"}, // upwards
        {0, 0, 0, 4, "voix"},
        {6, 4, 6, 99, "0xD0"}, // past the end of the line
    };
    for (const Drag& drag : drags) {
        SCOPED_TRACE(drag.selected);
        clipboard->clear();
        QTest::mousePress(memo->viewport(), Qt::LeftButton, {}, memo->pointOf(drag.fromLine, drag.fromColumn));
        QTest::mouseMove(memo->viewport(), memo->pointOf(drag.toLine, drag.toColumn));
        QTest::mouseRelease(memo->viewport(), Qt::LeftButton, {}, memo->pointOf(drag.toLine, drag.toColumn));
        EXPECT_EQ(memo->selectedText(), drag.selected);
        Key(memo, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard->text(), drag.selected);
    }

    clipboard->clear();
    Key(memo, Qt::Key_A, Qt::ControlModifier);
    Key(memo, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), whole);

    // The context menu: "Copier" waits for a selection, "Tout sélectionner" takes the whole text.
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, memo->pointOf(2, 0));
    const QPoint pos = memo->pointOf(2, 0);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, pos, memo->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(memo->viewport(), &menuEvent);
    QApplication::processEvents();
    auto* menu = W<QMenu>("MenuCode");
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(ActionTexts(menu), (std::vector<QString>{"&Copier", "|", QStringLiteral("Tout sélectionner")}));
    EXPECT_FALSE(Action("CopierCode")->isEnabled());
    Action("ToutSelectionnerCode")->trigger();
    menu->hide();
    QApplication::sendEvent(memo->viewport(), &menuEvent);
    QApplication::processEvents();
    EXPECT_TRUE(Action("CopierCode")->isEnabled());
    clipboard->clear();
    Action("CopierCode")->trigger();
    menu->hide();
    EXPECT_EQ(clipboard->text(), whole);
}

namespace {

// A song of `notes` one-step notes a voice, each giving a line of code, so that "Generer Code"
// makes its lines in many pieces; `bad`, when not empty, stands in voice 2 from note `at` on.
std::string LongSong(int notes, const std::string& bad = {}, int at = 0)
{
    std::string song;
    for (int v = 1; v <= 3; ++v) {
        song += "VOIX" + std::to_string(v) + ":\r\n";
        for (int n = 0; n < notes; ++n)
            song += v == 2 && !bad.empty() && n == at ? bad + "\r\n" : "O" + std::to_string(2 + n % 4) + ":DC:DO  -" + std::to_string(n % 10) + "\r\n";
        song += "-\r\n";
    }
    return song;
}

// The text a code view shows for `lines`.
QString Shown(const Texts& lines)
{
    return JoinedLatin1(lines);
}

} // namespace

// "Generer Code" shows its first lines at once and the rest as they are made, the scroll bar
// following; the code is that of the voices at the click, whatever is entered after it, and a
// second click, or closing the window, stops a generation still running.
TEST_F(Window, GenererCodeShowsAtOnceTheCodeOfTheClick)
{
    LoadSong(LongSong(12000));
    Texts expected;
    GeneratePatternCode(doc(), expected);
    auto* memo = W<CodeView>("MemoCode");
    QSignalSpy completed(memo, &CodeView::completed);
    QTest::mouseClick(W<QPushButton>("ButtonGenerateCode"), Qt::LeftButton);
    // At once, before the window's loop runs again: at least the first piece, and its first line.
    const int shownAtOnce = memo->lineCount();
    const int barAtOnce = memo->verticalScrollBar()->maximum();
    EXPECT_GE(shownAtOnce, static_cast<int>(kHandOverLines));
    EXPECT_LE(shownAtOnce, static_cast<int>(expected.size()));
    QTest::mousePress(memo->viewport(), Qt::LeftButton, {}, memo->pointOf(0, 0));
    QTest::mouseMove(memo->viewport(), memo->pointOf(0, 6));
    QTest::mouseRelease(memo->viewport(), Qt::LeftButton, {}, memo->pointOf(0, 6));
    EXPECT_EQ(memo->selectedText(), "voix1:");
    // A note entered into voice 1 meanwhile is in the document, not in the code.
    Click(Voice(0), 0);
    Press("Button5");
    EXPECT_EQ(doc().voices[0].count(), 12000 + 1 + 4);
    if (!memo->complete()) {
        ASSERT_TRUE(completed.wait(10000));
    }
    EXPECT_EQ(completed.count(), 1);
    EXPECT_EQ(memo->lineCount(), static_cast<int>(expected.size()));
    EXPECT_GT(memo->verticalScrollBar()->maximum(), shownAtOnce < memo->lineCount() ? barAtOnce : -1);
    EXPECT_EQ(memo->toPlainText(), Shown(expected));
    EXPECT_EQ(record.errors, std::vector<QString>{});

    // A second click while the first runs: the code of the document at the second click alone.
    GeneratePatternCode(doc(), expected);
    Press("ButtonGenerateCode");
    Click(Voice(0), 0);
    Press("Button7");
    Texts second;
    GeneratePatternCode(doc(), second);
    QTest::mouseClick(W<QPushButton>("ButtonGenerateCode"), Qt::LeftButton);
    if (!memo->complete()) {
        ASSERT_TRUE(completed.wait(10000));
    }
    EXPECT_EQ(memo->toPlainText(), Shown(second));
    EXPECT_NE(second, expected);
    // Closing the window while it runs ends it (under the sanitizers, cleanly).
    QTest::mouseClick(W<QPushButton>("ButtonGenerateCode"), Qt::LeftButton);
    Open();
}

// Select all, Ctrl+End and copying after it take the whole code, even asked before the
// generation ends: they wait for it.
TEST_F(Window, TheWholeCodeIsCopiedWhileItIsStillBeingMade)
{
    LoadSong(LongSong(12000));
    Texts expected;
    GeneratePatternCode(doc(), expected);
    auto* memo = W<CodeView>("MemoCode");
    QClipboard* clipboard = QApplication::clipboard();
    struct Way {
        const char* name;
        std::function<void()> take;
    };
    const Way ways[] = {
        {"Ctrl+A", [&] { QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier); }},
        {"Tout sélectionner",
         [&] {
             const QPoint pos = memo->pointOf(0, 0);
             QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, pos, memo->viewport()->mapToGlobal(pos));
             QApplication::sendEvent(memo->viewport(), &menuEvent);
             Action("ToutSelectionnerCode")->trigger();
             W<QMenu>("MenuCode")->hide();
         }},
        {"Ctrl+End then Shift+click", [&] {
             QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, memo->pointOf(0, 0));
             QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
             EXPECT_EQ(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
             const QPoint last = memo->pointOf(memo->lineCount() - 1, 99);
             QTest::mouseClick(memo->viewport(), Qt::LeftButton, Qt::ShiftModifier, last);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        clipboard->clear();
        QTest::mouseClick(W<QPushButton>("ButtonGenerateCode"), Qt::LeftButton);
        memo->setFocus();
        way.take();
        EXPECT_TRUE(memo->complete());
        QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard->text(), Shown(expected));
    }
}

// A line that fails far into the song ends the generation there: the view keeps the lines
// before it, and the error box tells it once they are all shown.
TEST_F(Window, GenererCodeFailingFarKeepsTheLinesBeforeIt)
{
    LoadSong(LongSong(12000, "O4:NO:XX  -0", 9000));
    Texts before;
    std::string message;
    try {
        GeneratePatternCode(doc(), before);
    } catch (const Error& e) {
        message = e.what();
    }
    ASSERT_FALSE(message.empty());
    auto* memo = W<CodeView>("MemoCode");
    QSignalSpy completed(memo, &CodeView::completed);
    QTest::mouseClick(W<QPushButton>("ButtonGenerateCode"), Qt::LeftButton);
    if (!memo->complete()) {
        ASSERT_TRUE(completed.wait(10000));
    }
    EXPECT_EQ(record.errors, std::vector<QString>{QString::fromStdString(message)});
    EXPECT_EQ(memo->toPlainText(), Shown(before));
}

// "Generer le code" of a long module: the first screens at once, the box read-only until the rest
// is in (a key typed changes nothing); select all, copying and "Sauvegarder le Code" take the
// whole module, and the box is then editable again; the padding is still one step to take back.
TEST_F(Window, GenererLeCodeShowsAtOnceAndTakesTheWholeModule)
{
    std::string song;
    for (int slot = 0; slot < kSlots; ++slot) {
        song += SlotName(slot) + ":\r\n";
        for (int n = 0; n < 400; ++n)
            song += "O4:DC:RE  -3\r\n";
        song += "-\r\n";
    }
    song += "ListMelodieV1:\r\nV1P1\r\nV1P2\r\nListMelodieV2:\r\nV2P1\r\n";
    LoadSong(song);
    ShowTab(2);
    auto* memo = W<QPlainTextEdit>("MemoCode2");
    QClipboard* clipboard = QApplication::clipboard();
    const auto click = [&] {
        Document exported = doc(); // the song as sonorak-export module reads it
        QTest::mouseClick(W<QPushButton>("Button31"), Qt::LeftButton);
        Texts module;
        GenerateModule(exported, module);
        return Shown(module);
    };

    QString whole = click();
    EXPECT_EQ(doc().melody[1].lines(), (Texts{"V2P1", "-"}));
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_LT(memo->blockCount(), 400);
    EXPECT_TRUE(whole.startsWith(memo->document()->toPlainText()));
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_X);
    EXPECT_TRUE(whole.startsWith(memo->document()->toPlainText()));
    clipboard->clear();
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), whole);
    EXPECT_FALSE(memo->isReadOnly());
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(memo, "; fin");
    EXPECT_EQ(memo->toPlainText(), whole + "; fin");

    // Left to the idle time, the rest comes in by itself.
    whole = click();
    auto* fill = memo->findChild<PlainTextFill*>();
    ASSERT_NE(fill, nullptr);
    QSignalSpy completed(fill, &PlainTextFill::completed);
    if (!fill->complete()) {
        ASSERT_TRUE(completed.wait(10000));
    }
    EXPECT_EQ(memo->toPlainText(), whole);
    EXPECT_FALSE(memo->isReadOnly());
    memo->document()->undo(); // the lines put in are no edit of the user's
    EXPECT_EQ(memo->toPlainText(), whole);

    whole = click();
    record.nextFile = QString::fromStdString(dir.path() + "/long.s");
    Press("btSaveCode");
    EXPECT_EQ(QString::fromStdString(test::ReadFile(dir.path() + "/long.s")), QString(whole + "\n").replace("\n", "\r\n"));

    Action("Annuler1")->trigger();
    EXPECT_EQ(doc().melody[1].lines(), Texts{"V2P1"});
}

// "Generer le code" failing far into a long module: the box shows the lines before the failure,
// and the error box tells it once they are all in, at each click; the padding made at the click
// stays, one step to take back. A click again shows the new module from its top, in the box's
// font, wherever the last one was scrolled to.
TEST_F(Window, GenererLeCodeFailingFarTellsItOnceTheLinesAreIn)
{
    std::string song;
    for (int slot = 0; slot < kSlots; ++slot) {
        song += SlotName(slot) + ":\r\n";
        for (int n = 0; n < 400; ++n)
            song += slot == 12 && n == 200 ? "O4:NO:XX  -0\r\n" : "O4:DC:RE  -3\r\n";
        song += "-\r\n";
    }
    song += "ListMelodieV1:\r\nV1P1\r\nV1P2\r\nListMelodieV2:\r\nV2P1\r\n";
    LoadSong(song);
    Document padded = doc();
    EqualiseMelody(padded);
    Texts before;
    std::string message;
    try {
        WriteModule(padded, before);
    } catch (const Error& e) {
        message = e.what();
    }
    ASSERT_FALSE(message.empty());
    ShowTab(2);
    auto* memo = W<QPlainTextEdit>("MemoCode2");
    const auto click = [&] { QTest::mouseClick(W<QPushButton>("Button31"), Qt::LeftButton); };
    const auto waitForTheRest = [&] {
        auto* fill = memo->findChild<PlainTextFill*>();
        ASSERT_NE(fill, nullptr);
        QSignalSpy completed(fill, &PlainTextFill::completed);
        if (!fill->complete()) {
            ASSERT_TRUE(completed.wait(10000));
        }
    };
    click();
    waitForTheRest();
    EXPECT_EQ(record.errors, std::vector<QString>{QString::fromStdString(message)});
    EXPECT_EQ(memo->toPlainText(), Shown(before));
    EXPECT_FALSE(memo->isReadOnly());
    EXPECT_EQ(doc().melody[1].lines(), (Texts{"V2P1", "-"}));

    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    ASSERT_GT(memo->verticalScrollBar()->value(), 0);
    click();
    EXPECT_EQ(memo->verticalScrollBar()->value(), 0);
    EXPECT_EQ(memo->cursorForPosition(QPoint(0, 0)).blockNumber(), 0);
    EXPECT_EQ(memo->document()->defaultFont(), memo->font());
    EXPECT_EQ(record.errors.size(), 1u); // not at the click: once the last line is in
    waitForTheRest();
    EXPECT_EQ(record.errors, (std::vector<QString>(2, QString::fromStdString(message))));
    EXPECT_EQ(memo->toPlainText(), Shown(before));

    Action("Annuler1")->trigger();
    EXPECT_EQ(doc().melody[1].lines(), Texts{"V2P1"});
}

// A command that fails half way keeps what it changed, and the radio groups show it.
TEST_F(Window, TheGroupsShowWhatAFailedCommandChanged)
{
    LoadSong("VOIX1:\r\nOX:NO:DO  -5\r\n-\r\n");
    Click(Voice(0), 0); // the volume is shown, then the octave is no digit
    EXPECT_EQ(record.errors, std::vector<QString>{"'X' n'est pas une valeur entière correcte"});
    EXPECT_EQ(doc().volume, 5);
    EXPECT_EQ(Checked("Volume"), 5);
    EXPECT_EQ(Checked("Octave"), 4);
}

TEST_F(Window, MelodyAndModule)
{
    LoadSong("VOIX1:\r\nO4:NO:DO  -0\r\n*\r\n*\r\n*\r\n-\r\n");
    Click(Voice(0), 4, Qt::RightButton);
    Choose("AffecterlaPattern11");
    EXPECT_EQ(doc().slotList(0).count(), 5);
    ShowTab(1); // the composer, built now, shows the pattern copied before
    EXPECT_EQ(List("ListV1P1")->model()->rowCount(), 5);
    QTest::mouseMove(List("ListV1P1")->viewport(), QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_EQ(List("ListV1P1")->toolTip(), "5");
    Press("Button14");
    Press("Button14");
    Press("Button19");
    EXPECT_EQ(doc().melody[0].lines(), (Texts{"V1P1", "V1P1"}));
    EXPECT_EQ(doc().melody[1].lines(), Texts{"V2P1"});
    QTest::mouseClick(List("ListMelodieV3")->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(Base(List("ListMelodieV3")), kYellow);
    Press("Button29");
    EXPECT_EQ(doc().melody[2].lines(), Texts{"-"});

    ShowTab(2);
    Press("Button31");
    auto* memo = W<QPlainTextEdit>("MemoCode2");
    EXPECT_TRUE(memo->toPlainText().startsWith(".module sounds\n.globl  _snd_table\n"));
    EXPECT_TRUE(memo->toPlainText().endsWith("_Melodie:\n.dw 0x0023\n.db 0x42,0x07\n.dw 0x0023\n.db 0x02\n.dw _Melodie"));
    EXPECT_EQ(doc().melody[2].lines(), (Texts{"-", "-"}));

    memo->setPlainText(QString::fromLatin1("edited\n\xe9"));
    record.nextFile = QString::fromStdString(dir.path() + "/tune.s");
    Press("btSaveCode");
    EXPECT_EQ(record.filters.back(), "Code (*.s)|*.s");
    EXPECT_EQ(test::ReadFile(dir.path() + "/tune.s"), "edited\r\n\xe9\r\n");
}

TEST_F(Window, TheComposerMarksTheLoopRowOrPlaysOnce)
{
    Open();
    LoadSong("V1P1:\r\nO4:NO:DO  -0\r\n*\r\n-\r\nListMelodieV1:\r\nV1P1\r\nV1P1\r\nV1P1\r\n"
             "ListMelodieV2:\r\n-\r\n");
    ShowTab(1);
    auto* label = W<QLabel>("LabelFin");
    auto* mark1 = W<LoopMark>("ListMelodieV1Boucle");
    auto* mark2 = W<LoopMark>("ListMelodieV2Boucle");
    EXPECT_EQ(label->text(), QStringLiteral("Après la dernière ligne : reprise au début"));
    EXPECT_FALSE(mark1->isVisible());
    // The menu of a melody list, opened by a right click where the user clicks.
    auto* menu = W<QMenu>("MenuMelodie");
    const auto openMenu = [&](LineListView* list, QPoint pos) {
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, pos);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, pos, list->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(list->viewport(), &menuEvent);
        QApplication::processEvents();
        EXPECT_TRUE(menu->isVisible());
    };
    const auto choose = [&](const char* action) {
        Action(action)->trigger();
        menu->hide();
        QApplication::processEvents();
    };
    // Below the last row there is no row to loop to.
    openMenu(List("ListMelodieV1"), QPoint(10, List("ListMelodieV1")->viewport()->height() - 4));
    EXPECT_FALSE(Action("BoucleIci1")->isEnabled());
    menu->hide();

    openMenu(List("ListMelodieV1"), RowCentre(List("ListMelodieV1"), 1));
    EXPECT_TRUE(Action("BoucleIci1")->isEnabled());
    choose("BoucleIci1");
    EXPECT_EQ(doc().ending, MelodyEnding::loopAt(1));
    EXPECT_EQ(label->text(), QStringLiteral("Après la dernière ligne : reprise à la ligne 2"));
    EXPECT_TRUE(mark1->isVisible());
    EXPECT_EQ(mark1->row(), 1);
    EXPECT_EQ(mark2->row(), 1); // the row of every voice, drawn where the list reaches it
    EXPECT_TRUE(form->isWindowModified());
    EXPECT_EQ(Action("Annuler1")->text(), QStringLiteral("Annuler la ligne de boucle"));
    // The mark is painted on its row: its top edge in the loop's blue, the row above without it.
    LineListView* list = List("ListMelodieV1");
    const QRect rect = list->visualRect(list->model()->index(1, 0));
    const QImage painted = list->grab().toImage();
    const QPoint origin = list->viewport()->mapTo(list, QPoint(0, 0));
    EXPECT_EQ(painted.pixelColor(origin + QPoint(rect.center().x(), rect.top())), QColor(0, 90, 200));
    EXPECT_NE(painted.pixelColor(origin + QPoint(rect.center().x(), rect.top() - 3)), QColor(0, 90, 200));

    // A row added above the loop row moves it down with its line; undo takes both back.
    Click(list, 0);
    Press("Button14");
    EXPECT_EQ(doc().melody[0].count(), 4);
    EXPECT_EQ(doc().ending, MelodyEnding::loopAt(2));
    EXPECT_EQ(mark1->row(), 2);
    EXPECT_EQ(label->text(), QStringLiteral("Après la dernière ligne : reprise à la ligne 3"));
    Action("Annuler1")->trigger();
    EXPECT_EQ(doc().melody[0].count(), 3);
    EXPECT_EQ(mark1->row(), 1);

    openMenu(List("ListMelodieV2"), RowCentre(List("ListMelodieV2"), 0));
    choose("UneFois1");
    EXPECT_EQ(doc().ending, MelodyEnding::stop());
    EXPECT_FALSE(mark1->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("Après la dernière ligne : arrêt"));
    record.nextFile = QString::fromStdString(dir.path() + "/once.mus");
    Choose("Sauvegarder1");
    const std::string saved = test::ReadFile(dir.path() + "/once.mus");
    EXPECT_EQ(saved.substr(saved.size() - 28), "ListMelodieV3:\r\nBOUCLE:\r\n-\r\n");
    openMenu(list, RowCentre(list, 2));
    choose("Debut1");
    EXPECT_EQ(doc().ending, MelodyEnding());
    EXPECT_EQ(label->text(), QStringLiteral("Après la dernière ligne : reprise au début"));
    // Opened again, the song says it plays once.
    LoadSong(saved);
    EXPECT_EQ(doc().ending, MelodyEnding::stop());
    EXPECT_EQ(label->text(), QStringLiteral("Après la dernière ligne : arrêt"));
}

TEST_F(Window, PlayingWritesTheFileAndStartsThePlayer)
{
    // The work folder, not the current one, gets the file, and the player runs there and is
    // given the file's name alone.
    const test::TempDir elsewhere;
    test::WorkingFolder work(elsewhere.path());
    Open({"/usr/bin/tail", {"-f"}}); // a player that plays until it is stopped
    Press("ButtonPlayPAttern");
    EXPECT_EQ(test::ReadFile(dir.path() + "/tmp.vgm").size(), 71u);
    EXPECT_FALSE(std::filesystem::exists(elsewhere.path() + "/tmp.vgm"));
    ASSERT_TRUE(Player()->playing());
    EXPECT_EQ(Player()->lastArguments(), (QStringList{"-f", "tmp.vgm"}));
    EXPECT_EQ(Player()->lastFolder(), QString::fromStdString(dir.path()));
    EXPECT_EQ(Status(), "Lecture de la pattern (0:00)");
    const qint64 first = Player()->processId();

    // A new tune stops the one that plays.
    ShowTab(1);
    Press("ButtonPlayMelodie");
    EXPECT_EQ(test::ReadFile(dir.path() + "/tmp.vgm").size(), 64u);
    EXPECT_NE(Player()->processId(), first);
    EXPECT_NE(::kill(static_cast<pid_t>(first), 0), 0);
    EXPECT_EQ(Status(), QStringLiteral("Lecture de la mélodie (0:00)"));

    // Escape stops it, also from a focused list; F5 and F6 play.
    QApplication::setActiveWindow(form.get());
    Click(Voice(0), 0);
    ASSERT_EQ(QApplication::focusWidget(), Voice(0));
    Key(Voice(0), Qt::Key_Escape);
    EXPECT_FALSE(Player()->playing());
    EXPECT_EQ(Status(), QStringLiteral("Lecture arrêtée"));
    Key(form.get(), Qt::Key_F5);
    EXPECT_TRUE(Player()->playing());
    Key(form.get(), Qt::Key_F6);
    EXPECT_TRUE(Player()->playing());

    // A failed rendering starts nothing and keeps the file.
    ShowTab(0);
    auto* spin = W<QSpinBox>("SpinBPM");
    spin->setFocus();
    Key(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, "-31");
    const qint64 playing = Player()->processId();
    Press("ButtonPlayPAttern");
    EXPECT_EQ(Player()->processId(), playing);
    EXPECT_EQ(record.errors.size(), 1u);
    EXPECT_EQ(test::ReadFile(dir.path() + "/tmp.vgm").size(), 64u);

    // The player never outlives the editor.
    form->close();
    form.reset();
    EXPECT_NE(::kill(static_cast<pid_t>(playing), 0), 0);
}

TEST_F(Window, ThePlayerPlaysTheWorkFileInTheWorkFolder)
{
    // A player that tells where it runs, what it is given and the size of what it finds there.
    const test::TempDir bin, elsewhere;
    const std::string player = bin.path() + "/VGMPLAY", told = bin.path() + "/told";
    test::WriteFile(player, "#!/bin/sh\n{ pwd -P; echo \"$#\" \"$1\"; wc -c < \"$1\"; } > '" + told + "'\n");
    ::chmod(player.c_str(), 0755);
    test::WorkingFolder work(elsewhere.path());
    Open({QString::fromStdString(player), {}});
    QSignalSpy ended(Player(), &PlayerProcess::ended);
    Press("ButtonPlayPAttern");
    ASSERT_TRUE(ended.count() > 0 || ended.wait(10000));
    EXPECT_EQ(ended.at(0).at(0).toString(), "");
    EXPECT_EQ(test::ReadFile(told), std::filesystem::canonical(dir.path()).string() + "\n1 tmp.vgm\n71\n");
    EXPECT_FALSE(std::filesystem::exists(elsewhere.path() + "/tmp.vgm"));
}

TEST_F(Window, SaysWhyNothingPlays)
{
    const test::TempDir bin;
    const std::string failing = bin.path() + "/VGMPLAY";
    test::WriteFile(failing, "#!/bin/sh\necho 'VGMPLAY: no audio output: no device' >&2\nexit 1\n");
    ::chmod(failing.c_str(), 0755);
    const struct {
        PlayerCommand player;
        QString status;
    } cases[] = {
        {{}, QStringLiteral("Aucun son : le lecteur VGMPLAY est introuvable, ni à côté de Sonorak ni dans le PATH.")},
        {{QString::fromStdString(failing), {}},
         QStringLiteral("Aucun son : aucune sortie audio n'est disponible (VGMPLAY: no audio output: no device).")},
        {{"/bin/false", {}}, QStringLiteral("Aucun son : le lecteur VGMPLAY a échoué.")},
        {{QString::fromStdString(bin.path() + "/missing"), {}},
         QStringLiteral("Aucun son : le lecteur VGMPLAY n'a pas pu être lancé (%1/missing).").arg(QString::fromStdString(bin.path()))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.player.program.toStdString());
        Open(c.player);
        QSignalSpy ended(Player(), &PlayerProcess::ended);
        Press("ButtonPlayPAttern");
        ASSERT_TRUE(ended.count() > 0 || ended.wait(10000));
        EXPECT_EQ(Status(), c.status);
        EXPECT_TRUE(record.errors.empty());
    }
}

TEST_F(Window, FindsThePlayerBesideTheEditorThenOnPath)
{
    const test::TempDir own, cwd, path;
    const auto place = [](const test::TempDir& folder) {
        const std::string player = folder.path() + "/VGMPLAY";
        test::WriteFile(player, "#!/bin/sh\n");
        ::chmod(player.c_str(), 0755);
        return QString::fromStdString(player);
    };
    const QByteArray previousPath = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(path.path()));
    test::WorkingFolder work(cwd.path());
    const QString own_ = QString::fromStdString(own.path());
    place(cwd); // never from the current folder
    EXPECT_EQ(FindPlayer(own_).program, "");
    const QString onPath = place(path);
    EXPECT_EQ(FindPlayer(own_).program, onPath);
    const QString beside = place(own);
    EXPECT_EQ(FindPlayer(own_).program, beside);
    qputenv("PATH", previousPath);
}

TEST_F(Window, UndoRedoAndTheTitle)
{
    EXPECT_EQ(form->windowTitle(), "Sonorak - Sans titre[*]");
    EXPECT_FALSE(form->isWindowModified());
    EXPECT_FALSE(Action("Annuler1")->isEnabled());
    EXPECT_FALSE(Action("Retablir1")->isEnabled());

    Click(Voice(0), 0);
    EXPECT_FALSE(form->isWindowModified()); // a click rewrites nothing here
    Press("Button1");
    Press("Button3");
    EXPECT_TRUE(form->isWindowModified());
    EXPECT_EQ(Action("Annuler1")->text(), QStringLiteral("Annuler la saisie d'une note"));
    Click(Voice(0), 0);
    Press("ButtonSup1");
    Choose("Nouveau1");
    EXPECT_TRUE(record.questions.empty()); // "Tout Effacer" asks nothing: it can be undone
    EXPECT_EQ(doc().voices[0].lines(), Texts{"-"});
    EXPECT_EQ(Action("Annuler1")->text(), QStringLiteral("Annuler « Tout Effacer »"));

    const Texts afterDelete{"O4:NO:RE  -0", "*", "*", "*", "-"};
    Key(form.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc().voices[0].lines(), afterDelete);
    Key(form.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc().voices[0].lines(), (Texts{"O4:NO:DO  -0", "*", "*", "*", "O4:NO:RE  -0", "*", "*", "*", "-"}));
    EXPECT_EQ(Action("Retablir1")->text(), QStringLiteral("Rétablir la suppression d'une note"));
    Key(form.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(doc().voices[0].lines(), afterDelete);
    Key(form.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(doc().voices[0].lines(), Texts{"-"});
    EXPECT_FALSE(Action("Retablir1")->isEnabled());

    // Saved: the title names the file and the mark goes; an undo brings it back.
    record.nextFile = QString::fromStdString(dir.path() + "/chanson");
    Key(form.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(form->windowTitle(), "Sonorak - chanson.mus[*]");
    EXPECT_FALSE(form->isWindowModified());
    Key(form.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(form->isWindowModified());

    // A song load is one step too, and leaves the document unmodified.
    record.saveChoice = FormServices::SaveChoice::Discard;
    LoadSong("VOIX1:\r\nO1:DC:MI  -2\r\n-\r\n");
    EXPECT_FALSE(form->isWindowModified());
    EXPECT_EQ(form->windowTitle(), "Sonorak - song.mus[*]");
    EXPECT_EQ(record.questions, std::vector<QString>{"chanson.mus"}); // it asked before loading
}

// Three songs of 300,000 lines a voice opened one after another: each step keeps the song before
// it (about 19 MiB of views and file), two of them pass the history's limit, so the oldest go and undo
// stops at the second song, "Annuler" disabled as at the start.
TEST_F(Window, UndoOfLongSongsOpenedStopsWhereTheHistoryEnds)
{
    record.saveChoice = FormServices::SaveChoice::Discard;
    for (const char* note : {"DO", "RE", "MI"}) {
        std::string song;
        for (int voice = 1; voice <= 3; ++voice) {
            song += "VOIX" + std::to_string(voice) + ":\r\n";
            for (int i = 0; i < 75000; ++i)
                song += std::string("O4:NO:") + note + "  -0\r\n*\r\n*\r\n*\r\n";
            song += "-\r\n";
        }
        const std::string path = dir.path() + "/song.mus";
        test::WriteFile(path, song);
        record.nextFile = QString::fromStdString(path);
        Key(form.get(), Qt::Key_O, Qt::ControlModifier); // "Ouvrir.."
    }
    ASSERT_EQ(doc().voices[2].at(299996), "O4:NO:MI  -0");
    ASSERT_TRUE(Action("Annuler1")->isEnabled());
    Key(form.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc().voices[2].at(299996), "O4:NO:RE  -0");
    EXPECT_EQ(doc().voices[0].count(), 300001);
    EXPECT_FALSE(Action("Annuler1")->isEnabled());
    EXPECT_EQ(Action("Annuler1")->text(), "Annuler");
    Key(form.get(), Qt::Key_Z, Qt::ControlModifier); // nothing left to take back
    EXPECT_EQ(doc().voices[2].at(299996), "O4:NO:RE  -0");
    EXPECT_EQ(Action("Retablir1")->text(), QStringLiteral("Rétablir l'ouverture de song.mus"));
    Key(form.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(doc().voices[2].at(299996), "O4:NO:MI  -0");
    EXPECT_FALSE(form->isWindowModified());
}

// "Tout Effacer" taken back gives the notes their check marks, drawn in their boxes, and the
// voice lists their selected lines.
TEST_F(Window, UndoOfToutEffacerBringsTheMarksAndSelectionsBack)
{
    LoadSong("VOIX1:\r\nO4:NO:DO  -0\r\n*\r\n*\r\n*\r\nO4:CR:RE  -0\r\n*\r\n-\r\n"
             "VOIX2:\r\nO5:DC:MI  -0\r\nO5:DC:FA  -0\r\n-\r\n");
    ClickBox(Voice(0), 0);
    ClickBox(Voice(1), 1);
    Click(Voice(0), 4);
    const std::vector<bool> marks1{true, true, true, true, false, false, false}, marks2{false, true, false};
    ASSERT_EQ(Marks(0), marks1);
    ASSERT_EQ(Marks(1), marks2);
    const std::vector<int> selected1 = PaintedSelection(Voice(0)), selected2 = PaintedSelection(Voice(1));
    ASSERT_EQ(selected1, std::vector<int>{4});

    Press(W<QToolButton>("SpeedButton3")); // Nouveau
    ASSERT_EQ(doc().voices[0].lines(), Texts{"-"});
    Key(form.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Marks(0), marks1);
    EXPECT_EQ(Marks(1), marks2);
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(Voice(0)->model()->index(row, 0).data(Qt::CheckStateRole).toInt(),
                  marks1[static_cast<std::size_t>(row)] ? Qt::Checked : Qt::Unchecked)
            << row;
    EXPECT_EQ(PaintedSelection(Voice(0)), selected1);
    EXPECT_EQ(PaintedSelection(Voice(1)), selected2);
}

TEST_F(Window, UnsavedWorkIsNeverLostWithoutAQuestion)
{
    using Choice = FormServices::SaveChoice;
    const std::string song = dir.path() + "/song.mus";
    test::WriteFile(song, "VOIX1:\r\nO1:DC:MI  -2\r\n-\r\n");
    const auto change = [this] {
        Click(Voice(0), 0);
        Press("Button1");
    };
    // Closing: Annuler keeps the window, Ne pas enregistrer closes, Enregistrer saves then closes.
    change();
    record.saveChoice = Choice::Cancel;
    EXPECT_FALSE(form->close());
    EXPECT_EQ(record.questions, std::vector<QString>{"Sans titre"});
    record.saveChoice = Choice::Save;
    record.nextFile = QString::fromStdString(dir.path() + "/saved.mus");
    EXPECT_TRUE(form->close());
    EXPECT_EQ(test::ReadFile(dir.path() + "/saved.mus").substr(0, 22), "VOIX1:\r\nO4:NO:DO  -0\r\n");

    // Opening another song: the question comes before the dialog; Annuler opens nothing.
    Open();
    change();
    record.saveChoice = Choice::Cancel;
    record.nextFile = QString::fromStdString(song);
    Press(W<QToolButton>("SpeedButton1"));
    EXPECT_TRUE(record.filters.empty());
    EXPECT_EQ(doc().voices[0].at(0), "O4:NO:DO  -0");
    record.saveChoice = Choice::Discard;
    Key(form.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(doc().voices[0].at(0), "O1:DC:MI  -2");
    EXPECT_EQ(record.questions.size(), 2u);

    // Unchanged: nothing is asked.
    EXPECT_TRUE(form->close());
    EXPECT_EQ(record.questions.size(), 2u);
}

// The status bar's message outlasts the menus: an item without a tip leaves it as it is, and an
// item's tip shows over it only while the pointer is on the item.
TEST_F(Window, AStatusMessageOutlastsTheMenus)
{
    LoadSong("V1P1:\r\nO4:NO:DO  -0\r\n*\r\n-\r\nListMelodieV1:\r\nV1P1\r\n");
    Key(form.get(), Qt::Key_S, Qt::ControlModifier);
    const QString message = Status();
    ASSERT_TRUE(message.startsWith(QStringLiteral("Enregistré dans "))) << message.toStdString();

    QMenuBar* bar = form->menuBar();
    auto* fichier = W<QMenu>("Fichier1");
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(fichier->menuAction()).center());
    ASSERT_EQ(QApplication::activePopupWidget(), fichier);
    QTest::mouseMove(fichier, fichier->actionGeometry(Action("Ouvrir1")).center());
    EXPECT_EQ(fichier->activeAction(), Action("Ouvrir1"));
    EXPECT_EQ(Status(), message);

    Key(fichier, Qt::Key_Escape);
    Key(bar, Qt::Key_Escape);
    EXPECT_EQ(Status(), message);

    // "Lecture", whose "Boucle" tells what it does.
    auto* lecture = W<QMenu>("Lecture1");
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(lecture->menuAction()).center());
    ASSERT_EQ(QApplication::activePopupWidget(), lecture);
    QAction* loop = Action("Boucle1");
    QTest::mouseMove(lecture, lecture->actionGeometry(loop).center());
    EXPECT_EQ(Status(), loop->statusTip());
    QTest::mouseMove(lecture, lecture->actionGeometry(lecture->actions().constFirst()).center());
    EXPECT_EQ(Status(), message);
    Key(lecture, Qt::Key_Escape);
    Key(bar, Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(Status(), message);

    // The menu of a melody row, opened by a right click, tells its items the same way.
    ShowTab(1);
    LineListView* melody = List("ListMelodieV1");
    const QPoint row = RowCentre(melody, 0);
    QTest::mouseClick(melody->viewport(), Qt::RightButton, {}, row);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, row, melody->viewport()->mapToGlobal(row));
    QApplication::sendEvent(melody->viewport(), &menuEvent);
    QApplication::processEvents();
    auto* rowMenu = W<QMenu>("MenuMelodie");
    ASSERT_EQ(QApplication::activePopupWidget(), rowMenu);
    for (const char* name : {"BoucleIci1", "UneFois1"}) {
        QAction* item = Action(name);
        QTest::mouseMove(rowMenu, rowMenu->actionGeometry(item).center());
        EXPECT_EQ(Status(), item->statusTip()) << name;
    }
    Key(rowMenu, Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(Status(), message);
}

// A message the window gives while a menu item's tip shows (the rest of "Generer le code" come
// in, with its warnings) is the one that stays once the pointer leaves the item.
TEST_F(Window, AMessageThatComesUnderATipStays)
{
    std::string song = "V1P1:\r\nO0:NO:DO  -0\r\n*\r\n*\r\n*\r\n";
    for (int n = 0; n < 20000; ++n) // many idle visits of the box
        song += "O4:DC:RE  -3\r\n";
    LoadSong(song + "-\r\nListMelodieV1:\r\nV1P1\r\n");
    Key(form.get(), Qt::Key_S, Qt::ControlModifier);
    const QString saved = Status();
    ASSERT_TRUE(saved.startsWith(QStringLiteral("Enregistré dans "))) << saved.toStdString();
    ShowTab(2);
    QTest::mouseClick(W<QPushButton>("Button31"), Qt::LeftButton);
    auto* fill = W<QPlainTextEdit>("MemoCode2")->findChild<PlainTextFill*>();
    ASSERT_NE(fill, nullptr);
    ASSERT_FALSE(fill->complete());
    QSignalSpy completed(fill, &PlainTextFill::completed);

    QMenuBar* bar = form->menuBar();
    auto* lecture = W<QMenu>("Lecture1");
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(lecture->menuAction()).center());
    ASSERT_EQ(QApplication::activePopupWidget(), lecture);
    QAction* loop = Action("Boucle1");
    QTest::mouseMove(lecture, lecture->actionGeometry(loop).center());
    ASSERT_EQ(Status(), loop->statusTip());
    ASSERT_FALSE(fill->complete()); // the warnings are still to come
    ASSERT_TRUE(completed.wait(10000));
    const QString warning = Status();
    EXPECT_TRUE(warning.contains(QStringLiteral("trop grave"))) << warning.toStdString();
    QTest::mouseMove(lecture, lecture->actionGeometry(lecture->actions().constFirst()).center());
    EXPECT_EQ(Status(), warning);
    Key(lecture, Qt::Key_Escape);
    Key(bar, Qt::Key_Escape);
    EXPECT_EQ(Status(), warning);
}

// An import replaces the song as "Ouvrir.." does, so a changed song is asked about first,
// however the file comes: Annuler keeps it and opens no dialog, Ne pas enregistrer imports.
TEST_F(Window, AnImportAsksBeforeReplacingUnsavedWork)
{
    Document song;
    song.voices[0].assign({"O3:NO:LA  -0", "*", "*", "*", "-"});
    MemorySink vgm;
    RenderPattern(song, vgm);
    const std::string tune = dir.path() + "/tune.vgm";
    test::WriteFile(tune, std::string(vgm.bytes.begin(), vgm.bytes.end()));
    const std::string midi = dir.path() + "/tune.mid";
    ASSERT_EQ(test::Run({"abc2midi", test::DataPath("midi/lengths.abc"), "-o", midi}, dir.path() + "/log"), 0);

    struct Way {
        const char* name;
        std::function<void()> import;
    };
    const Way ways[] = {
        {"Importer un fichier MIDI...", [&] { record.nextFile = QString::fromStdString(midi); Choose("ImporterMidi1"); }},
        {"Importer un fichier VGM...", [&] { record.nextFile = QString::fromStdString(tune); Choose("ImporterVgm1"); }},
        {"dropped", [&] { ASSERT_TRUE(Drop(QUrl::fromLocalFile(QString::fromStdString(midi)))); }},
        {"command line", [&] { form->OpenFile(tune); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Open();
        record.midiParts = ImportOptions{};
        Click(Voice(0), 0);
        Press("Button1");
        const Texts changed = doc().voices[0].lines().strings();

        record.saveChoice = FormServices::SaveChoice::Cancel;
        way.import();
        EXPECT_EQ(record.questions, std::vector<QString>{"Sans titre"});
        EXPECT_TRUE(record.filters.empty());
        EXPECT_TRUE(record.midiSummaries.empty());
        EXPECT_EQ(doc().voices[0].lines(), changed);
        EXPECT_TRUE(form->isWindowModified());

        record.saveChoice = FormServices::SaveChoice::Discard;
        way.import();
        EXPECT_EQ(record.questions.size(), 2u);
        ASSERT_FALSE(doc().melody[0].empty()); // the import's arrangement
        EXPECT_EQ(doc().melody[0].at(0), "V1P1");
    }
    // A song unchanged since it was opened goes without a question.
    Open();
    form->OpenFile(tune);
    EXPECT_TRUE(record.questions.empty());
    EXPECT_FALSE(doc().melody[0].empty());
}

TEST_F(Window, TheComputerKeyboardPlaysThePiano)
{
    Open({"/usr/bin/tail", {"-f"}});
    // No line selected: the status bar says so, and no box stops the typing.
    PianoKey(52); // Z on QWERTY, W on AZERTY: DO
    EXPECT_TRUE(record.messages.empty());
    EXPECT_EQ(Status(), QStringLiteral("Aucune ligne sélectionnée dans la Voix 1 : cliquez la ligne où écrire la note"));
    EXPECT_EQ(doc().voices[0].lines(), Texts{"-"});

    Click(Voice(0), 0);
    Press(Radio("Note", 3)); // Double Croche: one line a note
    for (quint32 key : {52u, 39u, 58u, 24u, 30u}) // DO, DO #, SI, then DO and SI an octave up
        PianoKey(key);
    EXPECT_EQ(doc().voices[0].lines(),
              (Texts{"O4:DC:DO  -0", "O4:DC:DO #-0", "O4:DC:SI  -0", "O5:DC:DO  -0", "O5:DC:SI  -0", "-"}));
    // Notes are heard through the editor's own engine only: without its sound output none is,
    // and no file is written nor any player started for them.
    EXPECT_TRUE(Player()->lastArguments().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.path() + "/note.vgm")));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.path() + "/tmp.vgm")));

    // Switched off, nothing sounds; the space bar still marks; Delete deletes in the focused list.
    Player()->stop();
    Action("EcouterNotes1")->trigger();
    PianoKey(53);
    EXPECT_FALSE(Player()->playing());
    Click(Voice(0), 0);
    Key(Voice(0), Qt::Key_Space);
    EXPECT_TRUE(doc().voices[0].mark(0));
    Key(Voice(0), Qt::Key_Delete);
    EXPECT_EQ(doc().voices[0].at(0), "O4:DC:DO #-0");
    // The octave 7 upper row stays in octave 7.
    Press(Radio("Octave", 7));
    PianoKey(24);
    EXPECT_EQ(doc().voices[0].at(0), "O7:DC:DO  -0");
}

// A click on a key, a group's button or the instrument leaves the keys to the voice list: Space
// marks, the arrows move, the letters play the piano, instead of pressing the key again, stepping
// through the group or searching the instruments by their first letter.
TEST_F(Window, KeysTypedAfterAClickOnAnEntryControlGoToTheVoiceList)
{
    form->activateWindow();
    Click(Voice(0), 0);
    const auto type = [](Qt::Key key, const QString& text = {}, quint32 scanCode = 0) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, scanCode, 0, 0, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, scanCode, 0, 0, text);
        QApplication::sendEvent(target, &release);
        QApplication::processEvents();
    };
    Press("Button1"); // DO before "-", which stays selected
    Press("Button3"); // RE
    Click(Voice(0), 4);
    Press("ButtonSup1"); // RE deleted: "-" selected
    Click(Voice(0), 0);
    Press("Button5"); // MI before DO, DO selected
    type(Qt::Key_Space);
    EXPECT_EQ(doc().voices[0].lines(), (Texts{"O4:NO:MI  -0", "*", "*", "*", "O4:NO:DO  -0", "*", "*", "*", "-"}));
    EXPECT_EQ(Marks(0), (std::vector<bool>{false, false, false, false, true, true, true, true, false}));

    // A box of the tempo clicked: Space marks again, the box stays as the click left it.
    for (const char* box : {"CheckBoxFreq", "CheckBoxTempoPrecis"}) {
        SCOPED_TRACE(box);
        const bool before = Marks(0)[4];
        Press(box);
        const bool clicked = W<QCheckBox>(box)->isChecked();
        type(Qt::Key_Space);
        EXPECT_EQ(W<QCheckBox>(box)->isChecked(), clicked);
        EXPECT_EQ(Marks(0)[4], !before);
        Press(box);
    }

    Press(Radio("Octave", 5)); // DO to octave 5
    type(Qt::Key_Down);
    EXPECT_EQ(Checked("Octave"), 5);
    EXPECT_EQ(doc().voices[0].at(4), "O5:NO:DO  -0");
    EXPECT_GT(doc().voices[0].selected(), 4);

    // A tempo typed and Return: the keys go back to the voice list, which moves on with Down.
    auto* spin = W<QSpinBox>("SpinBPM");
    QTest::mouseClick(spin->findChild<QLineEdit*>(), Qt::LeftButton);
    Key(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, "140");
    type(Qt::Key_Return);
    EXPECT_EQ(doc().tempo.bpm, 140);
    const int selected = doc().voices[0].selected();
    type(Qt::Key_Down);
    EXPECT_GT(doc().voices[0].selected(), selected);

    // "Piano" chosen in the list the box opens, then C (MI) typed at "-".
    Click(Voice(0), 8);
    auto* instrument = W<QComboBox>("ComboInstrument");
    QTest::mouseClick(instrument, Qt::LeftButton);
    QApplication::processEvents();
    QAbstractItemView* items = instrument->view();
    ASSERT_TRUE(items->isVisible());
    Key(items, Qt::Key_Down);
    Key(items, Qt::Key_Return);
    ASSERT_FALSE(items->isVisible());
    ASSERT_EQ(instrument->currentText(), "Piano");
    type(Qt::Key_C, QStringLiteral("c"), 54);
    EXPECT_EQ(instrument->currentText(), "Piano");
    EXPECT_EQ(doc().voices[0].at(8), "O5:NO:MI  -0/PIAN");
}

TEST_F(Window, NotesAndTunesPlayInsideTheEditor)
{
    record.audio = true;
    Open({"/usr/bin/tail", {"-f"}}); // a player program that would play until stopped
    Click(Voice(0), 0);
    Press("Button10"); // LA, "Noir": four lines
    // The note sounds from memory: no file, no process.
    ASSERT_NE(record.engine, nullptr);
    EXPECT_TRUE(record.engine->playing());
    EXPECT_FALSE(Player()->playing());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.path() + "/note.vgm")));
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Écoute de O4:NO:LA")));
    {
        QSignalSpy ended(Playback(), &PlaybackController::ended);
        PullSound(5 * 5145);
        ASSERT_TRUE(ended.wait(5000));
        EXPECT_EQ(Status(), QStringLiteral("Lecture terminée"));
    }

    // The pattern: tmp.vgm is written as ever, and the engine plays it.
    Press("Button1"); // DO, lines 4 to 7; line 8 is "-" and stays selected
    Press("ButtonPlayPAttern");
    EXPECT_EQ(test::ReadFile(dir.path() + "/tmp.vgm").size(), 64u + 9 * 7 + 2 * 6);
    EXPECT_TRUE(record.engine->playing());
    EXPECT_FALSE(Player()->playing());
    // A voice alone, 4 frames longer on the console than here, drifts apart from no other.
    EXPECT_EQ(Status(), QStringLiteral("Lecture de la pattern (0:01)"));

    // The playhead marks the line heard, in the voices that have one, and never selects it.
    PullSound(6 * 5145 + 10); // line 5's writes took effect at 6 steps
    RefreshPlayback();
    EXPECT_EQ(Playhead("ListVoix1"), 5);
    EXPECT_EQ(Playhead("ListVoix2"), -1); // voice 2's one line "-" is behind
    EXPECT_EQ(Position(), "0:00 / 0:01");
    EXPECT_EQ(PaintedSelection(Voice(0)), std::vector<int>{8});
    EXPECT_EQ(doc().voices[0].selected(), 8);
    EXPECT_GT(W<VoiceMeter>("Niveau1")->level(), 0.9f);
    EXPECT_EQ(W<VoiceMeter>("Niveau2")->level(), 0.0f);

    // Mute: voice 1 is silent and its mark goes. Solo, from the button or the menu, mutes the others.
    Press("BoutonMuet1");
    EXPECT_EQ(record.engine->muted(), 1u);
    EXPECT_TRUE(Action("CouperVoix1")->isChecked());
    RefreshPlayback();
    EXPECT_EQ(Playhead("ListVoix1"), -1);
    EXPECT_EQ(W<VoiceMeter>("Niveau1")->level(), 0.0f);
    Choose("CouperVoix1");
    EXPECT_FALSE(W<QToolButton>("BoutonMuet1")->isChecked());
    Press("BoutonSolo2");
    EXPECT_EQ(record.engine->muted(), 1u | 4u | 8u);
    EXPECT_TRUE(Action("SoloVoix2")->isChecked());
    Choose("SoloVoix2");
    EXPECT_EQ(record.engine->muted(), 0u);
    RefreshPlayback();
    EXPECT_EQ(Playhead("ListVoix1"), 5);

    // Escape stops: no mark, no position.
    QApplication::setActiveWindow(form.get());
    Key(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(record.engine->playing());
    EXPECT_EQ(Status(), QStringLiteral("Lecture arrêtée"));
    EXPECT_EQ(Playhead("ListVoix1"), -1);
    EXPECT_EQ(Position(), "");
    EXPECT_FALSE(Player()->playing());
}

TEST_F(Window, PlaysFromTheSelectedLineAndLoopsTheMarkedLines)
{
    record.audio = true;
    Open();
    LoadSong("VOIX1:\r\nO4:DC:DO  -0\r\nO4:DC:RE  -0\r\nO4:DC:MI  -0\r\nO4:DC:FA  -0\r\nO4:DC:SOL -0\r\n-\r\n"
             "VOIX2:\r\n-\r\nVOIX3:\r\n-\r\n");
    QApplication::setActiveWindow(form.get());
    PlayFromLine(2);
    ASSERT_NE(record.engine, nullptr);
    EXPECT_EQ(record.engine->blockPosition(), 3 * 5145 - kOnsetSamples);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.path() + "/tmp.vgm")));
    EXPECT_EQ(Status(), "Lecture de la pattern (0:01)");
    PullSound(kOnsetSamples + 1);
    RefreshPlayback();
    EXPECT_EQ(Playhead("ListVoix1"), 2);

    // "Boucle" with lines 1 to 3 marked: the pattern plays into them, then round them.
    ClickBox(Voice(0), 1);
    ClickBox(Voice(0), 3);
    Choose("Boucle1");
    Key(form.get(), Qt::Key_F5);
    const std::uint64_t begin = 2 * 5145 - kOnsetSamples, end = 5 * 5145 - kOnsetSamples;
    PullSound(end + (end - begin) * 3 + 100);
    EXPECT_TRUE(record.engine->playing());
    EXPECT_EQ(record.engine->blockPosition(), begin + 100 - 1);
    RefreshPlayback();
    EXPECT_EQ(Playhead("ListVoix1"), 1);
    PullSound(2 * 5145);
    RefreshPlayback();
    EXPECT_EQ(Playhead("ListVoix1"), 3);
    PullSound(5145); // round again
    RefreshPlayback();
    EXPECT_EQ(Playhead("ListVoix1"), 1);
    // "Boucle" off while it plays: the tune goes on from where it is to its end.
    Key(form.get(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_FALSE(Action("Boucle1")->isChecked());
    EXPECT_TRUE(record.engine->playing());
    PullSound(3 * 5145);
    RefreshPlayback();
    EXPECT_EQ(Playhead("ListVoix1"), 4);
    PullSound(5145);
    EXPECT_FALSE(record.engine->playing());
    // On again, and Escape stops.
    Key(form.get(), Qt::Key_B, Qt::ControlModifier);
    Key(form.get(), Qt::Key_F5);
    EXPECT_TRUE(record.engine->playing());
    Key(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(record.engine->playing());

    // "Écouter comme la console": from the selected line too, the pattern as the console plays it.
    Key(form.get(), Qt::Key_B, Qt::ControlModifier);
    Choose("EcouterConsole1");
    PlayFromLine(2);
    ASSERT_TRUE(record.engine->playing());
    const auto& heard = record.engine->playable()->stream.whole().file;
    ASSERT_NE(PatternPlayable(doc(), true)->stream.whole().file, PatternPlayable(doc(), false)->stream.whole().file);
    EXPECT_EQ(heard, PatternPlayable(doc(), true)->stream.whole().file);
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Lecture de la pattern comme sur la console")));
}

TEST_F(Window, ThePlayheadIsFollowedUnlessTheUserScrollsAway)
{
    record.audio = true;
    Open();
    // The lists scroll together, and a list's playhead must not take the scrolling another list's
    // playhead caused for the user's. The noise's list is shorter, the clipboard under it, so it
    // scrolls first; and it ends first.
    const auto notes = [](int count, const char* line) {
        std::string lines;
        for (int i = 0; i < count; ++i)
            lines += line;
        return lines + "-\r\n";
    };
    LineListView* view = Voice(0);
    LoadSong("VOIX1:\r\n" + notes(200, "O4:DC:DO  -0\r\n") + "VOIX2:\r\n" + notes(120, "O4:DC:DO  -0\r\n") +
             "BRUIT:\r\n" + notes(60, "B1:DC:BLAN-4/PIAN\r\n"));
    ASSERT_LT(List("ListBruit")->viewport()->height(), view->viewport()->height());
    QApplication::setActiveWindow(form.get());
    Key(form.get(), Qt::Key_F5);
    // The line heard is where the user sees it: drawn over its row, green on the list's white.
    const auto greenAt = [&](int row) {
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        if (!view->viewport()->rect().contains(rect))
            return false;
        const QImage image = view->grab().toImage();
        const QColor colour = image.pixelColor(view->viewport()->geometry().topLeft() + rect.center());
        return colour.green() > colour.red() + 30;
    };
    // A tick a line, as the tune goes on, while the lists first scroll and the noise ends; the
    // noise's list, shorter, needs to scroll before the others.
    for (int line = 0; line < 70; ++line) {
        PullSound(5145);
        RefreshPlayback();
    }
    PullSound(80 * 5145);
    RefreshPlayback();
    PullSound(kOnsetSamples + 5145);
    RefreshPlayback();
    EXPECT_EQ(Playhead("ListVoix1"), 150);
    EXPECT_TRUE(greenAt(150));
    for (LineListView* other : {Voice(1), Voice(2), List("ListBruit")})
        EXPECT_EQ(other->verticalScrollBar()->value(), view->verticalScrollBar()->value()) << other->objectName().toStdString();
    EXPECT_FALSE(greenAt(view->rowAt(QPoint(5, 5)) + 1)); // nothing else is marked

    // The user scrolls back to the top: the list stays there while the tune goes on.
    const QPointF inside(20, 20);
    for (int turn = 0; turn < 20; ++turn) { // a wheel turn scrolls a page at most
        QWheelEvent wheel(inside, view->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, 360), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
    }
    PullSound(20 * 5145);
    RefreshPlayback();
    EXPECT_EQ(Playhead("ListVoix1"), 170);
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(greenAt(170));
    // Played again, the list follows again.
    Key(form.get(), Qt::Key_F5);
    PullSound(181 * 5145 + kOnsetSamples);
    RefreshPlayback();
    EXPECT_TRUE(greenAt(180));
}

// A play command that fails is never told as the end of what played before: the box keeps the
// error's own text, and the status bar tells where it lies as the command line does, or nothing.
TEST_F(Window, AFailedPlayIsToldWithItsPlaceNotAsEnded)
{
    struct Case {
        const char* song;
        const char* button;
        const char* tempo; // typed after the note heard, when not empty
        QString error, status;
    };
    const Case cases[] = {
        {"VOIX1:\r\n-\r\nBRUIT:\r\nO4:NO:RE  -0\r\n*\r\n-\r\n", "ButtonPlayPAttern", "",
         "La ligne 'O4:NO:RE  -0' n'est pas une note valide",
         "BRUIT, ligne 1: La ligne 'O4:NO:RE  -0' n'est pas une note valide"},
        {"VOIX1:\r\n-\r\nBP1:\r\nB1:CR:BLAN-2\r\n*\r\nO4:NO:RE  -0\r\n-\r\nListMelodieBruit:\r\nBP1\r\n", "ButtonPlayMelodie", "",
         "La ligne 'O4:NO:RE  -0' n'est pas une note valide",
         "BP1, ligne 3: La ligne 'O4:NO:RE  -0' n'est pas une note valide"},
        {"VOIX1:\r\n-\r\nVOIX2:\r\nOX:NO:DO  -5\r\n-\r\n", "ButtonPlayPAttern", "", "'X' n'est pas une valeur entière correcte",
         "VOIX2, ligne 1: 'X' n'est pas une valeur entière correcte"},
        {"VOIX1:\r\n-\r\n", "ButtonPlayPAttern", "30", "Division flottante par zéro", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.song);
        record.audio = true;
        Open();
        LoadSong(c.song);
        // A note entered in the first voice, heard to its end.
        Click(Voice(0), 0);
        Press("Button10");
        QSignalSpy ended(Playback(), &PlaybackController::ended);
        PullSound(5 * 5145);
        ASSERT_TRUE(ended.wait(5000));
        ASSERT_EQ(Status(), QStringLiteral("Lecture terminée"));
        if (*c.tempo) {
            auto* spin = W<QSpinBox>("SpinBPM");
            spin->setFocus();
            Key(spin, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(spin, c.tempo);
        }
        if (std::string_view(c.button) == "ButtonPlayMelodie")
            ShowTab(1);
        Press(c.button);
        EXPECT_EQ(record.errors, std::vector<QString>{c.error});
        EXPECT_EQ(Status(), c.status);
        EXPECT_FALSE(record.engine->playing());
    }
}

TEST_F(Window, TheComposerShowsTheMelodyRowAndTheSlotLineHeard)
{
    record.audio = true;
    Open();
    LoadSong("VOIX1:\r\nO4:NO:DO  -0\r\n*\r\n-\r\n*\r\n*\r\n-\r\n");
    Click(Voice(0), 0, Qt::RightButton);
    Choose("AffecterlaPattern11");
    ShowTab(1);
    Press("Button14");
    Press("Button14"); // two rows of V1P1: four steps each, its "-" lines left out
    Press("ButtonPlayMelodie");
    ASSERT_NE(record.engine, nullptr);
    PullSound(7 * 5145 + kOnsetSamples); // step 6: row 1, the slot's third step, its line 3
    RefreshPlayback();
    EXPECT_EQ(Playhead("ListMelodieV1"), 1);
    EXPECT_EQ(Playhead("ListV1P1"), 3);
    EXPECT_EQ(Playhead("ListMelodieV2"), 1);
    EXPECT_EQ(Playhead("ListV2P1"), -1);
    EXPECT_EQ(Playhead("ListVoix1"), -1); // the pattern's lists are not what plays
    // One voice a row, its note ended by the row's "-" before the row ends: nothing drifts or is cut.
    EXPECT_EQ(Status(), QStringLiteral("Lecture de la mélodie (0:01)"));
}

// A slot whose group is scrolled out of the composer's sight is brought into it while one of its
// lines is heard, as the lists follow the playhead; once the user scrolls the groups elsewhere,
// they stay there until the next tune.
TEST_F(Window, TheComposerBringsTheSlotHeardIntoSight)
{
    record.audio = true;
    Open();
    form->resize(737, 752 + form->menuBar()->height());
    LoadSong("BP1:\r\nB1:NO:BLAN-0\r\n*\r\n*\r\n*\r\nB2:NO:PERI-0\r\n*\r\n*\r\n*\r\n-\r\n"
             "ListMelodieBruit:\r\nBP1\r\nBP1\r\n");
    ShowTab(1);
    auto* area = W<QScrollArea>("ScrollPatterns");
    QWidget* sight = area->viewport();
    LineListView* slot = List("ListBP1");
    const auto heardInSight = [&] {
        const int row = Playhead("ListBP1");
        const QRect rect = slot->visualRect(slot->model()->index(row, 0));
        return row >= 0 && sight->rect().contains(QRect(slot->viewport()->mapTo(sight, rect.topLeft()), rect.size()));
    };
    ASSERT_EQ(area->verticalScrollBar()->value(), 0);
    ASSERT_FALSE(sight->rect().contains(slot->mapTo(sight, QPoint(0, 0)))); // the noise's group is below

    Press("ButtonPlayMelodie");
    ASSERT_NE(record.engine, nullptr);
    PullSound(5145 + kOnsetSamples); // step 0: the slot's first line
    RefreshPlayback();
    EXPECT_EQ(Playhead("ListBP1"), 0);
    EXPECT_TRUE(heardInSight());

    // The wheel between the lists takes the groups back up: the next line heard leaves them there.
    const QPointF point(2, sight->height() / 2.0);
    ASSERT_EQ(qobject_cast<LineListView*>(sight->childAt(point.toPoint())), nullptr);
    QWheelEvent wheel(point, sight->mapToGlobal(point), QPoint(), QPoint(0, 120 * 20), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(sight, &wheel);
    QApplication::processEvents();
    const int away = area->verticalScrollBar()->value();
    PullSound(4 * 5145);
    RefreshPlayback();
    EXPECT_EQ(Playhead("ListBP1"), 4);
    EXPECT_EQ(area->verticalScrollBar()->value(), away);
    EXPECT_FALSE(heardInSight());

    // The next tune is followed again.
    Press("ButtonPlayMelodie");
    PullSound(5145 + kOnsetSamples);
    RefreshPlayback();
    EXPECT_TRUE(heardInSight());
}

// Two slots heard at once, too far apart for the composer's area to show both (the first
// voice's group at the top, the noise's at the bottom): the area stays where one of them is in
// sight, instead of being pulled from one to the other as each voice's line changes. The line
// heard shows whole in its slot once the slot scrolls, not cut by the slot's lower edge.
TEST_F(Window, TheComposerStaysOnASlotHeardWhileAnotherPlaysOutOfSight)
{
    record.audio = true;
    Open();
    form->resize(737, 752 + form->menuBar()->height());
    std::string song = "V1P1:\r\n";
    for (int i = 0; i < 40; ++i)
        song += "O4:DC:DO  -0\r\n";
    song += "-\r\nBP1:\r\n";
    for (int i = 0; i < 40; ++i)
        song += "B1:DC:BLAN-0\r\n";
    LoadSong(song + "-\r\nListMelodieV1:\r\nV1P1\r\nListMelodieBruit:\r\nBP1\r\n");
    ShowTab(1);
    auto* area = W<QScrollArea>("ScrollPatterns");
    QWidget* sight = area->viewport();
    const auto inSight = [&](const QString& name) {
        LineListView* slot = List(name);
        const int row = Playhead(name);
        const QRect rect = slot->visualRect(slot->model()->index(row, 0));
        return row >= 0 && slot->viewport()->rect().contains(rect) &&
               sight->rect().contains(QRect(slot->viewport()->mapTo(sight, rect.topLeft()), rect.size()));
    };
    ASSERT_EQ(area->verticalScrollBar()->value(), 0);
    ASSERT_FALSE(sight->rect().contains(List("ListBP1")->mapTo(sight, QPoint(0, 0))));

    QSignalSpy moved(area->verticalScrollBar(), &QScrollBar::valueChanged);
    Press("ButtonPlayMelodie");
    ASSERT_NE(record.engine, nullptr);
    PullSound(kOnsetSamples);
    for (int step = 0; step < 30; ++step) {
        SCOPED_TRACE(step);
        PullSound(5145);
        RefreshPlayback();
        ASSERT_EQ(Playhead("ListV1P1"), step);
        ASSERT_EQ(Playhead("ListBP1"), step);
        EXPECT_TRUE(inSight("ListV1P1"));
    }
    EXPECT_EQ(moved.count(), 0);

    // The wheel takes the first slot's lines back to its top: its line heard is out of sight
    // (though its group is not), and the noise's is brought in.
    QWidget* first = List("ListV1P1")->viewport();
    const QPointF point(10, 10);
    QWheelEvent wheel(point, first->mapToGlobal(point), QPoint(), QPoint(0, 120 * 20), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(first, &wheel);
    QApplication::processEvents();
    PullSound(5145);
    RefreshPlayback();
    EXPECT_FALSE(inSight("ListV1P1"));
    EXPECT_TRUE(inSight("ListBP1"));
}

// F6 plays the melody before the composer was ever shown; shown while it plays, the composer's
// lists take up the playhead.
TEST_F(Window, TheMelodyPlaysBeforeTheComposerIsShown)
{
    record.audio = true;
    Open();
    LoadSong("V1P1:\r\nO4:NO:DO  -0\r\n*\r\nO4:NO:RE  -0\r\n*\r\n-\r\nListMelodieV1:\r\nV1P1\r\nV1P1\r\n");
    ASSERT_EQ(form->findChild<LineListView*>("ListMelodieV1"), nullptr);
    QApplication::setActiveWindow(form.get());
    Key(form.get(), Qt::Key_F6);
    ASSERT_NE(record.engine, nullptr);
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Lecture de la mélodie")));
    PullSound(7 * 5145 + kOnsetSamples); // step 6: row 1, the slot's third line
    RefreshPlayback();
    ASSERT_TRUE(record.engine->playing());
    ShowTab(1);
    EXPECT_EQ(Playhead("ListMelodieV1"), 1);
    EXPECT_EQ(Playhead("ListV1P1"), 2);
}

// « Écouter comme la console » without « Tempo précis »: the console's notes last their own
// rounded frames, so its melody ends elsewhere than the editor's; "Boucle" goes round at the end
// of the sound heard, and the position counts to it.
TEST_F(Window, TheConsoleTuneLoopsAtTheEndOfItsOwnSound)
{
    record.audio = true;
    Open();
    LoadSong("V1P1:\r\nO4:NO:DO  -0\r\n*\r\n*\r\n*\r\nO4:CR:MI  -0\r\n*\r\n-\r\n"
             "ListMelodieV1:\r\nV1P1\r\nV1P1\r\nV1P1\r\n");
    W<QSpinBox>("SpinBPM")->setValue(97);
    ASSERT_FALSE(doc().tempo.exact);
    Choose("EcouterConsole1");
    Choose("Boucle1");
    QApplication::setActiveWindow(form.get());
    Key(form.get(), Qt::Key_F6);
    ASSERT_NE(record.engine, nullptr);
    const auto tune = record.engine->playable();
    const std::uint64_t end = tune->stream.samples(), first = tune->timeline.steps.front().sample;
    ASSERT_NE(TuneTimeline(doc(), Tune::Melody, false).samples, end); // the editor's timing would end elsewhere
    PullSound(end + 100);
    EXPECT_TRUE(record.engine->playing());
    // The sound of a loop's first line starts a little before its writes, never before 0.
    EXPECT_EQ(record.engine->blockPosition(), (first > kOnsetSamples ? first - kOnsetSamples : 0) + 100 - 1);
    RefreshPlayback();
    EXPECT_TRUE(Position().endsWith(QStringLiteral(" / ") + Status().section('(', 1).section(')', 0, 0)));
}

// "Boucle" on a melody that marks a loop row goes round from that row: the intro is heard once,
// as the editor plays it and as the console does.
TEST_F(Window, TheMelodysLoopGoesRoundFromItsLoopRow)
{
    record.audio = true;
    Open();
    LoadSong("V1P1:\r\nO4:NO:DO  -0\r\n*\r\n*\r\n*\r\n-\r\nV1P2:\r\nO4:NO:MI  -0\r\n*\r\n*\r\n*\r\n-\r\n"
             "ListMelodieV1:\r\nV1P1\r\nV1P2\r\nV1P1\r\nBOUCLE:\r\n2\r\n");
    Choose("Boucle1");
    QApplication::setActiveWindow(form.get());
    for (const bool console : {false, true}) {
        SCOPED_TRACE(console ? "console" : "editor");
        if (console)
            Choose("EcouterConsole1");
        Key(form.get(), Qt::Key_F6);
        ASSERT_NE(record.engine, nullptr);
        const auto tune = record.engine->playable();
        const std::uint64_t end = tune->stream.samples();
        const auto row1 = std::find_if(tune->timeline.steps.begin(), tune->timeline.steps.end(),
                                       [](const TimelineStep& step) { return step.row == 1; });
        ASSERT_NE(row1, tune->timeline.steps.end());
        ASSERT_GT(row1->sample, tune->timeline.steps.front().sample);
        PullSound(end + 100);
        EXPECT_TRUE(record.engine->playing());
        // Past the end: back at the second row's sound, a little before its writes.
        EXPECT_EQ(record.engine->blockPosition(), row1->sample - kOnsetSamples + 100 - 1);
        Key(form.get(), Qt::Key_Escape);
    }
}

// « Écouter comme la console » without « Tempo précis »: "Jouer à partir d'ici", the playhead and
// "Boucle" on marked lines follow the console's own times, not the editor's steps.
TEST_F(Window, FromHereAndTheMarkedLoopFollowTheConsolesTimes)
{
    record.audio = true;
    Open();
    LoadSong("VOIX1:\r\nO4:NO:DO  -0\r\n*\r\n*\r\n*\r\nO4:CR:MI  -5\r\n*\r\nO4:NO:SOL -9\r\n*\r\n*\r\n*\r\n-\r\n"
             "VOIX2:\r\n-\r\nVOIX3:\r\n-\r\n");
    W<QSpinBox>("SpinBPM")->setValue(97);
    Choose("EcouterConsole1");
    const std::uint64_t frame = 735, mi = 30 * frame, sol = 45 * frame; // a quarter note: 30 frames at 97 BPM
    ASSERT_NE(TuneTimeline(doc(), Tune::Pattern, false).lineSpan(0, 0, 4)->first, mi); // the editor's steps fall elsewhere
    QApplication::setActiveWindow(form.get());
    PlayFromLine(4);
    ASSERT_NE(record.engine, nullptr);
    EXPECT_EQ(record.engine->blockPosition(), mi - kOnsetSamples);
    PullSound(kOnsetSamples + 1);
    RefreshPlayback();
    EXPECT_EQ(Playhead("ListVoix1"), 4);

    // Lines 4 and 5 marked: round MI's frames, not the editor's two steps.
    ClickBox(Voice(0), 4);
    ClickBox(Voice(0), 5);
    Choose("Boucle1");
    PlayFromLine(4);
    ASSERT_EQ(record.engine->blockPosition(), mi - kOnsetSamples);
    PullSound(sol - mi + 100);
    EXPECT_TRUE(record.engine->playing());
    EXPECT_EQ(record.engine->blockPosition(), mi - kOnsetSamples + 100 - 1);
}

TEST_F(Window, WithoutASoundOutputTheTunesGoToThePlayer)
{
    record.audio = true;
    record.audioProblem = "pas de périphérique";
    Open({"/usr/bin/tail", {"-f"}});
    Press("ButtonPlayPAttern");
    EXPECT_EQ(Status(), QStringLiteral("Aucune sortie audio (pas de périphérique) : les notes saisies ne sont pas "
                                       "jouées et les lectures passent par VGMPLAY."));
    EXPECT_TRUE(Player()->playing());
    EXPECT_EQ(Player()->lastArguments(), (QStringList{"-f", "tmp.vgm"}));
    // Said once.
    Press("ButtonPlayPAttern");
    EXPECT_EQ(Status(), "Lecture de la pattern (0:00)");
    // A note is not heard, and the tune plays on.
    const qint64 playing = Player()->processId();
    Click(Voice(0), 0);
    Press("Button1");
    EXPECT_EQ(Player()->processId(), playing);
    EXPECT_EQ(record.engine, nullptr);
}

TEST_F(Window, ImportsAMidiFileIntoTheVoices)
{
    const std::string midi = dir.path() + "/tune.mid";
    ASSERT_EQ(test::Run({"abc2midi", test::DataPath("midi/lengths.abc"), "-o", midi}, dir.path() + "/log"), 0);
    LoadSong("VOIX1:\r\nO4:DC:DO  -0\r\n-\r\nVOIX2:\r\n-\r\nVOIX3:\r\n-\r\n");
    const Texts before = doc().voices[0].lines().strings();

    // Cancelled in the dialog: nothing changes.
    record.nextFile = QString::fromStdString(midi);
    Choose("ImporterMidi1");
    EXPECT_EQ(record.filters.back(), "Fichier MIDI (*.mid)|*.MID");
    ASSERT_EQ(record.midiSummaries.size(), 1u);
    EXPECT_FALSE(record.midiSummaries[0].empty());
    EXPECT_EQ(doc().voices[0].lines(), before);

    record.midiParts = ImportOptions{};
    Choose("ImporterMidi1");
    EXPECT_EQ(doc().voices[0].at(0).substr(0, 11), "O3:BL:DO  -"); // the volume comes from the notes
    EXPECT_EQ(doc().voices[0].lines().back(), "-");
    // The tune arranged: its first slot, named by the melody; the tempo exact at the file's 90.
    EXPECT_EQ(doc().melody[0].at(0), "V1P1");
    EXPECT_FALSE(doc().patterns[0].empty());
    EXPECT_EQ(W<QSpinBox>("SpinBPM")->value(), 90);
    EXPECT_EQ(doc().tempo.bpm, 90);
    EXPECT_TRUE(doc().tempo.exact);
    EXPECT_TRUE(form->isWindowModified());
    // The import is a new song: a later save never writes it over the song open before.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Sonorak - Sans titre[*]"));
    // One short line in the status bar; the report behind "Détails…".
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Import de tune.mid : 7 notes placées, 90 BPM, module de ")))
        << Status().toStdString();
    auto* details = W<QPushButton>("BoutonDetailsImport");
    ASSERT_TRUE(details->isVisible());
    Press(details);
    auto* report = form->findChild<QDialog*>("RapportImport");
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->isVisible());
    const QString text = report->findChild<QPlainTextEdit*>("TexteRapportImport")->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Tempo : 90 BPM (« Tempo précis »"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nModule : "))) << text.toStdString();
    report->close();
    EXPECT_EQ(Action("Annuler1")->text(), QStringLiteral("Annuler l'import de tune.mid"));
    Choose("Annuler1");
    EXPECT_EQ(doc().voices[0].lines(), before);
    EXPECT_TRUE(doc().melody[0].empty());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Sonorak - song.mus[*]"));

    // A file that is no MIDI file: the error box, in French, and nothing changed.
    test::WriteFile(dir.path() + "/bad.mid", "MThd no more");
    record.nextFile = QString::fromStdString(dir.path() + "/bad.mid");
    Choose("ImporterMidi1");
    ASSERT_EQ(record.errors.size(), 1u);
    EXPECT_EQ(doc().voices[0].lines(), before);
}

TEST_F(Window, ImportsAVgmFileIntoTheVoices)
{
    // A PAL song rendered here, rows of 6 frames at 50 Hz: it comes back as it was, PAL.
    Document song;
    song.tempo = Tempo{125, true, true};
    const Texts voice1{"O3:NO:LA  -0/PIAN", "*", "*", "*", "O4:DC:DO  -2", "O4:CR:MI  -4", "*", "O5:DC:SOL -1", "-"};
    song.voices[0].assign(voice1);
    song.noise.assign({"B1:CR:BLAN-3/PIZZ", "*", "-"});
    MemorySink vgm;
    RenderPattern(song, vgm);
    const std::string path = dir.path() + "/tune.vgm";
    test::WriteFile(path, std::string(vgm.bytes.begin(), vgm.bytes.end()));
    LoadSong("VOIX1:\r\nO4:DC:DO  -0\r\n-\r\nVOIX2:\r\n-\r\nVOIX3:\r\n-\r\n");
    const Texts before = doc().voices[0].lines().strings();
    ASSERT_FALSE(W<QCheckBox>("CheckBoxFreq")->isChecked());
    const bool exactBefore = W<QCheckBox>("CheckBoxTempoPrecis")->isChecked();

    record.nextFile = QString::fromStdString(path);
    Choose("ImporterVgm1");
    EXPECT_EQ(record.filters.back(), "Fichier VGM (*.vgm *.vgz)|*.vgm;*.vgz");
    EXPECT_EQ(doc().voices[0].lines(), voice1);
    EXPECT_EQ(doc().noise.lines(), (Texts{"B1:CR:BLAN-3/PIZZ", "*", "O4:NO:##  -F", "*", "*", "*", "O4:CR:##  -F", "*", "-"}));
    EXPECT_EQ(doc().melody[0].at(0), "V1P1");
    EXPECT_EQ(W<QSpinBox>("SpinBPM")->value(), 125);
    EXPECT_TRUE(W<QCheckBox>("CheckBoxFreq")->isChecked());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Sonorak - Sans titre[*]"));
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Import de tune.vgm : 5 notes placées, 125 BPM, module de ")))
        << Status().toStdString();
    Press(W<QPushButton>("BoutonDetailsImport"));
    auto* report = form->findChild<QDialog*>("RapportImport");
    ASSERT_NE(report, nullptr);
    const QString text = report->findChild<QPlainTextEdit*>("TexteRapportImport")->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Tempo : 125 BPM (« Tempo précis », une ligne pour 6 trames du fichier à 50 Hz)")))
        << text.toStdString();
    report->close();
    form->activateWindow(); // as the window manager gives it back the keys
    QApplication::processEvents();
    EXPECT_EQ(Action("Annuler1")->text(), QStringLiteral("Annuler l'import de tune.vgm"));
    // Undone, the import takes its tempo with it, in the document and in the boxes; redone, it
    // brings it back.
    for (const Qt::Key key : {Qt::Key_Z, Qt::Key_Y}) {
        const bool undone = key == Qt::Key_Z;
        SCOPED_TRACE(undone ? "Ctrl+Z" : "Ctrl+Y");
        Key(form.get(), key, Qt::ControlModifier);
        EXPECT_EQ(doc().voices[0].lines(), undone ? before : voice1);
        EXPECT_EQ(doc().tempo, (undone ? Tempo{120, false, exactBefore} : Tempo{125, true, true}));
        EXPECT_EQ(W<QSpinBox>("SpinBPM")->value(), undone ? 120 : 125);
        EXPECT_EQ(W<QCheckBox>("CheckBoxFreq")->isChecked(), !undone);
        EXPECT_EQ(W<QCheckBox>("CheckBoxTempoPrecis")->isChecked(), undone ? exactBefore : true);
        // The user's own choice is what the next session starts with.
        EXPECT_EQ(Preferences::exactTempo(), exactBefore);
    }
    Press("CheckBoxTempoPrecis");
    EXPECT_EQ(Preferences::exactTempo(), W<QCheckBox>("CheckBoxTempoPrecis")->isChecked());
    Press("CheckBoxTempoPrecis");
    Choose("Annuler1");
    EXPECT_EQ(doc().voices[0].lines(), before);

    // Dropped on the window, as a file manager drops it.
    ASSERT_TRUE(Drop(QUrl::fromLocalFile(QString::fromStdString(path))));
    EXPECT_EQ(doc().voices[0].lines(), voice1);
    Choose("Annuler1");

    // A file for another chip: the error box says why, and nothing changed.
    std::string other(vgm.bytes.begin(), vgm.bytes.end());
    other[0x10] = 1; // a YM2413 clock
    test::WriteFile(dir.path() + "/fm.vgm", other);
    record.nextFile = QString::fromStdString(dir.path() + "/fm.vgm");
    Choose("ImporterVgm1");
    ASSERT_EQ(record.errors.size(), 1u);
    EXPECT_TRUE(record.errors[0].contains("YM2413")) << record.errors[0].toStdString();
    EXPECT_EQ(doc().voices[0].lines(), before);
}

TEST_F(Window, ExportsTheSongForCvbasic)
{
    LoadSong("VOIX1:\r\nO4:DC:DO  -0/PIZZ\r\nO4:DC:RE  -0\r\n-\r\nV1P1:\r\nO4:CR:MI  -0\r\n*\r\n-\r\n"
             "ListMelodieV1:\r\nV1P1\r\n");
    const std::string bas = dir.path() + "/song.bas";
    record.nextFile = QString::fromStdString(bas);
    // From the pattern editor: the voice lists.
    Choose("ExporterCvbasic1");
    EXPECT_EQ(record.filters.back(), "Musique CVBasic (*.bas)|*.bas");
    std::string text = test::ReadFile(bas);
    // The closing "-" is a step of the pattern: silence.
    EXPECT_NE(text.find("\tMUSIC C5W,-,-\r\n\tMUSIC D5Y,-,-\r\n\tMUSIC -,-,-\r\n\tMUSIC REPEAT"), std::string::npos) << text;
    // 120 BPM without "Tempo précis" is heard at 128,6: 5,83 ticks a line.
    EXPECT_EQ(Status(), QStringLiteral("Musique CVBasic écrite dans %1, 2 remarques").arg(QString::fromStdString(bas)));
    Press(W<QPushButton>("BoutonDetailsImport"));
    auto* report = form->findChild<QDialog*>("RapportImport");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->windowTitle(), QStringLiteral("Ce que CVBasic ne peut pas dire"));
    EXPECT_TRUE(report->findChild<QPlainTextEdit*>("TexteRapportImport")->toPlainText().contains(QStringLiteral("Pizz → piano (W)")));
    report->close();
    // From the melody composer: the melody; at an exact 125 BPM, nothing to remark.
    auto* exact = W<QCheckBox>("CheckBoxTempoPrecis");
    if (!exact->isChecked())
        QTest::mouseClick(exact, Qt::LeftButton, {}, QPoint(8, exact->height() / 2));
    ASSERT_TRUE(doc().tempo.exact);
    auto* spin = W<QSpinBox>("SpinBPM");
    spin->setFocus();
    Key(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, "125");
    ASSERT_EQ(doc().tempo.bpm, 125);
    ShowTab(1);
    Choose("ExporterCvbasic1");
    text = test::ReadFile(bas);
    EXPECT_NE(text.find("\tMUSIC E5Y,-,-\r\n\tMUSIC S,-,-\r\n\tMUSIC REPEAT"), std::string::npos) << text;
    EXPECT_EQ(Status(), QStringLiteral("Musique CVBasic écrite dans %1").arg(QString::fromStdString(bas)));
    EXPECT_FALSE(W<QPushButton>("BoutonDetailsImport")->isVisible());
}

TEST_F(Window, SaysWhichNotesTheChipCannotPlay)
{
    Open({"/usr/bin/tail", {"-f"}});
    LoadSong("VOIX1:\r\nO4:NO:DO  -0\r\n*\r\n*\r\n*\r\nO1:DC:SOL#-3\r\nO0:DC:##  -F\r\n-\r\n"
             "V2P1:\r\nO1:DC:LA  -0\r\nO0:BL:DO  -0\r\n");
    const auto colour = [](LineListView* view, int row) { return view->model()->index(row, 0).data(Qt::ForegroundRole); };
    const auto tip = [](LineListView* view, int row) { return view->model()->index(row, 0).data(Qt::ToolTipRole).toString(); };
    EXPECT_FALSE(colour(Voice(0), 0).isValid());
    EXPECT_TRUE(colour(Voice(0), 4).isValid()); // SOL# of octave 1: a period over 1023
    EXPECT_TRUE(tip(Voice(0), 4).startsWith(QStringLiteral("Période")));
    EXPECT_FALSE(colour(Voice(0), 5).isValid()); // a rest is silent
    ShowTab(1);
    EXPECT_FALSE(colour(List("ListV2P1"), 0).isValid()); // LA of octave 1 fits
    EXPECT_TRUE(colour(List("ListV2P1"), 1).isValid());
    EXPECT_FALSE(colour(List("ListMelodieV1"), 0).isValid());

    const auto said = [this](const char* button) {
        Press(button);
        return Status().toStdString();
    };
    EXPECT_NE(said("ButtonGenerateCode").find("Attention : 1 note trop grave"), std::string::npos);
    EXPECT_NE(said("ButtonPlayPAttern").find("Lecture de la pattern"), std::string::npos);
    EXPECT_NE(Status().toStdString().find("dans VOIX1 à la ligne 5"), std::string::npos);
    ShowTab(2);
    EXPECT_NE(said("Button31").find("dans V2P1 à la ligne 2"), std::string::npos);
    // The bytes stay those of the tables: the module holds the wrapped period as ever.
    EXPECT_TRUE(record.errors.empty());
}

TEST_F(Window, ALoopingMelodyIsExportedWithTheLoopsAndTheFadeAsked)
{
    // Rows of 4 and 8 steps of 7 frames; the loop on the second.
    LoadSong("V1P1:\r\nO4:NO:LA  -0\r\n*\r\n*\r\n*\r\nV1P2:\r\nO4:BL:DO  -0\r\n*\r\n*\r\n*\r\n*\r\n*\r\n*\r\n*\r\n"
             "ListMelodieV1:\r\nV1P1\r\nV1P2\r\nBOUCLE:\r\n2\r\n");
    ShowTab(1);
    const std::uint64_t intro = 4 * 7 * 735, loop = 8 * 7 * 735;
    const std::size_t dialogs = record.filters.size();
    // Cancelled: no file dialog, no file.
    record.nextFile = QString::fromStdString(dir.path() + "/never.wav");
    Choose("ExporterAudio1");
    ASSERT_EQ(record.loopsShown.size(), 1u);
    EXPECT_EQ(record.loopsShown[0].loops, 2); // the defaults the first time
    EXPECT_EQ(record.loopsShown[0].fadeSeconds, 5);
    EXPECT_EQ(record.filters.size(), dialogs);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/never.wav"));
    // Three loops without a fade: the intro and the loop three times; the choice is kept.
    record.audioLoops = sonorak::AudioLoops{3, 0};
    record.nextFile = QString::fromStdString(dir.path() + "/looped.wav");
    Choose("ExporterAudio1");
    EXPECT_EQ(test::ReadFile(dir.path() + "/looped.wav").size(), 44 + 4 * (intro + 3 * loop));
    record.audioLoops.reset();
    Choose("ExporterAudio1");
    ASSERT_EQ(record.loopsShown.size(), 3u);
    EXPECT_EQ(record.loopsShown[2].loops, 3);
    EXPECT_EQ(record.loopsShown[2].fadeSeconds, 0);
    // A melody that plays once asks nothing and is recorded once.
    Choose("UneFois1");
    record.nextFile = QString::fromStdString(dir.path() + "/once.wav");
    Choose("ExporterAudio1");
    EXPECT_EQ(record.loopsShown.size(), 3u);
    EXPECT_EQ(test::ReadFile(dir.path() + "/once.wav").size(), 44 + 4 * (intro + loop));
}

TEST_F(Window, ExportsTheTuneAsSound)
{
    LoadSong("VOIX1:\r\nO4:NO:LA  -0\r\n*\r\n*\r\n*\r\n-\r\nV1P1:\r\nO4:DC:LA  -0\r\nListMelodieV1:\r\nV1P1\r\nV1P1\r\n");
    // From the pattern editor: the pattern; a name typed without extension gets ".wav".
    record.nextFile = QString::fromStdString(dir.path() + "/pattern");
    Choose("ExporterAudio1");
    EXPECT_EQ(record.filters.back(), QStringLiteral("Son de l'éditeur (*.wav *.flac *.ogg)|*.wav;*.flac;*.ogg"));
    const std::string wav = test::ReadFile(dir.path() + "/pattern.wav");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.size(), 44u + 5 * 7 * 735 * 4); // five steps of 7 frames
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Son écrit dans")));

    // From the melody composer: the melody, as FLAC. The export reads the song: the melody
    // lists stay as they are, unpadded, and nothing is added to the history.
    ShowTab(1);
    const QString undo = Action("Annuler1")->text();
    const bool undoable = Action("Annuler1")->isEnabled();
    record.nextFile = QString::fromStdString(dir.path() + "/melody.flac");
    Choose("ExporterAudio1");
    EXPECT_EQ(test::ReadFile(dir.path() + "/melody.flac").substr(0, 4), "fLaC");
    EXPECT_EQ(doc().melody[0].lines(), (Texts{"V1P1", "V1P1"}));
    EXPECT_TRUE(doc().melody[1].empty());
    EXPECT_TRUE(doc().melody[2].empty());
    EXPECT_EQ(Action("Annuler1")->text(), undo);
    EXPECT_EQ(Action("Annuler1")->isEnabled(), undoable);
    EXPECT_FALSE(form->isWindowModified());

    // "Écouter comme la console": the export writes what "Jouer" then plays, the console's
    // rendering and not the editor's, and its dialog says so.
    ShowTab(0);
    Choose("EcouterConsole1");
    ASSERT_TRUE(Action("EcouterConsole1")->isChecked());
    record.nextFile = QString::fromStdString(dir.path() + "/console.wav");
    Choose("ExporterAudio1");
    EXPECT_EQ(record.filters.back(), QStringLiteral("Son de la console (*.wav *.flac *.ogg)|*.wav;*.flac;*.ogg"));
    const std::string console = test::ReadFile(dir.path() + "/console.wav");
    ASSERT_TRUE(ExportAudio(doc(), AudioSource::ConsolePattern, dir.path() + "/reference.wav"));
    EXPECT_EQ(console, test::ReadFile(dir.path() + "/reference.wav"));
    EXPECT_NE(console, wav);
    Choose("EcouterConsole1");

    // An extension no format has: the error box, and no file.
    record.nextFile = QString::fromStdString(dir.path() + "/tune.mp3");
    Choose("ExporterAudio1");
    ASSERT_EQ(record.errors.size(), 1u);
    EXPECT_TRUE(record.errors[0].startsWith("Format audio inconnu"));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.path() + "/tune.mp3")));
}

TEST_F(Window, GenererLeCodeAndJouerTellTheRowsTheConsoleMisreads)
{
    Open({"/usr/bin/tail", {"-f"}});
    LoadSong(JoinLines({"V1P1:", "O4:CR:DO  -0", "*", "-", "V3P5:", "O4:CR:MI  -0", "*", "-", "ListMelodieV1:", "V1P1",
                        "ListMelodieV2:", "ListMelodieV3:", "V3P5"}));
    const QString misread = QStringLiteral("Sur la console, la ligne 1 de la mélodie est mal lue (« V3P5 » de la voix 3 "
                                           "n'y a pas de numéro de son) ; « Tempo précis » l'écrit juste");
    ShowTab(2);
    Press("Button31");
    EXPECT_EQ(Status(), misread);
    ShowTab(1);
    Press("ButtonPlayMelodie");
    EXPECT_TRUE(Status().contains(misread)) << Status().toStdString();
    ShowTab(0);
    Press("CheckBoxTempoPrecis");
    ShowTab(2);
    Press("Button31");
    EXPECT_EQ(Status(), "");
}

TEST_F(Window, TempoPrecisAndHearingTheConsole)
{
    Open({"/usr/bin/tail", {"-f"}});
    LoadSong(test::ReadFile(test::DataPath("worked_example.mus")));
    auto* heard = W<QLabel>("LabelTempoEntendu");
    auto* memo = W<QPlainTextEdit>("MemoCode2");
    // At 120 BPM a line lasts 7 frames: 128.6 BPM is heard; with PAL 6 frames of 1/50 s, 125.
    EXPECT_EQ(heard->text(), "= 128,6 BPM");
    Press("CheckBoxFreq");
    EXPECT_EQ(heard->text(), "= 125 BPM");
    Press("CheckBoxFreq");

    ShowTab(2);
    Press("Button31");
    EXPECT_TRUE(memo->toPlainText().endsWith("_Melodie:\n.dw 0x003F\n.db 0x42,0x07\n.dw 0x0023\n.db 0x02\n.dw _Melodie"));
    EXPECT_EQ(Status(), QStringLiteral("Sur la console, les voix de la ligne 1 de la mélodie se décalent de 2 trames ; "
                                       "« Tempo précis » supprime ce décalage"));

    ShowTab(0);
    Press("CheckBoxTempoPrecis");
    EXPECT_TRUE(doc().tempo.exact);
    EXPECT_EQ(heard->text(), "= 120 BPM");
    ShowTab(2);
    Press("Button31");
    EXPECT_TRUE(memo->toPlainText().endsWith("_Melodie:\n.dw 0x003C\n.db 0x42,0x07\n.dw 0x001E\n.db 0x02\n.dw _Melodie"));
    EXPECT_EQ(Status(), "");

    // "Écouter comme la console": the melody as the module plays on the console.
    QAction* console = Action("EcouterConsole1");
    ASSERT_NE(console, nullptr);
    console->trigger();
    ShowTab(1);
    Press("ButtonPlayMelodie");
    MemorySink expected;
    os7::RenderConsoleMelody(doc(), expected);
    EXPECT_EQ(test::ReadFile(dir.path() + "/tmp.vgm"), std::string(expected.bytes.begin(), expected.bytes.end()));
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Lecture de la mélodie comme sur la console")));
    form->close();

    // Both choices stay.
    Open();
    EXPECT_TRUE(Action("EcouterConsole1")->isChecked());
    EXPECT_TRUE(W<QCheckBox>("CheckBoxTempoPrecis")->isChecked());
    EXPECT_TRUE(doc().tempo.exact);
}

TEST_F(Window, DrumsOnTheNoiseVoiceAndInstruments)
{
    // The noise's list: a press makes it the active voice and selects "Bruit" in the Voix group;
    // the note keys are drum pads.
    LineListView* noise = List("ListBruit");
    Click(noise, 0);
    EXPECT_EQ(Base(noise), kYellow);
    EXPECT_TRUE(Radio("Voix", 3)->isChecked());
    Press("Button3"); // RE: the snare, white noise at N/1024 with the "Piano" decay
    Press("Button1"); // DO: the kick
    EXPECT_EQ(doc().noise.lines(), (Texts{"B1:NO:BLAN-0/PIAN", "*", "*", "*", "B2:NO:PERI-0/PIZZ", "*", "*", "*", "-"}));

    // An instrument chosen in the window goes with the tone notes entered, and with the selected note.
    Click(Voice(0), 0);
    auto* instrument = W<QComboBox>("ComboInstrument");
    instrument->setFocus();
    Key(instrument, Qt::Key_Down); // "Piano"
    Press("Button1");
    EXPECT_EQ(doc().voices[0].lines(), (Texts{"O4:NO:DO  -0/PIAN", "*", "*", "*", "-"}));
    Click(Voice(0), 0);
    Key(instrument, Qt::Key_Down); // "Pizz", for the selected note
    EXPECT_EQ(doc().voices[0].at(0), "O4:NO:DO  -0/PIZZ");

    // The code view shows the noise's block; the module its slots, table entries and row. The
    // kick's "Pizz" from 0 stops at 14 after 7 frames: its note ends at the 8th, then it is silent.
    Press("ButtonGenerateCode");
    EXPECT_TRUE(W<CodeView>("MemoCode")->toPlainText().endsWith(
        "bruit:\n.db 0x02,0x05,0x1E,0x1F,0x33\n.db 0x02,0x02,0x08,0x28,0x11\n.db 0x00,0x00,0xF2,0x16\n.db 0x10"));
    Click(noise, 0, Qt::RightButton);
    Choose("AffecterlaPattern11");
    EXPECT_EQ(doc().noisePatterns[0].count(), 9);
    ShowTab(1);
    Press("Button33"); // "Ajouter à la Melodie" under BP1
    EXPECT_EQ(doc().noiseMelody.lines(), Texts{"BP1"});
    ShowTab(2);
    Press("Button31");
    const QString module = W<QPlainTextEdit>("MemoCode2")->toPlainText();
    EXPECT_TRUE(module.contains("BP1:\n.db 0x02,0x05,0x1E,0x1F,0x33\n"));
    EXPECT_TRUE(module.contains(".dw #BP1,0x702b+40\n"));
    EXPECT_TRUE(module.endsWith("_Melodie:\n.dw 0x003F\n.db 0x41,0x11\n.dw _Melodie")); // "vide", then BP1

    // Undo takes back the padding of the tone voices' melody lists, the row, then the copy to BP1.
    Choose("Annuler1");
    EXPECT_EQ(doc().noiseMelody.lines(), Texts{"BP1"});
    EXPECT_TRUE(doc().melody[0].empty());
    Choose("Annuler1");
    EXPECT_TRUE(doc().noiseMelody.empty());
    Choose("Annuler1");
    EXPECT_TRUE(doc().noisePatterns[0].empty());
}

TEST_F(Window, SettingsStay)
{
    form->resize(1000, 700);
    Action("EcouterNotes1")->trigger(); // off
    LoadSong("VOIX1:\r\n-\r\n");
    record.nextFile = QString::fromStdString(dir.path() + "/other.mus");
    Choose("Sauvegarder1");
    form->close();

    Open();
    EXPECT_EQ(form->size(), QSize(1000, 700));
    EXPECT_FALSE(Action("EcouterNotes1")->isChecked());
    auto* recent = W<QMenu>("RecentFiles");
    ASSERT_GE(recent->actions().size(), 2);
    EXPECT_EQ(recent->actions()[0]->text(), "other.mus");
    EXPECT_EQ(recent->actions()[1]->text(), "song.mus");
    recent->actions()[1]->trigger();
    EXPECT_EQ(form->fileName().toStdString(), dir.path() + "/song.mus");
    Action("EcouterNotes1")->trigger(); // on again, as a fresh window has it

    // Each kind of file dialog opens in the folder it last used.
    Preferences::rememberFolder(".voi", QString::fromStdString(dir.path()));
    EXPECT_EQ(Preferences::lastFolder(".voi", "/"), QString::fromStdString(dir.path()));
    EXPECT_EQ(Preferences::lastFolder(".s", "/fallback"), "/fallback");
    form->close();
}

// Opening and closing a window that nobody moved or set leaves the settings file as it was: no
// rewrite (and no wait for the disk) at start-up or at quit.
TEST_F(Window, AnUnchangedWindowLeavesTheSettingsFileAlone)
{
    form->close();
    Open(); // the place the first window was given, now stored, is where the next one stands
    form->close();
    form.reset();
    const std::string file = QSettings().fileName().toStdString();
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0) << file;
    Open();
    form->close();
    form.reset();
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0) << file;
    EXPECT_EQ(after.st_ino, before.st_ino); // a save replaces the file
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    Open();
}

TEST_F(Window, FilesThroughMenusAndSpeedButtons)
{
    ShowTab(1); // the speed buttons stand above every page
    LoadSong("VOIX1:\r\nO4:DC:DO  -0\r\n-\r\nListMelodieV1:\r\nV1P1\r\n");
    EXPECT_EQ(List("ListMelodieV1")->model()->rowCount(), 1);
    record.nextFile = QString::fromStdString(dir.path() + "/song2"); // typed without extension
    Choose("Sauvegarder1");
    EXPECT_EQ(record.filters.back(), "Melodie (*.mus)|*.MUS");
    const std::string saved = test::ReadFile(dir.path() + "/song2.mus");
    EXPECT_EQ(saved.substr(0, 30), "VOIX1:\r\nO4:DC:DO  -0\r\n-\r\nVOIX2");

    Press(W<QToolButton>("SpeedButton3")); // Nouveau
    EXPECT_EQ(doc().voices[0].lines(), Texts{"-"});
    EXPECT_TRUE(doc().melody[0].empty());
    EXPECT_EQ(List("ListMelodieV1")->model()->rowCount(), 0);

    record.nextFile = QString::fromStdString(dir.path() + "/song2.mus");
    Press(W<QToolButton>("SpeedButton1")); // Charger
    EXPECT_EQ(doc().voices[0].lines(), (Texts{"O4:DC:DO  -0", "-"}));
    EXPECT_EQ(Voice(0)->model()->rowCount(), 2);

    record.nextFile = QString::fromStdString(dir.path() + "/missing.mus");
    Choose("Ouvrir1");
    EXPECT_EQ(record.errors.back().toStdString(), "Ne peut ouvrir le fichier " + dir.path() +
                                                      "/missing.mus\nLe fichier ou un dossier du chemin n'existe pas");
    EXPECT_EQ(doc().voices[0].lines(), (Texts{"O4:DC:DO  -0", "-"}));

    record.nextFile.clear(); // cancelled
    Press(W<QToolButton>("SpeedButton2"));
    Choose("Nouveau1");
    EXPECT_EQ(doc().voices[0].lines(), Texts{"-"});

    // The voice through the pop-up menu, into another voice.
    LoadSong("VOIX1:\r\nO4:NO:RE  -1\r\n*\r\n*\r\n*\r\n-\r\n");
    Click(Voice(0), 0, Qt::RightButton);
    record.nextFile = QString::fromStdString(dir.path() + "/v.voi");
    Choose("Sauvegarderlavoix1");
    EXPECT_EQ(record.filters.back(), "Voix (*.voi)|*.VOI");
    Click(Voice(2), 0, Qt::RightButton);
    Choose("Chargerlavoix1");
    EXPECT_EQ(doc().voices[2].lines(), doc().voices[0].lines());
    EXPECT_EQ(Voice(2)->model()->rowCount(), 5);
    EXPECT_EQ(record.errors.size(), 1u);
}

// ---- A day's work: quick save, keys, marked edits, the time ruler, files from the desktop ----

TEST_F(Window, SupprimerShowsTheNoteNowSelected)
{
    // RE in octave 6 at volume 12, DO in octave 4 at volume 0; RE clicked and deleted.
    Click(Voice(0), 0);
    Press(Radio("Octave", 6));
    Press(Radio("Volume", 12));
    Press("Button3");
    Press(Radio("Octave", 4));
    Press(Radio("Volume", 0));
    Press("Button1");
    Click(Voice(0), 0);
    EXPECT_EQ(Checked("Volume"), 12);
    Press("ButtonSup1");
    EXPECT_EQ(doc().voices[0].lines(), (Texts{"O4:NO:DO  -0", "*", "*", "*", "-"}));
    EXPECT_EQ(Checked("Octave"), 4);
    EXPECT_EQ(Checked("Volume"), 0);
    // The next click on a group writes what the user sees.
    Press(Radio("Octave", 5));
    EXPECT_EQ(doc().voices[0].at(0), "O5:NO:DO  -0");
}

TEST_F(Window, QuickSaveAndAClearedSongWithoutAName)
{
    LoadSong("VOIX1:\r\nO1:DC:MI  -2\r\n-\r\n");
    const std::string song = dir.path() + "/song.mus";
    EXPECT_EQ(record.proposedNames[".mus"].toStdString(), song);
    Click(Voice(0), 1);
    Press("Button1");
    const std::size_t dialogs = record.filters.size();

    // Ctrl+S: into the song's own file, no dialog.
    Key(Voice(0), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(record.filters.size(), dialogs);
    EXPECT_EQ(test::ReadFile(song).substr(0, 36), "VOIX1:\r\nO1:DC:MI  -2\r\nO4:NO:DO  -0\r\n");
    EXPECT_FALSE(form->isWindowModified());
    EXPECT_EQ(Status().toStdString(), "Enregistré dans " + song);

    // "Sauvegarder..." (Ctrl+Shift+S) and the speed button keep their dialog.
    record.nextFile = QString::fromStdString(dir.path() + "/copy.mus");
    Key(Voice(0), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(record.filters.size(), dialogs + 1);
    EXPECT_EQ(form->windowTitle(), "Sonorak - copy.mus[*]");
    EXPECT_EQ(Status().toStdString(), "Enregistré dans " + dir.path() + "/copy.mus");
    record.nextFile.clear(); // cancelled
    Press(W<QToolButton>("SpeedButton2"));
    EXPECT_EQ(record.filters.size(), dialogs + 2);

    // "Tout Effacer": the document has no file any more; Ctrl+S asks for one.
    const std::string copy = test::ReadFile(dir.path() + "/copy.mus");
    Choose("Nouveau1");
    EXPECT_EQ(form->windowTitle(), "Sonorak - Sans titre[*]");
    EXPECT_TRUE(record.proposedNames[".mus"].isEmpty());
    Key(Voice(0), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(record.filters.size(), dialogs + 3);
    EXPECT_EQ(test::ReadFile(dir.path() + "/copy.mus"), copy);
    // Nor does the question before another song: it names no file, and "Enregistrer" asks where.
    record.saveChoice = FormServices::SaveChoice::Save;
    Key(form.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(record.questions.back(), "Sans titre");
    EXPECT_EQ(record.filters.size(), dialogs + 4);
    EXPECT_EQ(test::ReadFile(dir.path() + "/copy.mus"), copy);

    // Undone, the lines and the name come back.
    Key(Voice(0), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->windowTitle(), "Sonorak - copy.mus[*]");
    EXPECT_EQ(doc().voices[0].at(1), "O4:NO:DO  -0");
    EXPECT_EQ(record.proposedNames[".mus"].toStdString(), dir.path() + "/copy.mus");
}

TEST_F(Window, KeysForTheOctaveTheLengthsARestAndASeparator)
{
    Click(Voice(0), 0);
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int octave, note;
    };
    const Step steps[] = {
        {Qt::Key_Up, Qt::ControlModifier, 5, 1},   {Qt::Key_Down, Qt::ControlModifier, 4, 1},
        {Qt::Key_Down, Qt::ControlModifier, 3, 1}, {Qt::Key_4, Qt::ControlModifier, 3, 3},
        {Qt::Key_1, Qt::ControlModifier, 3, 0},    {Qt::Key_3, Qt::ControlModifier, 3, 2},
        {Qt::Key_2, Qt::ControlModifier, 3, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(QKeySequence(step.key | step.modifiers).toString().toStdString());
        Key(Voice(0), step.key, step.modifiers);
        EXPECT_EQ(Checked("Octave"), step.octave);
        EXPECT_EQ(Checked("Note"), step.note);
    }
    EXPECT_EQ(doc().voices[0].selected(), 0); // the keys moved no line

    Key(Voice(0), Qt::Key_4, Qt::ControlModifier);
    Key(Voice(0), Qt::Key_Insert);
    Key(Voice(0), Qt::Key_Return, Qt::ControlModifier);
    Key(Voice(0), Qt::Key_2, Qt::ControlModifier);
    PianoKey(53); // RE
    EXPECT_EQ(doc().voices[0].lines(),
              (Texts{"O3:DC:##  -F", "O0:__:#=  -F", "O3:NO:RE  -0", "*", "*", "*", "-"}));
    EXPECT_TRUE(record.messages.empty());

    // The octave stops at 0 and 7; the menu shows every key.
    for (int i = 0; i < 5; ++i)
        Key(Voice(0), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Checked("Octave"), 0);
    EXPECT_EQ(Action("Rest1")->text(), "Soupir / Silence");
    EXPECT_EQ(Action("Separator1")->text(), "Separation Note");
    for (const char* name : {"OctaveDown1", "OctaveUp1", "Length0", "Length3", "Rest1", "Separator1", "Transpose0",
                             "Transpose3"})
        EXPECT_FALSE(Action(name)->shortcut().isEmpty()) << name;

    // Another voice without the mouse: a key on its list makes it the active one.
    Voice(1)->setFocus();
    Key(Voice(1), Qt::Key_Home);
    EXPECT_EQ(Base(Voice(1)), kYellow);
    EXPECT_EQ(Checked("Voix"), 1);
    PianoKey(52);
    EXPECT_EQ(doc().voices[1].lines(), (Texts{"O0:NO:DO  -0", "*", "*", "*", "-"}));
}

TEST_F(Window, TransposesAndSetsTheVolumeOfTheMarkedNotes)
{
    LoadSong("VOIX1:\r\nO4:NO:SI  -3\r\n*\r\n*\r\n*\r\nO7:DC:SI  -1\r\nO2:CR:DO  -5\r\n*\r\n-\r\n"
             "VOIX2:\r\nO4:NO:SI  -3\r\n-\r\n");
    const Texts start = doc().voices[0].lines().strings();
    ClickBox(Voice(0), 0);
    ClickBox(Voice(0), 4);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Texts marked; // rows 0 and 4 after the keys
        const char* status;
        int octave; // shown for the selected row 4
    };
    const Case cases[] = {
        {Qt::Key_Up, Qt::AltModifier, {"O5:NO:DO  -3", "O7:DC:SI  -1"},
         "1 note modifiée ; 1 note hors des octaves 0 à 7 laissée telle quelle", 7},
        {Qt::Key_Down, Qt::AltModifier, {"O4:NO:SI  -3", "O7:DC:LA #-1"}, "2 notes modifiées", 7},
        {Qt::Key_PageDown, Qt::AltModifier, {"O3:NO:SI  -3", "O6:DC:LA #-1"}, "2 notes modifiées", 6},
        {Qt::Key_PageUp, Qt::AltModifier, {"O4:NO:SI  -3", "O7:DC:LA #-1"}, "2 notes modifiées", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Key(Voice(0), c.key, c.modifiers);
        EXPECT_EQ((Texts{std::string(doc().voices[0].at(0)), std::string(doc().voices[0].at(4))}), c.marked);
        EXPECT_EQ(Status(), QString::fromUtf8(c.status));
        EXPECT_EQ(doc().voices[0].at(5), "O2:CR:DO  -5"); // not marked
        EXPECT_EQ(Checked("Octave"), c.octave);
    }
    EXPECT_EQ(doc().voices[1].lines(), (Texts{"O4:NO:SI  -3", "-"}));
    EXPECT_EQ(Action("Annuler1")->text(), QStringLiteral("Annuler la transposition"));

    Choose("MarkedVolume9");
    EXPECT_EQ((Texts{std::string(doc().voices[0].at(0)), std::string(doc().voices[0].at(4))}), (Texts{"O4:NO:SI  -9", "O7:DC:LA #-9"}));
    Key(Voice(0), Qt::Key_Z, Qt::ControlModifier); // one step each
    EXPECT_EQ(doc().voices[0].at(0), "O4:NO:SI  -3");
    for (int i = 0; i < 4; ++i)
        Key(Voice(0), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc().voices[0].lines(), start);

    Choose("Decochertout1");
    Key(Voice(0), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(Status(), QStringLiteral("Aucune note cochée dans la voix active"));
    EXPECT_EQ(doc().voices[0].lines(), start);
}

TEST_F(Window, CopiesASlotToAnotherVoicesSlot)
{
    LoadSong("V1P2:\r\nO4:DC:DO  -0\r\n-\r\nV2P1:\r\nold\r\n");
    ShowTab(1);
    LineListView* source = List("ListV1P2");
    const QPoint pos = RowCentre(source, 0);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, pos, source->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(source->viewport(), &menuEvent);
    QApplication::processEvents();
    auto* menu = W<QMenu>("SlotMenu1");
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(ActionTexts(menu), std::vector<QString>{"Copie vers la Pattern"});
    EXPECT_FALSE(Action("CopieVersV1P2")->isVisible()); // not onto itself
    EXPECT_TRUE(Action("CopieVersV2P1")->isVisible());
    EXPECT_EQ(Action("CopieVersV2P1")->text(), "Pattern 1 (V2P1)");
    Action("CopieVersV2P1")->trigger();
    menu->hide();
    QApplication::processEvents();
    EXPECT_EQ(doc().patterns[SlotOf(1, 1)].lines(), (Texts{"O4:DC:DO  -0", "-"}));
    EXPECT_EQ(List("ListV2P1")->model()->rowCount(), 2);
    EXPECT_EQ(Action("Annuler1")->text(), QStringLiteral("Annuler la copie de V1P2 vers V2P1"));
    Choose("Annuler1");
    EXPECT_EQ(doc().patterns[SlotOf(1, 1)].lines(), Texts{"old"});
    EXPECT_FALSE(Action("CopieVersBP1")->isVisible()); // tone lines never go to the noise

    // The noise's slots copy among themselves only.
    LoadSong("BP2:\r\nB1:CR:BLAN-0\r\n-\r\n");
    ShowTab(1);
    LineListView* drums = List("ListBP2");
    const QPoint drum = RowCentre(drums, 0);
    QContextMenuEvent drumEvent(QContextMenuEvent::Mouse, drum, drums->viewport()->mapToGlobal(drum));
    QApplication::sendEvent(drums->viewport(), &drumEvent);
    QApplication::processEvents();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_FALSE(Action("CopieVersBP2")->isVisible());
    EXPECT_FALSE(Action("CopieVersV1P1")->isVisible());
    ASSERT_TRUE(Action("CopieVersBP4")->isVisible());
    Action("CopieVersBP4")->trigger();
    menu->hide();
    QApplication::processEvents();
    EXPECT_EQ(doc().noisePatterns[3].lines(), (Texts{"B1:CR:BLAN-0", "-"}));
    EXPECT_EQ(Action("Annuler1")->text(), QStringLiteral("Annuler la copie de BP2 vers BP4"));
}

TEST_F(Window, TheVoiceListsScrollAsOneBesideTheTimeRuler)
{
    std::string song = "VOIX1:\r\n";
    for (int i = 0; i < 199; ++i)
        song += "O4:DC:DO  -0\r\n";
    song += "-\r\nVOIX2:\r\nO4:DC:MI  -0\r\nO4:DC:FA  -0\r\n-\r\nVOIX3:\r\n-\r\n";
    LoadSong(song);
    const auto rowTop = [this](int voice, int row) {
        LineListView* view = Voice(voice);
        return view->viewport()->mapTo(form.get(), view->visualRect(view->model()->index(row, 0)).topLeft()).y();
    };
    auto* ruler = W("TimeRuler");
    EXPECT_LE(ruler->mapTo(form.get(), QPoint(ruler->width(), 0)).x(),
              Voice(0)->mapTo(form.get(), QPoint(0, 0)).x()); // beside the first voice

    Click(Voice(0), 0);
    Key(Voice(0), Qt::Key_End); // the last line of voice 1, far below the others' ends
    const int scrolled = Voice(0)->verticalScrollBar()->value();
    EXPECT_GT(scrolled, 0);
    for (int v = 1; v < 3; ++v) {
        EXPECT_EQ(Voice(v)->verticalScrollBar()->value(), scrolled) << v;
        EXPECT_EQ(rowTop(v, 0), rowTop(0, 0)) << v;
    }
    EXPECT_EQ(rowTop(1, 2), rowTop(0, 2));
    EXPECT_GT(static_cast<TimeRuler*>(ruler)->topRow(), 150);

    // The wheel on the shortest list moves them all.
    QWidget* viewport = Voice(2)->viewport();
    const QPoint centre = viewport->rect().center();
    QWheelEvent wheel(centre, viewport->mapToGlobal(centre), QPoint(), QPoint(0, 120 * 10), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    QApplication::processEvents();
    EXPECT_LT(Voice(2)->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(Voice(0)->verticalScrollBar()->value(), Voice(2)->verticalScrollBar()->value());
    EXPECT_EQ(rowTop(0, 2), rowTop(1, 2));

    // Another song opens at its first line, not where the last one was left.
    EXPECT_GT(Voice(0)->verticalScrollBar()->value(), 0);
    LoadSong(song);
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(Voice(v)->verticalScrollBar()->value(), 0) << v;
}

// The ruler has room for the number of every row, in bold as a bar's is, however long the
// voice: from 100,000 lines the numbers have six digits; a short song again, and it is as narrow
// as at the start.
TEST_F(Window, TheTimeRulerHasRoomForTheNumbersOfALongVoice)
{
    auto* ruler = W("TimeRuler");
    const int narrow = ruler->width();
    QFont bold = ruler->font();
    bold.setBold(true);
    const struct {
        int lines; // in voice 1, its end included
        int bar;   // the number of its last bar
    } cases[] = {{10000, 9984}, {100001, 100000}, {1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        std::string song = "VOIX1:\r\n";
        for (int i = 1; i < c.lines; ++i)
            song += "*\r\n";
        LoadSong(song + "-\r\n");
        QApplication::processEvents(); // the layout gives the ruler its new width
        Click(Voice(0), 0);
        Key(Voice(0), Qt::Key_End);
        EXPECT_LE(QFontMetrics(bold).horizontalAdvance(QString::number(c.bar)), ruler->width() - 2);
        EXPECT_LE(ruler->mapTo(form.get(), QPoint(ruler->width(), 0)).x(), Voice(0)->mapTo(form.get(), QPoint(0, 0)).x());
    }
    EXPECT_EQ(ruler->width(), narrow);

    // A note entered and taken back across 100,000 lines widens the ruler once and leaves it
    // so: the window is not laid out again at each such note.
    std::string song = "VOIX1:\r\n";
    for (int i = 1; i < 100000; ++i)
        song += "*\r\n";
    LoadSong(song + "-\r\n");
    QApplication::processEvents();
    const int five = ruler->width(); // the last row's number is 99,999
    Click(Voice(0), 99999);
    Press("Button1");
    QApplication::processEvents();
    const int wide = ruler->width();
    EXPECT_GT(wide, five);
    Key(Voice(0), Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(doc().voices[0].count(), 100000);
    EXPECT_EQ(ruler->width(), wide);
}

TEST_F(Window, SlotListsShowTwelveLinesOnALaptopScreenAndGrow)
{
    std::string song;
    for (int slot = 0; slot < kSlots; ++slot) {
        song += SlotName(slot) + ":\r\n";
        for (int i = 0; i < 30; ++i)
            song += "O4:DC:DO  -0\r\n";
    }
    LoadSong(song);
    ShowTab(1);
    const auto lines = [this](int slot) {
        LineListView* view = List(QString::fromStdString("List" + SlotName(slot)));
        return view->viewport()->height() / view->sizeHintForRow(0);
    };
    // Maximised on a 1366 x 768 screen, under a title bar.
    form->resize(1366, 740);
    QApplication::processEvents();
    for (int slot = 0; slot < kSlots; ++slot)
        EXPECT_GE(lines(slot), 12) << SlotName(slot);
    // Wider or taller, they grow.
    form->resize(760, 700);
    QApplication::processEvents();
    const int narrow = List("ListV1P1")->width();
    const int short_ = lines(0);
    form->resize(1000, 700);
    QApplication::processEvents();
    EXPECT_GT(List("ListV1P1")->width(), narrow);
    form->resize(1000, 900);
    QApplication::processEvents();
    EXPECT_GT(lines(0), short_);
    // The window can always shrink back to its smallest size.
    const QSize smallest = form->layout()->totalMinimumSize();
    EXPECT_LE(smallest.width(), 920);
}

// At the window's designed size, on a laptop's screen and maximised on a 1366 x 768 one, every
// slot list shows eight lines; the groups below the sight are reached with the wheel, and a click
// on the eighth line of the last slot selects that line.
TEST_F(Window, SlotListsScrollIntoSightWithEightLines)
{
    std::string song;
    for (int slot = 0; slot < kAllSlots; ++slot) {
        song += SlotName(slot) + ":\r\n";
        for (int i = 0; i < 30; ++i)
            song += std::string(slot >= kSlots ? "B1:CR:BLAN-0" : "O4:DC:DO  -0") + "\r\n";
    }
    LoadSong(song);
    const int menu = form->menuBar()->height();
    for (const QSize& size : {QSize(737, 752 + menu), QSize(737, 600 + menu), QSize(1366, 740)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        form->resize(size);
        ShowTab(1);
        auto* area = W<QScrollArea>("ScrollPatterns");
        QWidget* sight = area->viewport();
        for (int slot = 0; slot < kAllSlots; ++slot) {
            LineListView* view = List(QString::fromStdString("List" + SlotName(slot)));
            ASSERT_EQ(view->model()->rowCount(), 30) << SlotName(slot);
            EXPECT_GE(view->viewport()->height() / view->sizeHintForRow(0), 8) << SlotName(slot);
        }
        LineListView* last = List("ListBP5");
        const auto inSight = [&] {
            const QRect place(last->mapTo(sight, QPoint(0, 0)), last->size());
            return sight->rect().contains(place);
        };
        if (size.width() < 1000) {
            EXPECT_FALSE(inSight()); // the noise's group is below the sight
        }
        // The wheel between the lists, where the area's page shows, scrolls the area.
        for (int turn = 0; turn < 20 && !inSight(); ++turn) {
            const QPointF point(2, sight->height() / 2.0);
            ASSERT_EQ(qobject_cast<LineListView*>(sight->childAt(point.toPoint())), nullptr);
            QWheelEvent wheel(point, sight->mapToGlobal(point), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(sight, &wheel);
            QApplication::processEvents();
        }
        ASSERT_TRUE(inSight());
        Click(last, 7);
        EXPECT_EQ(PaintedSelection(last), std::vector<int>{7});
        EXPECT_EQ(last->verticalScrollBar()->value(), 0); // the eighth line was in sight already
        area->verticalScrollBar()->setValue(0);
        ShowTab(0);
    }
}

TEST_F(Window, UndoPutsTheSelectionBackWhereItWas)
{
    LoadSong("VOIX1:\r\nO4:NO:DO  -0\r\n*\r\n*\r\n*\r\nO5:NO:RE  -0\r\n*\r\n*\r\n*\r\n-\r\n"
             "ListMelodieV1:\r\nV1P1\r\nV1P2\r\nV1P3\r\n");
    // A melody row deleted and the deletion undone: the row is selected again.
    ShowTab(1);
    Click(List("ListMelodieV1"), 1);
    Press("Button30");
    EXPECT_TRUE(PaintedSelection(List("ListMelodieV1")).empty());
    Choose("Annuler1");
    EXPECT_EQ(PaintedSelection(List("ListMelodieV1")), std::vector<int>{1});
    Choose("Retablir1");
    EXPECT_TRUE(PaintedSelection(List("ListMelodieV1")).empty());

    // A paste in front of DO, undone: DO is selected, not a "*" of another note.
    ShowTab(0);
    ClickBox(Voice(0), 4);
    Click(Voice(0), 0, Qt::RightButton);
    Choose("Copier1");
    Choose("Coller1");
    EXPECT_EQ(doc().voices[0].selected(), 4);
    Choose("Annuler1");
    EXPECT_EQ(doc().voices[0].selected(), 0);
    EXPECT_EQ(PaintedSelection(Voice(0)), std::vector<int>{0});
    Choose("Retablir1");
    EXPECT_EQ(doc().voices[0].selectedText(), "O4:NO:DO  -0");
}

// The window finds its buttons and menu items by name: each one runs the command of its own
// place. The note keys enter their notes, each "Supprimer" deletes in its own voice, each copy
// goes to its own pattern, each "Ajouter à la Melodie" adds its own slot, and the tool buttons
// do what their menu items do.
TEST_F(Window, EachControlRunsTheCommandOfItsPlace)
{
    const std::vector<std::pair<QString, std::string>> keys = {
        {"Button1", "O4:NO:DO  -0"},  {"Button2", "O4:NO:DO #-0"},  {"Button3", "O4:NO:RE  -0"},
        {"Button4", "O4:NO:RE #-0"},  {"Button5", "O4:NO:MI  -0"},  {"Button6", "O4:NO:FA  -0"},
        {"Button7", "O4:NO:FA #-0"},  {"Button8", "O4:NO:SOL -0"},  {"Button9", "O4:NO:SOL#-0"},
        {"Button10", "O4:NO:LA  -0"}, {"Button11", "O4:NO:LA #-0"}, {"Button12", "O4:NO:SI  -0"},
        {"Button13", "O4:NO:##  -F"}, {"Button32", "O0:__:#=  -F"},
    };
    for (const auto& [button, line] : keys) {
        SCOPED_TRACE(button.toStdString());
        Click(Voice(0), 0);
        Press(button);
        EXPECT_EQ(doc().voices[0].at(0), line);
        EXPECT_EQ(Action("Annuler1")->text(), QStringLiteral("Annuler la saisie d'une note"));
        Choose("Annuler1");
        ASSERT_EQ(doc().voices[0].count(), 1);
    }

    // Each item of "Volume des notes cochées" gives its own volume (the submenu bears the name
    // of the item for volume 1).
    Click(Voice(0), 0);
    Press("Button1");
    ClickBox(Voice(0), 0);
    for (int v = 0; v < 16; ++v) {
        SCOPED_TRACE(v);
        Choose(QStringLiteral("MarkedVolume%1").arg(v));
        EXPECT_EQ(doc().voices[0].at(0), "O4:NO:DO  -" + std::string(1, "0123456789ABCDEF"[v]));
    }
    Choose("Nouveau1");

    // A note in each voice list, the noise's too; "Supprimer" takes it from its own list only.
    const QString lists[] = {"ListVoix1", "ListVoix2", "ListVoix3", "ListBruit"};
    for (const QString& list : lists) {
        Click(List(list), 0);
        Press("Button1");
    }
    const auto counts = [this] {
        return std::vector<int>{doc().voices[0].count(), doc().voices[1].count(), doc().voices[2].count(),
                                doc().noise.count()};
    };
    ASSERT_EQ(counts(), (std::vector<int>{5, 5, 5, 5}));
    for (int v = 0; v < kVoiceLists; ++v) {
        SCOPED_TRACE(v);
        Click(List(lists[v]), 0);
        Press(QStringLiteral("ButtonSup%1").arg(v + 1));
        std::vector<int> expected(kVoiceLists, 5);
        expected[static_cast<std::size_t>(v)] = 1;
        EXPECT_EQ(counts(), expected);
        EXPECT_EQ(Action("Annuler1")->text(), QStringLiteral("Annuler la suppression d'une note"));
        Choose("Annuler1");
    }

    // "Copie vers la Pattern 1" .. 5 of the voice lists' menu, from Voix 1.
    const QString copies[] = {"AffecterlaPattern11", "AffecterlaPattern12", "CopieverslaPattern31", "Copieversla1",
                              "CopieverslaPattern51"};
    for (int p = 0; p < kSlotsPerVoice; ++p) {
        SCOPED_TRACE(copies[p].toStdString());
        Click(Voice(0), 0, Qt::RightButton);
        Choose(copies[p]);
        for (int q = 0; q < kSlotsPerVoice; ++q)
            EXPECT_EQ(doc().patterns[static_cast<std::size_t>(q)].count(), q == p ? 5 : 0) << q;
        EXPECT_EQ(Action("Annuler1")->text(), QStringLiteral("Annuler la copie vers la pattern %1").arg(p + 1));
        Choose("Annuler1");
    }

    // "Ajouter à la Melodie" under each slot list but V3P5's, which has no form in the melody.
    ShowTab(1);
    for (int s = 0; s < kAllSlots; ++s) {
        const std::string name = SlotName(s);
        SCOPED_TRACE(name);
        const QString button = QStringLiteral("Button%1").arg(s < kSlots ? 14 + s : 33 + s - kSlots);
        if (s == kSlots - 1) {
            EXPECT_FALSE(W(button)->isEnabled());
            continue;
        }
        Press(button);
        EXPECT_EQ(doc().melodyList(s / kSlotsPerVoice).lines(), Texts{name});
        EXPECT_EQ(Action("Annuler1")->text(), QStringLiteral("Annuler l'ajout à la mélodie"));
        Choose("Annuler1");
    }
    ShowTab(0);

    // The tool buttons: "Sauvegarder...", "Ouvrir.." and "Tout Effacer".
    const std::string song = dir.path() + "/tool.mus";
    record.nextFile = QString::fromStdString(song);
    Press("SpeedButton2");
    EXPECT_EQ(record.filters.back(), "Melodie (*.mus)|*.MUS");
    EXPECT_EQ(form->fileName().toStdString(), song);
    EXPECT_EQ(test::ReadFile(song).substr(0, 7), "VOIX1:\r");
    Press("SpeedButton3");
    EXPECT_EQ(Action("Annuler1")->text(), QStringLiteral("Annuler « Tout Effacer »"));
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_TRUE(form->fileName().isEmpty());
    record.filters.clear();
    Press("SpeedButton1"); // the cleared song asks first, and is dropped
    EXPECT_EQ(record.filters, std::vector<QString>{"Melodie (*.mus)|*.MUS"});
    EXPECT_EQ(form->fileName().toStdString(), song);
    EXPECT_EQ(counts(), (std::vector<int>{5, 5, 5, 5}));
}

// Each preference under the key earlier versions stored it at, so an update keeps what the user
// set; a flag never set has its default.
TEST(Preferences, ReadAndWriteTheirOwnKeys)
{
    struct Flag {
        const char* key;
        bool (*read)();
        void (*write)(bool);
        bool fallback;
    };
    const Flag flags[] = {
        {"lecture/ecouterNotes", Preferences::previewNotes, Preferences::setPreviewNotes, true},
        {"lecture/ecouterConsole", Preferences::hearConsole, Preferences::setHearConsole, false},
        {"tempo/precis", Preferences::exactTempo, Preferences::setExactTempo, false},
    };
    QSettings().clear();
    for (const Flag& flag : flags) {
        SCOPED_TRACE(flag.key);
        EXPECT_EQ(flag.read(), flag.fallback);
        flag.write(!flag.fallback);
        EXPECT_EQ(QSettings().value(flag.key).toBool(), !flag.fallback);
        QSettings().setValue(flag.key, flag.fallback);
        EXPECT_EQ(flag.read(), flag.fallback);
    }

    Preferences::setGeometry("\x01\xd9geometry");
    EXPECT_EQ(QSettings().value("fenetre/geometrie").toByteArray(), QByteArray("\x01\xd9geometry"));
    QSettings().setValue("fichiers/recents", QStringList{"/a.mus", "/b.mus"});
    EXPECT_EQ(Preferences::recentFiles(), (QStringList{"/a.mus", "/b.mus"}));
    Preferences::rememberFolder(".mus", "/tmp");
    EXPECT_EQ(QSettings().value("dossiers/.mus").toString(), "/tmp");
    QSettings().clear();
}

// "Fichiers récents": the latest first, each once, eight at the most; an entry opens its file.
TEST(RecentFilesMenu, KeepsTheLatestEightOnceEach)
{
    QSettings().clear();
    QMenu menu;
    std::vector<std::string> opened;
    RecentFiles recent(menu, [&](const std::string& path) { opened.push_back(path); });
    EXPECT_FALSE(menu.isEnabled());
    for (int i = 1; i <= 9; ++i)
        recent.remember("/songs/" + std::to_string(i) + ".mus");
    recent.remember("/songs/5.mus");
    const auto names = [&menu] {
        QStringList texts;
        for (QAction* action : menu.actions())
            texts << action->text();
        return texts;
    };
    EXPECT_TRUE(menu.isEnabled());
    EXPECT_EQ(names(), (QStringList{"5.mus", "9.mus", "8.mus", "7.mus", "6.mus", "4.mus", "3.mus", "2.mus"}));
    EXPECT_EQ(Preferences::recentFiles().front(), "/songs/5.mus");
    menu.actions()[1]->trigger();
    EXPECT_EQ(opened, std::vector<std::string>{"/songs/9.mus"});

    RecentFiles again(menu, [](const std::string&) {}); // a new run shows what the last one kept
    EXPECT_EQ(names().size(), 8);
    EXPECT_EQ(names().front(), "5.mus");
    QSettings().clear();
}

// The piano keys by their place (X keycodes); a key held with Ctrl, Alt or Meta belongs to the
// menus, Shift does not change the note.
TEST(PianoKeys, MapKeysByPlaceUnlessAChordIsHeld)
{
    struct Case {
        quint32 scanCode;
        Qt::KeyboardModifiers modifiers;
        std::optional<std::pair<int, int>> note; // entry code, octave shift
    };
    const Case cases[] = {
        {52, Qt::NoModifier, {{1, 0}}},       {39, Qt::NoModifier, {{2, 0}}},
        {58, Qt::NoModifier, {{12, 0}}},      {24, Qt::NoModifier, {{1, 1}}},
        {30, Qt::NoModifier, {{12, 1}}},      {52, Qt::ShiftModifier, {{1, 0}}},
        {52, Qt::ControlModifier, {}},        {24, Qt::AltModifier, {}},
        {30, Qt::MetaModifier, {}},           {9, Qt::NoModifier, {}},
        {38, Qt::NoModifier, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scanCode);
        const QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, c.modifiers, c.scanCode, 0, 0);
        const std::optional<PianoKey> key = PianoKeyOf(event);
        ASSERT_EQ(key.has_value(), c.note.has_value());
        if (key) {
            EXPECT_EQ(std::make_pair(key->entryCode, key->octaveShift), *c.note);
        }
    }
}

TEST_F(Window, OpensFilesFromTheCommandLineAndDrops)
{
    // What the command line names.
    struct Arguments {
        std::vector<const char*> argv;
        std::string file, error;
        bool fromMenu;
    };
    const Arguments table[] = {
        {{"sonorak"}, "", "", false},
        {{"sonorak", "chanson.mus"}, "chanson.mus", "", false},
        {{"sonorak", "--from-menu", "/home/a/b.mid"}, "/home/a/b.mid", "", true},
        {{"sonorak", "--", "--bizarre.mus"}, "--bizarre.mus", "", false},
        {{"sonorak", "a.mus", "b.mus"}, "a.mus", "un seul fichier à la fois : b.mus", false},
        {{"sonorak", "--rien"}, "", "option inconnue --rien", false},
        {{"sonorak", "--\x1B[2J"}, "", "option inconnue --\\x1B[2J", false}, // quoted for the terminal
        {{"sonorak", "a.mus", "b\x07.mus"}, "a.mus", "un seul fichier à la fois : b\\x07.mus", false},
    };
    for (const Arguments& row : table) {
        std::vector<char*> argv;
        for (const char* a : row.argv)
            argv.push_back(const_cast<char*>(a));
        const EditorArguments parsed = ParseEditorArguments(static_cast<int>(argv.size()), argv.data());
        SCOPED_TRACE(row.argv.back());
        EXPECT_EQ(parsed.file, row.file);
        EXPECT_EQ(parsed.error, row.error);
        EXPECT_EQ(parsed.fromMenu, row.fromMenu);
    }
    // The program itself: its help names the file, two files are refused.
    const std::string program = std::string(SONORAK_BIN_DIR) + "/sonorak";
    const std::string out = dir.path() + "/out", err = dir.path() + "/err";
    EXPECT_EQ(test::Run({program, "--help"}, out, err), 0);
    EXPECT_NE(test::ReadFile(out).find("[FICHIER.mus|FICHIER.voi|FICHIER.mid|FICHIER.vgm]"), std::string::npos);
    EXPECT_EQ(test::LinesWiderThan(test::ReadFile(out), 80), std::vector<std::string>{}); // a terminal's width
    EXPECT_NE(test::ReadFile(out).find("MIDI (.mid) ou VGM (.vgm,\n.vgz) à importer"), std::string::npos);
    EXPECT_EQ(test::Run({program, "--help"}, "/dev/full", err), 1); // a help that cannot go out
    EXPECT_EQ(test::ReadFile(err), "sonorak : sortie standard : disque plein\n");
    EXPECT_EQ(test::Run({program, "un.mus", "deux.mus"}, out, err), 2);
    EXPECT_NE(test::ReadFile(err).find("un seul fichier à la fois : deux.mus"), std::string::npos);

    // Each kind of file opens as its menu item would.
    test::WriteFile(dir.path() + "/a.mus", "VOIX1:\r\nO1:DC:MI  -2\r\n-\r\n");
    test::WriteFile(dir.path() + "/b.VOI", "O2:DC:FA  -1\r\n-\r\n");
    form->OpenFile(dir.path() + "/a.mus");
    EXPECT_EQ(form->windowTitle(), "Sonorak - a.mus[*]");
    form->OpenFile(dir.path() + "/b.VOI"); // no active voice: into voice 1
    EXPECT_EQ(doc().voices[0].lines(), (Texts{"O2:DC:FA  -1", "-"}));
    EXPECT_EQ(Base(Voice(0)), kYellow);
    form->OpenFile(dir.path() + "/notes.txt");
    EXPECT_EQ(Status(), QStringLiteral("« notes.txt » n'est ni une mélodie (.mus), ni une voix (.voi), ni un fichier MIDI (.mid) "
                                       "ou VGM (.vgm, .vgz)"));

    // Dropped on the window: the question about unsaved work first.
    const auto drop = [this](const std::string& path) { return Drop(QUrl::fromLocalFile(QString::fromStdString(path))); };
    test::WriteFile(dir.path() + "/c.mus", "VOIX2:\r\nO6:NO:SI  -F\r\n-\r\n");
    record.saveChoice = FormServices::SaveChoice::Cancel;
    ASSERT_TRUE(drop(dir.path() + "/c.mus"));
    EXPECT_EQ(record.questions, std::vector<QString>{"a.mus"});
    EXPECT_EQ(form->windowTitle(), "Sonorak - a.mus[*]");
    record.saveChoice = FormServices::SaveChoice::Discard;
    ASSERT_TRUE(drop(dir.path() + "/c.mus"));
    EXPECT_EQ(form->windowTitle(), "Sonorak - c.mus[*]");
    EXPECT_EQ(doc().voices[1].at(0), "O6:NO:SI  -F");
    EXPECT_FALSE(drop(dir.path() + "/notes.txt")); // not taken
}

// A click on a note whose octave and volume the groups do not show brings the groups to the
// note; the restyle that follows gives the note its own text again: no change, no undo step.
TEST_F(Window, AClickThatRewritesTheSameTextChangesNothing)
{
    LoadSong("VOIX1:\r\nO2:NO:RE  -5\r\n*\r\n*\r\n*\r\n-\r\n");
    const QString loaded = Action("Annuler1")->text();
    ClickBox(Voice(0), 0); // marked: the click's restyle still takes the mark off
    ASSERT_EQ(Marks(0), (std::vector<bool>{true, true, true, true, false}));
    Click(Voice(0), 4);
    Press(Radio("Octave", 6)); // on "-": nothing is rewritten
    Press(Radio("Volume", 9));
    Click(Voice(0), 0);
    EXPECT_EQ(Checked("Octave"), 2);
    EXPECT_EQ(Checked("Volume"), 5);
    EXPECT_EQ(doc().voices[0].at(0), "O2:NO:RE  -5");
    EXPECT_FALSE(form->isWindowModified());
    EXPECT_EQ(Action("Annuler1")->text(), loaded);
    EXPECT_EQ(Marks(0), (std::vector<bool>{false, true, true, true, false}));
    // A line from a file in another form is brought to the standard one: that is a change.
    LoadSong("VOIX1:\r\nO2:NO:RE  -a\r\n-\r\n");
    Click(Voice(0), 1);
    Click(Voice(0), 0);
    EXPECT_EQ(doc().voices[0].at(0), "O2:NO:RE  -A");
    EXPECT_TRUE(form->isWindowModified());
    EXPECT_EQ(Action("Annuler1")->text(), QStringLiteral("Annuler la mise en forme de la note"));
}

// After "Supprimer" or Delete the groups follow the line that comes up only when it is a note
// that sounds, so the next note is not entered silent or in octave 0.
TEST_F(Window, AfterADeleteTheGroupsFollowOnlyANoteThatSounds)
{
    LoadSong("VOIX1:\r\nO2:DC:DO  -3\r\nO4:DC:##  -F\r\nO0:__:#=  -F\r\nO6:DC:FA #-9\r\n-\r\n");
    Click(Voice(0), 0);
    ASSERT_EQ(Checked("Octave"), 2);
    ASSERT_EQ(Checked("Volume"), 3);
    Press("ButtonSup1"); // the rest comes up
    EXPECT_EQ(doc().voices[0].selectedText(), "O4:DC:##  -F");
    EXPECT_EQ(Checked("Octave"), 2);
    EXPECT_EQ(Checked("Volume"), 3);
    Press("Button5"); // entered in front of the rest, at the volume the groups kept
    EXPECT_EQ(doc().voices[0].at(0), "O2:NO:MI  -3");
    EXPECT_EQ(doc().voices[0].selectedText(), "O4:DC:##  -F");
    Key(Voice(0), Qt::Key_Delete); // the separator comes up
    EXPECT_EQ(doc().voices[0].selectedText(), "O0:__:#=  -F");
    EXPECT_EQ(Checked("Octave"), 2);
    EXPECT_EQ(Checked("Volume"), 3);
    Key(Voice(0), Qt::Key_Delete); // a note: the groups show it
    EXPECT_EQ(doc().voices[0].selectedText(), "O6:DC:FA #-9");
    EXPECT_EQ(Checked("Octave"), 6);
    EXPECT_EQ(Checked("Volume"), 9);
    Press("ButtonSup1"); // the closing "-"
    EXPECT_EQ(doc().voices[0].selectedText(), "-");
    EXPECT_EQ(Checked("Octave"), 6);
    EXPECT_EQ(Checked("Volume"), 9);
    EXPECT_EQ(doc().voices[0].lines(), (Texts{"O2:NO:MI  -3", "*", "*", "*", "-"}));
}

// Sixteen bars in three voices of equal length: on the console every voice lasts 1,920 frames and
// the row 1,799; the status bar says the row cuts them, not that they drift apart.
TEST_F(Window, TheDriftWarningSaysTheRowCutsItsNotes)
{
    std::string song;
    for (int v = 1; v <= 3; ++v) {
        song += "V" + std::to_string(v) + "P1:\r\n";
        for (int note = 0; note < 64; ++note)
            song += "O4:NO:DO  -0\r\n*\r\n*\r\n*\r\n";
        song += "-\r\nListMelodieV" + std::to_string(v) + ":\r\nV" + std::to_string(v) + "P1\r\n";
    }
    LoadSong(song);
    ShowTab(2);
    Press("Button31");
    EXPECT_TRUE(W<QPlainTextEdit>("MemoCode2")->toPlainText().contains(".dw 0x0707"));
    EXPECT_EQ(Status(), QStringLiteral("Sur la console, la ligne 1 de la mélodie coupe ses notes 121 trames avant leur "
                                       "fin ; « Tempo précis » les garde entières"));
    ShowTab(0);
    Press("CheckBoxTempoPrecis");
    ShowTab(2);
    Press("Button31");
    EXPECT_EQ(Status(), QString());
}

// A voice file of one line of a megabyte: the list keeps the line whole, its row shows the start
// and "…", and the window takes clicks and keys on it and saves it back byte for byte.
TEST_F(Window, AMegabyteLineIsKeptWholeAndShownCut)
{
    const std::string line = "O4:DC:DO  -0" + std::string(1 << 20, 'x');
    const std::string file = dir.path() + "/long.voi";
    test::WriteFile(file, line + "\r\n-\r\n");
    Click(Voice(0), 0, Qt::RightButton);
    record.nextFile = QString::fromStdString(file);
    Choose("Chargerlavoix1");
    ASSERT_TRUE(record.errors.empty()) << record.errors.front().toStdString();
    ASSERT_EQ(doc().voices[0].lines(), (Texts{line, "-"}));
    const QString shown = Voice(0)->model()->index(0, 0).data(Qt::DisplayRole).toString();
    EXPECT_EQ(shown, QString::fromLatin1(line.data(), LineListModel::kShownCharacters) + QChar(0x2026));
    EXPECT_EQ(Voice(0)->model()->index(1, 0).data(Qt::DisplayRole).toString(), "-");

    Click(Voice(0), 1);
    EXPECT_EQ(doc().voices[0].selected(), 1);
    Click(Voice(0), 0);
    EXPECT_EQ(doc().voices[0].selected(), 0);
    Key(Voice(0), Qt::Key_Down);
    EXPECT_EQ(doc().voices[0].selected(), 1);
    const std::string saved = dir.path() + "/again.voi";
    record.nextFile = QString::fromStdString(saved);
    Choose("Sauvegarderlavoix1");
    EXPECT_EQ(test::ReadFile(saved), test::ReadFile(file));
}

// What is not a regular file, named by every way the window opens one (the command line, a drop,
// "Ouvrir..", "Charger la voix", the recent files), is refused at once: the box keeps its text
// and says why on a second line, the document stays as it was. A FIFO would hold the window in
// open() for a writer that never comes.
TEST_F(Window, OpensOnlyRegularFilesByEveryWay)
{
    const std::string& d = dir.path();
    ASSERT_EQ(::mkfifo((d + "/fifo.mus").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((d + "/fifo.voi").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((d + "/folder.mus").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("nowhere", (d + "/dangling.mus").c_str()), 0);
    ASSERT_EQ(::symlink("loop.mus", (d + "/loop.mus").c_str()), 0);
    struct Target {
        const char* name;
        const char* reason;
    } const targets[] = {
        {"fifo.mus", "Ce n'est pas un fichier ordinaire"},
        {"fifo.voi", "Ce n'est pas un fichier ordinaire"},
        {"folder.mus", "C'est un dossier"},
        {"missing.mus", "Le fichier ou un dossier du chemin n'existe pas"},
        {"dangling.mus", "Le lien symbolique mène à un fichier qui n'existe pas"},
        {"loop.mus", "Trop de liens symboliques (une boucle ?)"},
    };
    struct Way {
        const char* name;
        std::function<void(const std::string&)> open;
        bool recent; // the menu is filled by a new run, before the song is loaded
    } const ways[] = {
        {"command line", [this](const std::string& path) { form->OpenFile(path); }, false},
        {"drop", [this](const std::string& path) { EXPECT_TRUE(Drop(QUrl::fromLocalFile(QString::fromStdString(path)))); },
         false},
        {"Ouvrir..",
         [this](const std::string& path) {
             record.nextFile = QString::fromStdString(path);
             Choose("Ouvrir1");
         },
         false},
        {"Charger la voix",
         [this](const std::string& path) {
             Click(Voice(0), 0, Qt::RightButton);
             record.nextFile = QString::fromStdString(path);
             Choose("Chargerlavoix1");
         },
         false},
        {"Fichiers récents",
         [this](const std::string&) {
             auto* recent = W<QMenu>("RecentFiles");
             ASSERT_GE(recent->actions().size(), 2); // the target, then the song loaded
             recent->actions()[1]->trigger();
             QApplication::processEvents();
         },
         true},
    };
    for (const Way& way : ways) {
        for (const Target& target : targets) {
            SCOPED_TRACE(std::string(way.name) + " " + target.name);
            const std::string path = d + "/" + target.name;
            if (way.recent) {
                Preferences::setRecentFiles({QString::fromStdString(path)});
                Open();
            }
            LoadSong("VOIX1:\r\nO4:DC:DO  -0\r\n-\r\n");
            const std::size_t errors = record.errors.size();
            way.open(path);
            ASSERT_EQ(record.errors.size(), errors + 1);
            EXPECT_EQ(record.errors.back().toStdString(), "Ne peut ouvrir le fichier " + path + "\n" + target.reason);
            EXPECT_EQ(doc().voices[0].lines(), (Texts{"O4:DC:DO  -0", "-"}));
            EXPECT_EQ(doc().fileName, d + "/song.mus");
        }
    }
}

// A song saved where no file can be made: the box keeps its text, "Ne peut créer le fichier"
// and the name, and says why on a second line; the song keeps its own file.
TEST_F(Window, TheSaveBoxSaysWhyOnASecondLine)
{
    const std::string& d = dir.path();
    ASSERT_EQ(::mkdir((d + "/folder.mus").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("loop2.mus", (d + "/loop1.mus").c_str()), 0);
    ASSERT_EQ(::symlink("loop1.mus", (d + "/loop2.mus").c_str()), 0);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {d + "/folder.mus", "C'est un dossier"},
        {d + "/none/x.mus", "Le fichier ou un dossier du chemin n'existe pas"},
        {d + "/loop1.mus", "Trop de liens symboliques (une boucle ?)"},
    };
    LoadSong("VOIX1:\r\nO4:DC:DO  -0\r\n-\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        record.nextFile = QString::fromStdString(c.path);
        Choose("Sauvegarder1");
        ASSERT_FALSE(record.errors.empty());
        EXPECT_EQ(record.errors.back().toStdString(), "Ne peut créer le fichier " + c.path + "\n" + c.reason);
        EXPECT_EQ(doc().fileName, d + "/song.mus");
    }
}

// A file whose name is not UTF-8 (Latin-1 "été.mus") opens from the command line, a drop and the
// recent files under its own bytes, and is saved back under them: nothing decodes the name on
// the way.
TEST_F(Window, AFileNameIsTheSystemsBytes)
{
    const std::string path = dir.path() + "/\xE9t\xE9.mus";
    const std::string song = "VOIX1:\r\nO4:DC:DO  -0\r\n-\r\n";
    test::WriteFile(path, song);
    form->OpenFile(path);
    EXPECT_TRUE(record.errors.empty()) << record.errors.front().toStdString();
    EXPECT_EQ(doc().fileName, path);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Sonorak - été.mus[*]")); // shown as Latin-1
    EXPECT_EQ(doc().voices[0].lines(), (Texts{"O4:DC:DO  -0", "-"}));

    Choose("Nouveau1");
    const QByteArray encoded = "file://" + QByteArray::fromStdString(path).toPercentEncoding("/");
    ASSERT_TRUE(Drop(QUrl::fromEncoded(encoded)));
    EXPECT_TRUE(record.errors.empty());
    EXPECT_EQ(doc().fileName, path);

    Click(Voice(0), 1);
    Press("Button3");
    Choose("Enregistrer1");
    EXPECT_TRUE(record.errors.empty());
    EXPECT_NE(test::ReadFile(path), song);
    EXPECT_EQ(test::ReadFile(path), SongText(doc()));

    // A new run's recent files hold it, and open it again.
    Open();
    auto* recent = W<QMenu>("RecentFiles");
    ASSERT_FALSE(recent->actions().isEmpty());
    recent->actions()[0]->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(record.errors.empty());
    EXPECT_EQ(doc().fileName, path);
    EXPECT_EQ(SongText(doc()), test::ReadFile(path));

    // Qt's file dialog gives the name back with replacement characters: "Ouvrir.." and
    // "Sauvegarder..." still reach the file, and a new name typed in it is kept as typed.
    Choose("Nouveau1");
    record.nextFile = QFile::decodeName(QByteArray::fromStdString(path));
    ASSERT_TRUE(record.nextFile.contains(QChar::ReplacementCharacter));
    Choose("Ouvrir1");
    EXPECT_TRUE(record.errors.empty()) << record.errors.front().toStdString();
    EXPECT_EQ(doc().fileName, path);
    EXPECT_EQ(SongText(doc()), test::ReadFile(path));
    Click(Voice(0), 1);
    Press("Button5");
    Choose("Sauvegarder1");
    EXPECT_EQ(doc().fileName, path);
    EXPECT_EQ(test::ReadFile(path), SongText(doc()));
    record.nextFile = QString::fromStdString(dir.path()) + QStringLiteral("/nouveau\uFFFD.mus");
    Choose("Sauvegarder1");
    EXPECT_EQ(doc().fileName, dir.path() + "/nouveau\xEF\xBF\xBD.mus");
    record.nextFile.clear();
}

// A backup that a killed save left beside the song (named after its inode, as the careful
// writer names it) is told when the song is opened and when it is saved again; it stays.
TEST_F(Window, TellsOfTheBackupAKilledSaveLeft)
{
    const std::string path = dir.path() + "/song.mus";
    test::WriteFile(path, "VOIX1:\r\nO4:DC:DO  -0\r\n-\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    const std::string backup = dir.path() + "/.sonorak-sauvegarde-" + std::to_string(info.st_ino) + "-Ab12Cd";
    test::WriteFile(backup, "old bytes");
    test::WriteFile(dir.path() + "/.sonorak-sauvegarde-1" + std::to_string(info.st_ino) + "-Ab12Cd", "another file's");
    const std::string told = "Attention : une écriture interrompue de " + path +
                             " a laissé l'ancien contenu du fichier dans " + backup +
                             " ; effacez cette copie quand vous n'en avez plus besoin";
    form->OpenFile(path);
    EXPECT_EQ(doc().fileName, path);
    ASSERT_EQ(record.messages.size(), 1u);
    EXPECT_EQ(record.messages.back().toStdString(), told);
    Choose("Enregistrer1");
    ASSERT_EQ(record.messages.size(), 2u);
    EXPECT_EQ(record.messages.back().toStdString(), told);
    EXPECT_EQ(test::ReadFile(backup), "old bytes");
}

// Escape stops what plays wherever the keys go: a list, the tempo box, the instrument box, the
// text of the module, and the menu bar a menu closed with Escape leaves the keys on.
TEST_F(Window, EscapeStopsPlaybackWhateverHasTheFocus)
{
    Open({"/usr/bin/tail", {"-f"}});
    QApplication::setActiveWindow(form.get());
    // `focus` gives the keys to a control and returns it.
    const auto escapeStops = [&](const char* where, const std::function<QWidget*()>& focus) {
        SCOPED_TRACE(where);
        Click(Voice(0), 0);
        Press("ButtonPlayPAttern");
        ASSERT_TRUE(Player()->playing());
        QWidget* keys = focus();
        ASSERT_NE(keys, nullptr);
        Key(keys, Qt::Key_Escape);
        EXPECT_FALSE(Player()->playing());
        EXPECT_EQ(Status(), QStringLiteral("Lecture arrêtée"));
    };
    const auto clicked = [&](QWidget* control) {
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(4, control->height() / 2));
        return QApplication::focusWidget();
    };
    escapeStops("a list", [&] { return clicked(Voice(1)->viewport()); });
    escapeStops("the tempo box", [&] { return clicked(W("SpinBPM")); });
    escapeStops("the menu bar after Escape closed a menu", [&]() -> QWidget* {
        QMenuBar* bar = form->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().constFirst()).center());
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return nullptr;
        Key(menu, Qt::Key_Escape);
        // The menu bar keeps the keys, as after Alt: it would take an Escape only to leave.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        return bar;
    });
}

// The noise list is shorter than the tone lists and the four scroll as one: a click on a line
// low in a tone list, which aligns the noise list on a row it does not show, scrolls nothing, so
// a second click at the same place lands on the same line. The keys still keep their line in sight.
TEST_F(Window, AClickNeverScrollsTheLists)
{
    std::string song;
    for (const char* voice : {"VOIX1:", "VOIX2:", "VOIX3:", "BRUIT:"}) {
        song += std::string(voice) + "\r\n";
        for (int line = 0; line < 80; ++line)
            song += voice[0] == 'B' ? "B1:DC:BLAN-4\r\n" : "O4:DC:DO  -0\r\n";
        song += "-\r\n";
    }
    LoadSong(song);
    LineListView* noise = List("ListBruit");
    ASSERT_LT(noise->viewport()->height(), Voice(0)->viewport()->height());
    const int noiseRows = noise->viewport()->height() / noise->rowHeight();
    const int low = noiseRows + 2; // shown in the tone lists, not in the noise list
    ASSERT_LT((low + 1) * Voice(0)->rowHeight(), Voice(0)->viewport()->height());
    const QPoint place = RowCentre(Voice(0), low);
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(Voice(0)->viewport(), Qt::LeftButton, {}, place);
        EXPECT_EQ(doc().voices[0].selected(), low) << click;
        EXPECT_EQ(doc().noise.selected(), low);
        for (int v = 0; v < kVoiceLists; ++v)
            EXPECT_EQ(List(v == kNoiseVoice ? "ListBruit" : QString("ListVoix%1").arg(v + 1))->verticalScrollBar()->value(), 0);
    }
    // A click on the noise list itself, on its last line shown, does not scroll either.
    const int lastShown = noiseRows - 1;
    QTest::mouseClick(noise->viewport(), Qt::LeftButton, {}, RowCentre(noise, lastShown));
    EXPECT_EQ(doc().noise.selected(), lastShown);
    EXPECT_EQ(noise->verticalScrollBar()->value(), 0);
    // Down from there moves the noise list's line out of its sight: the lists scroll to keep it.
    Key(noise, Qt::Key_Down);
    Key(noise, Qt::Key_Down);
    EXPECT_EQ(doc().noise.selected(), lastShown + 2);
    EXPECT_TRUE(noise->viewport()->rect().contains(noise->visualRect(noise->model()->index(lastShown + 2, 0))));
    EXPECT_GT(Voice(0)->verticalScrollBar()->value(), 0);
}

// A message longer than the room beside the position ends with "…", its whole text in the tool
// tip; one that fits is shown whole. A song opened or cleared takes the last song's message away.
TEST_F(Window, StatusMessagesAreElidedAndGoWithTheirSong)
{
    auto* bar = W<StatusBar>("StatusBar1");
    const QString path = QString::fromStdString(dir.path() + "/une chanson au nom assez long pour remplir la barre, "
                                                             "et même un peu plus, pour être sûr que cela déborde, "
                                                             "quelle que soit la largeur de la fenêtre.mus");
    record.nextFile = path;
    Choose("Sauvegarder1");
    const QString saved = QStringLiteral("Enregistré dans ") + path;
    ASSERT_EQ(Status(), saved);
    const QRect room = bar->messageRect();
    EXPECT_LE(room.right(), W("PositionLecture")->x());
    ASSERT_GT(bar->fontMetrics().horizontalAdvance(saved), room.width());
    EXPECT_TRUE(bar->shownMessage().endsWith(QStringLiteral("…")));
    EXPECT_TRUE(saved.startsWith(bar->shownMessage().chopped(1)));
    EXPECT_LE(bar->fontMetrics().horizontalAdvance(bar->shownMessage()), room.width());
    EXPECT_EQ(bar->toolTip(), saved);
    form->resize(form->width() + 2000, form->height());
    QApplication::processEvents();
    EXPECT_EQ(bar->shownMessage(), saved);
    EXPECT_EQ(bar->toolTip(), QString());

    LoadSong("VOIX1:\r\nO4:DC:DO  -0\r\n-\r\n");
    EXPECT_EQ(Status(), QString());
    record.nextFile = path;
    Choose("Sauvegarder1");
    ASSERT_EQ(Status(), saved);
    Press("SpeedButton3"); // "Nouveau"
    EXPECT_EQ(Status(), QString());
    EXPECT_EQ(bar->toolTip(), QString());
}

// At the size the window opens with, a whole note line with its instrument shows in every voice
// list and the clipboard, beside its check box, and the instrument box holds its longest name.
TEST_F(Window, TheDefaultSizeShowsWholeLinesAndInstruments)
{
    const std::string line = "O4:DC:SOL#-F/GLDE";
    std::string song;
    for (const char* voice : {"VOIX1:", "VOIX2:", "VOIX3:"})
        song += std::string(voice) + "\r\n" + line + "\r\n-\r\n";
    song += "BRUIT:\r\nB2:DC:BLAN-3/PIZZ\r\n-\r\n";
    LoadSong(song);
    for (LineListView* view : {Voice(0), Voice(1), Voice(2), List("ListBruit")}) {
        SCOPED_TRACE(view->objectName().toStdString());
        const int text = view->viewport()->width() - view->checkBoxRect(0).right();
        EXPECT_GT(text, view->fontMetrics().horizontalAdvance(view->model()->index(0, 0).data().toString()));
    }
    Click(Voice(0), 0, Qt::RightButton);
    ClickBox(Voice(0), 0);
    Choose("Copier1");
    LineListView* clipboard = List("ListClipboard");
    ASSERT_EQ(clipboard->model()->rowCount(), 1);
    EXPECT_GT(clipboard->viewport()->width(), clipboard->fontMetrics().horizontalAdvance(QString::fromStdString(line)));
    auto* instrument = W<QComboBox>("ComboInstrument");
    for (int i = 0; i < instrument->count(); ++i)
        EXPECT_LT(instrument->fontMetrics().horizontalAdvance(instrument->itemText(i)), instrument->width() - 24)
            << instrument->itemText(i).toStdString();
}

// Ctrl+R (or "Mode remplacement" in "Saisie") switches the entry to writing over the lines a
// note covers: fixing a note in the middle of a voice keeps it aligned with the others.
TEST_F(Window, TheOverwriteModeKeepsTheVoicesAligned)
{
    LoadSong("VOIX1:\r\nO4:NO:DO  -0\r\n*\r\n*\r\n*\r\nO4:NO:MI  -0\r\n*\r\n*\r\n*\r\n-\r\n"
             "VOIX2:\r\nO3:NO:DO  -0\r\n*\r\n*\r\n*\r\nO3:NO:SOL -0\r\n*\r\n*\r\n*\r\n-\r\n");
    auto* mode = W<QLabel>("ModeSaisie");
    EXPECT_EQ(mode->text(), "Insertion");
    QApplication::setActiveWindow(form.get());
    Click(Voice(0), 0);
    Key(Voice(0), Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(Action("Remplacement1")->isChecked());
    EXPECT_EQ(mode->text(), "Remplacement");
    Press("Button3"); // RE over DO
    EXPECT_EQ(doc().voices[0].lines(), (Texts{"O4:NO:RE  -0", "*", "*", "*", "O4:NO:MI  -0", "*", "*", "*", "-"}));
    EXPECT_EQ(doc().voices[0].selected(), 4); // on to the next note
    Press(Radio("Note", 2)); // Croche over the Noir: the rest of the MI goes silent
    Press("Button6");
    EXPECT_EQ(doc().voices[0].lines(),
              (Texts{"O4:NO:RE  -0", "*", "*", "*", "O4:CR:FA  -0", "*", "O4:DC:##  -F", "O4:DC:##  -F", "-"}));
    EXPECT_EQ(doc().voices[0].count(), doc().voices[1].count());
    EXPECT_EQ(Action("Annuler1")->text(), QStringLiteral("Annuler la saisie d'une note"));
    Choose("Annuler1");
    EXPECT_EQ(doc().voices[0].lines(), (Texts{"O4:NO:RE  -0", "*", "*", "*", "O4:NO:MI  -0", "*", "*", "*", "-"}));
    EXPECT_EQ(doc().voices[0].selected(), 4);
    // Switched back, an entry inserts again.
    Key(Voice(0), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(mode->text(), "Insertion");
    Press("Button1");
    EXPECT_EQ(doc().voices[0].count(), 11);
    EXPECT_EQ(doc().voices[0].selectedText(), "O4:NO:MI  -0");
}

// While the noise's list is the active one, the keys are named after their drum pads, each name
// whole within its key; back on a tone voice, after their notes.
TEST_F(Window, TheKeysShowTheDrumPadsOnTheNoiseVoice)
{
    Click(List("ListBruit"), 0);
    for (int code = 1; code <= 12; ++code) {
        auto* key = W<QPushButton>(QString("Button%1").arg(code));
        SCOPED_TRACE(key->text().toStdString());
        EXPECT_EQ(QString(key->text()).replace('\n', ' '), QString::fromUtf8(kDrumPads[code - 1].name));
        const QFontMetrics metrics(key->font());
        const QStringList lines = key->text().split('\n');
        EXPECT_LE(lines.size(), 2);
        EXPECT_LE(lines.size() * metrics.height(), key->height());
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), key->width() - 4);
    }
    Press("Button1"); // a pad still enters its drum
    EXPECT_EQ(doc().noise.at(0).substr(0, 8), "B2:NO:PE");
    Click(Voice(1), 0);
    const char* const notes[] = {"DO", "DO #", "RE", "RE #", "MI", "FA", "FA #", "SOL", "SOL #", "LA", "LA #", "SI"};
    for (int code = 1; code <= 12; ++code) {
        auto* key = W<QPushButton>(QString("Button%1").arg(code));
        EXPECT_EQ(key->text(), notes[code - 1]);
        EXPECT_EQ(key->font(), W("Button13")->font());
    }
}

// Each slot says its length in beats beside its title, its "-" lines left out, and follows the
// lines that come into it.
TEST_F(Window, TheSlotsShowTheirLengthInBeats)
{
    std::string v1p1 = "V1P1:\r\n";
    for (int i = 0; i < 18; ++i)
        v1p1 += "O4:DC:DO  -0\r\n";
    LoadSong("VOIX1:\r\nO4:NO:MI  -0\r\n*\r\n*\r\n*\r\n-\r\n" + v1p1 + "-\r\nV2P1:\r\n-\r\n");
    ShowTab(1);
    EXPECT_EQ(W<QLabel>("LongueurV1P1")->text(), QStringLiteral("4,5 temps"));
    EXPECT_EQ(W<QLabel>("LongueurV2P1")->text(), QString()); // only "-"
    EXPECT_EQ(W<QLabel>("LongueurV1P2")->text(), QString());
    EXPECT_TRUE(W<QLabel>("LongueurV1P1")->isVisible());
    ShowTab(0);
    Click(Voice(0), 0, Qt::RightButton);
    Choose("AffecterlaPattern12");
    ShowTab(1);
    EXPECT_EQ(W<QLabel>("LongueurV1P2")->text(), QStringLiteral("1 temps"));
    Choose("Annuler1");
    EXPECT_EQ(W<QLabel>("LongueurV1P2")->text(), QString());

    // Maximised on a 1366 x 768 screen the groups stand two abreast: where "4,5 temps" has no
    // room beside the title, the number alone is shown, never a cut text; at the window's own
    // size, the whole text.
    auto* length = form->findChild<SlotLengthLabel*>("LongueurV1P1");
    ASSERT_NE(length, nullptr);
    const auto room = [length] { return length->contentsRect().width(); };
    const auto advance = [length](const QString& text) { return length->fontMetrics().horizontalAdvance(text); };
    form->resize(form->minimumSizeHint());
    QApplication::processEvents();
    EXPECT_EQ(length->shownText(), QStringLiteral("4,5 temps")) << room() << " " << form->width();
    form->resize(1366, 740);
    QApplication::processEvents();
    ASSERT_GT(advance(length->text()), room()) << room();
    EXPECT_EQ(length->shownText(), QStringLiteral("4,5"));
    EXPECT_LE(advance(length->shownText()), room());
}

// Shift with a click or the arrows marks the notes from the line selected before to the line
// reached; a plain click starts afresh, and "Copier vers Press Papier" takes the range.
TEST_F(Window, ShiftClickAndShiftArrowsMarkARangeOfNotes)
{
    LoadSong("VOIX1:\r\nO4:NO:DO  -0\r\n*\r\n*\r\n*\r\nO4:CR:MI  -0\r\n*\r\nO4:DC:SOL -0\r\nO4:DC:LA  -0\r\n-\r\n");
    Click(Voice(0), 0);
    QTest::mouseClick(Voice(0)->viewport(), Qt::LeftButton, Qt::ShiftModifier, RowCentre(Voice(0), 5));
    QApplication::processEvents();
    EXPECT_EQ(Marks(0), (std::vector<bool>{true, true, true, true, true, true, false, false, false}));
    EXPECT_EQ(doc().voices[0].selected(), 5);
    Key(Voice(0), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Marks(0), (std::vector<bool>{true, true, true, true, true, true, true, false, false}));
    Key(Voice(0), Qt::Key_Up, Qt::ShiftModifier);
    Key(Voice(0), Qt::Key_Up, Qt::ShiftModifier);
    Key(Voice(0), Qt::Key_Up, Qt::ShiftModifier); // line 3, a "*" of the first note
    EXPECT_EQ(doc().voices[0].selected(), 3);
    EXPECT_EQ(Marks(0), (std::vector<bool>{true, true, true, true, false, false, false, false, false}));
    Choose("Copier1");
    EXPECT_EQ(doc().clipboard.lines(), (Texts{"O4:NO:DO  -0", "*", "*", "*"}));
    // A plain click starts a new range from its line; the first range's marks stay.
    Click(Voice(0), 7);
    Key(Voice(0), Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(Marks(0), (std::vector<bool>{true, true, true, true, false, false, false, true, false}));
    EXPECT_TRUE(record.errors.empty());
}

int main(int argc, char** argv)
{
    // The settings of these tests live in a folder of their own.
    const test::TempDir config;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path()));
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Sonorak-tests");
    QApplication::setApplicationName("Sonorak");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// ---- The piano roll ----

namespace {

constexpr int kRollTab = 3;

// A song of two tone voices and drums, shown in the roll.
class Roll : public Window {
public:
    void SetUp() override
    {
        Window::SetUp();
        LoadSong("VOIX1:\r\nO4:NO:DO  -0\r\n*\r\n*\r\n*\r\nO4:CR:RE  -2/PIAN\r\n*\r\n-\r\n"
                 "VOIX2:\r\nO3:BL:MI  -5\r\n*\r\n*\r\n*\r\n*\r\n*\r\n*\r\n*\r\n-\r\n"
                 "VOIX3:\r\nO4:CR:DO  -7\r\n*\r\n-\r\n" // under voice 1's DO
                 "BRUIT:\r\nB2:CR:PERI-0/PIZZ\r\n*\r\n-\r\n");
        ShowTab(kRollTab);
        roll = W<PianoRollView>("PianoRoll");
        ASSERT_NE(roll, nullptr);
    }
    QPoint Bar(int voice, int line)
    {
        const auto rect = roll->noteRect(voice, line);
        if (!rect)
            ADD_FAILURE() << "no bar for line " << line << " of voice " << voice;
        return rect ? rect->center() : QPoint();
    }
    void ClickRoll(const QPoint& at)
    {
        QTest::mouseClick(roll->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
    void Drag(const QPoint& from, const QPoint& to)
    {
        QTest::mousePress(roll->viewport(), Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, roll->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(roll->viewport(), &move);
        QTest::mouseRelease(roll->viewport(), Qt::LeftButton, {}, to);
        QApplication::processEvents();
    }
    QString Shown(int voice, int row)
    {
        return Voice(voice)->model()->index(row, 0).data().toString();
    }
    QColor Pixel(const QPoint& at) { return roll->viewport()->grab().toImage().pixelColor(at); }
    void Wheel(const QPoint& at, int delta, Qt::KeyboardModifiers modifiers)
    {
        QWheelEvent wheel(at, roll->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(roll->viewport(), &wheel);
        QApplication::processEvents();
    }

    PianoRollView* roll = nullptr;
};

} // namespace

TEST_F(Roll, APressOnABarSelectsItsLineAsAPressOnItsListDoes)
{
    ClickRoll(Bar(1, 0)); // voice 2's MI, a ghost while voice 1 is the one drawn in front
    EXPECT_EQ(ActiveVoice(doc()), 1);
    EXPECT_EQ(Checked("Voix"), 1);
    EXPECT_EQ(Base(Voice(1)), kYellow);
    EXPECT_EQ(Base(Voice(0)), kWhite);
    EXPECT_EQ(PaintedSelection(Voice(1)), std::vector<int>{0});
    EXPECT_EQ(Checked("Volume"), 5);
    EXPECT_EQ(Checked("Octave"), 3);
    // The lists align on the row, as for a click on the list.
    EXPECT_EQ(doc().voices[0].selected(), 0);

    ClickRoll(Bar(0, 4)); // a press on the second half of a bar picks its note line
    EXPECT_EQ(ActiveVoice(doc()), 0);
    EXPECT_EQ(doc().voices[0].selected(), 4);
    EXPECT_EQ(W<QComboBox>("ComboInstrument")->currentText(), "Piano");

    // Where two voices' notes meet, the press takes the active voice's, drawn in front.
    ClickRoll(Bar(2, 0));
    EXPECT_EQ(ActiveVoice(doc()), 0);
    EXPECT_EQ(doc().voices[0].selected(), 0);
    Click(Voice(2), 1); // voice 3 made active from its list
    ClickRoll(Bar(0, 0));
    EXPECT_EQ(ActiveVoice(doc()), 2);
    EXPECT_EQ(doc().voices[2].selected(), 0);

    ClickRoll(Bar(kNoiseVoice, 0));
    EXPECT_EQ(ActiveVoice(doc()), kNoiseVoice);
    EXPECT_EQ(Checked("Voix"), 3);

    // Between the notes and before the end, a press selects nothing and enters nothing.
    ClickRoll(roll->cellCentre(2, 70, false));
    EXPECT_EQ(ActiveVoice(doc()), kNoiseVoice);
    EXPECT_EQ(doc().voices[0].count(), 7);

    // The selection shows in the roll: the selected note has a black frame, the others none.
    ClickRoll(Bar(0, 0));
    const QRect selected = *roll->noteRect(0, 0), other = *roll->noteRect(0, 4);
    const QColor frame = Pixel(selected.topLeft() + QPoint(0, 1)), plain = Pixel(other.topLeft() + QPoint(0, 1));
    EXPECT_LT(frame.lightness(), 40);
    EXPECT_GT(plain.lightness(), 40);
}

TEST_F(Roll, ADraggedNoteIsRewrittenInItsListAsOneUndoStep)
{
    ClickRoll(Bar(0, 4));
    const QString before = W<QAction>("Annuler1")->text();
    // RE of octave 4 dragged up to SOL of octave 5: length, volume and instrument kept.
    Drag(Bar(0, 4), roll->cellCentre(4, 5 * 12 + 7, false));
    EXPECT_EQ(doc().voices[0].at(4), "O5:CR:SOL -2/PIAN");
    EXPECT_EQ(Shown(0, 4), "O5:CR:SOL -2/PIAN");
    EXPECT_EQ(doc().voices[0].count(), 7);
    EXPECT_EQ(Checked("Octave"), 5);
    EXPECT_EQ(Checked("Volume"), 2);
    EXPECT_EQ(doc().voices[0].selected(), 4);
    EXPECT_EQ(W<QAction>("Annuler1")->text(), "Annuler le déplacement d'une note");
    ASSERT_TRUE(roll->noteRect(0, 4)); // drawn at its new place
    EXPECT_TRUE(roll->noteRect(0, 4)->contains(roll->cellCentre(4, 5 * 12 + 7, false)));
    Choose("Annuler1");
    EXPECT_EQ(doc().voices[0].at(4), "O4:CR:RE  -2/PIAN");
    EXPECT_EQ(W<QAction>("Annuler1")->text(), before);

    // Let go on its own row: nothing is rewritten and no step is made.
    Drag(Bar(0, 4), Bar(0, 4) + QPoint(3, 1));
    EXPECT_EQ(doc().voices[0].at(4), "O4:CR:RE  -2/PIAN");
    EXPECT_EQ(W<QAction>("Annuler1")->text(), before);

    // A drum dragged to the lane's row of "Caisse claire".
    Drag(Bar(kNoiseVoice, 0), roll->cellCentre(0, 2, true));
    EXPECT_EQ(doc().noise.at(0), "B1:CR:BLAN-0/PIAN");
    EXPECT_EQ(List("ListBruit")->model()->index(0, 0).data().toString(), "B1:CR:BLAN-0/PIAN");
}

TEST_F(Roll, DeleteRemovesTheSelectedNoteAndAClickPastTheEndEntersOne)
{
    ClickRoll(Bar(0, 0));
    Key(roll, Qt::Key_Delete);
    EXPECT_EQ(doc().voices[0].lines(), (Texts{"O4:CR:RE  -2/PIAN", "*", "-"}));
    EXPECT_EQ(W<QAction>("Annuler1")->text(), "Annuler la suppression d'une note");

    // Past the end of voice 1, with "Croche" and volume 3 chosen: LA of octave 5, where clicked.
    Radio("Note", 2)->click();
    ClickRoll(Bar(0, 0)); // voice 1 active again; its volume 2 now in the group
    Radio("Volume", 3)->click(); // restyles RE: the group is the one the click showed
    ClickRoll(roll->cellCentre(6, 5 * 12 + 9, false));
    // The instrument chosen goes with it, as with note entry: the click on RE showed its "Piano".
    EXPECT_EQ(doc().voices[0].lines(), (Texts{"O4:CR:RE  -3/PIAN", "*", "O5:CR:LA  -3/PIAN", "*", "-"}));
    EXPECT_EQ(W<QAction>("Annuler1")->text(), "Annuler la saisie d'une note");
    EXPECT_EQ(Shown(0, 2), "O5:CR:LA  -3/PIAN");
    EXPECT_EQ(Checked("Octave"), 4); // the group stays the keyboard's
    // On the closing line itself too: it is past the notes.
    ClickRoll(roll->cellCentre(4, 5 * 12, false));
    EXPECT_EQ(doc().voices[0].at(4), "O5:CR:DO  -3/PIAN");
    // In the lane, the noise's voice takes the drum of the row.
    ClickRoll(roll->cellCentre(20, 0, true));
    EXPECT_EQ(doc().noise.lines(), (Texts{"B2:CR:PERI-0/PIZZ", "*", "B2:CR:PERI-3/PIZZ", "*", "-"}));
    EXPECT_EQ(ActiveVoice(doc()), kNoiseVoice);
}

TEST_F(Roll, TheWheelScrollsTimeAndZoomsEitherAxisAboutThePointer)
{
    // A long voice, so there is time to scroll through.
    std::string song = "VOIX1:\r\n";
    for (int i = 0; i < 400; ++i)
        song += "O4:DC:DO  -0\r\n";
    LoadSong(song + "-\r\n");
    roll->centreOn(200, 48);
    const QPoint at = roll->cellCentre(200, 48, false);
    const double width = roll->stepWidth();
    Wheel(at, 120, Qt::ControlModifier);
    EXPECT_GT(roll->stepWidth(), width);
    // The step under the pointer stays there, to the rounding of a pixel.
    const auto under = [&] { return std::abs(roll->noteRect(0, 200)->center().x() - at.x()) <= roll->stepWidth() / 2 + 1; };
    EXPECT_TRUE(under());
    Wheel(at, -240, Qt::ControlModifier);
    EXPECT_LT(roll->stepWidth(), width);
    EXPECT_TRUE(under());

    const int height = roll->rowHeight();
    Wheel(at, 120, Qt::ShiftModifier);
    EXPECT_EQ(roll->rowHeight(), height + 1);
    EXPECT_TRUE(under());
    EXPECT_TRUE(roll->noteRect(0, 200)->contains(QPoint(roll->noteRect(0, 200)->center().x(), at.y()))); // and the pitch

    const long first = roll->firstStep();
    Wheel(at, -120, {});
    EXPECT_GT(roll->firstStep(), first);
    EXPECT_EQ(roll->rowHeight(), height + 1);
    Wheel(at, 120, {});
    EXPECT_EQ(roll->firstStep(), first);
}

TEST_F(Roll, ThePlayheadRunsAcrossTheRollWhichFollowsItUnlessScrolledAway)
{
    record.audio = true;
    Open();
    std::string song = "VOIX1:\r\n";
    for (int i = 0; i < 500; ++i)
        song += "O4:DC:DO  -0\r\n";
    LoadSong(song + "-\r\n");
    ShowTab(kRollTab);
    roll = W<PianoRollView>("PianoRoll");
    QApplication::setActiveWindow(form.get());
    Key(form.get(), Qt::Key_F5);
    ASSERT_NE(record.engine, nullptr);
    PullSound(5 * 5145 + kOnsetSamples);
    RefreshPlayback();
    EXPECT_EQ(roll->playhead(), 4);
    EXPECT_EQ(roll->firstStep(), 0);
    // Drawn in green across the grid.
    const QPoint column(roll->cellCentre(4, 48, false).x() - static_cast<int>(roll->stepWidth() / 2), roll->cellCentre(4, 30, false).y());
    const QColor green = Pixel(column);
    EXPECT_GT(green.green(), green.red() + 60);

    PullSound(200 * 5145);
    RefreshPlayback();
    EXPECT_EQ(roll->playhead(), 204);
    EXPECT_GT(roll->firstStep(), 100); // it went along
    EXPECT_LE(roll->firstStep(), 204);

    // The user scrolls back: the roll stays there while the tune goes on.
    for (int turn = 0; turn < 100; ++turn)
        Wheel(QPoint(200, 100), 120, {});
    ASSERT_EQ(roll->firstStep(), 0);
    PullSound(20 * 5145);
    RefreshPlayback();
    EXPECT_EQ(roll->playhead(), 224);
    EXPECT_EQ(roll->firstStep(), 0);
    Key(form.get(), Qt::Key_F5); // played again, followed again
    PullSound(150 * 5145 + kOnsetSamples);
    RefreshPlayback();
    EXPECT_EQ(roll->playhead(), 149);
    const long followed = roll->firstStep();
    EXPECT_GT(followed, 0);
    // A click on the scroll bar takes the roll away too.
    QScrollBar* bar = roll->horizontalScrollBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 30, bar->height() / 2));
    const long scrolled = roll->firstStep();
    EXPECT_GT(scrolled, followed);
    PullSound(250 * 5145); // far past what the roll shows
    RefreshPlayback();
    EXPECT_EQ(roll->playhead(), 399);
    EXPECT_EQ(roll->firstStep(), scrolled);
    Choose("Arreter1");
    EXPECT_EQ(roll->playhead(), -1);
}

TEST_F(Roll, TheArrangedMelodyIsLaidOutRowAfterRowAndReadOnly)
{
    record.audio = true;
    Open();
    LoadSong("V1P1:\r\nO4:NO:DO  -0\r\n*\r\n*\r\n*\r\n-\r\nV1P2:\r\nO4:CR:MI  -0\r\n*\r\n-\r\n"
             "V2P1:\r\nO3:BL:SOL -0\r\n*\r\n*\r\n*\r\n*\r\n*\r\n*\r\n*\r\n-\r\n"
             "ListMelodieV1:\r\nV1P1\r\nV1P2\r\nListMelodieV2:\r\nV2P1\r\n-\r\n");
    ShowTab(kRollTab);
    roll = W<PianoRollView>("PianoRoll");
    QTest::mouseClick(W<QRadioButton>("RollMelodie"), Qt::LeftButton, {}, QPoint(6, 6));
    QApplication::processEvents();
    ASSERT_EQ(roll->source(), PianoRollView::Source::Melody);
    // Row 0 lasts its longest slot, V2P1's eight steps: V1P2's MI starts at step 8.
    const auto blue = [&](long step, int row) {
        const QColor c = Pixel(roll->cellCentre(step, row, false));
        return c.blue() > c.red() + 60;
    };
    EXPECT_TRUE(blue(0, 48));
    EXPECT_TRUE(blue(3, 48));
    EXPECT_FALSE(blue(4, 48));
    EXPECT_FALSE(blue(7, 52));
    EXPECT_TRUE(blue(8, 52));
    EXPECT_TRUE(blue(9, 52));
    EXPECT_FALSE(blue(10, 52));
    const QColor ghost = Pixel(roll->cellCentre(7, 43, false)); // voice 2's SOL, behind
    EXPECT_GT(ghost.green(), ghost.blue());

    // Read only: a press or a drag changes nothing and makes no undo step.
    const QString undo = W<QAction>("Annuler1")->text();
    Drag(roll->cellCentre(1, 48, false), roll->cellCentre(1, 60, false));
    ClickRoll(roll->cellCentre(30, 60, false));
    EXPECT_EQ(doc().slotList(0).at(0), "O4:NO:DO  -0");
    EXPECT_EQ(W<QAction>("Annuler1")->text(), undo);
    EXPECT_EQ(ActiveVoice(doc()), -1);

    // The melody played: the playhead stands on the step heard, row 1's first, V1P2's MI.
    QApplication::setActiveWindow(form.get());
    Key(form.get(), Qt::Key_F6);
    ASSERT_NE(record.engine, nullptr);
    PullSound(9 * 5145 + kOnsetSamples);
    RefreshPlayback();
    EXPECT_EQ(roll->playhead(), 8);
    // The pattern's roll has no place for it.
    QTest::mouseClick(W<QRadioButton>("RollPattern"), Qt::LeftButton, {}, QPoint(6, 6));
    PullSound(100);
    RefreshPlayback();
    EXPECT_EQ(roll->playhead(), -1);
}

TEST_F(Roll, ALineSelectedElsewhereIsBroughtIntoSightAndANoteTellsItsLine)
{
    std::string song = "VOIX1:\r\n";
    for (int i = 0; i < 599; ++i)
        song += "O4:DC:DO  -0\r\n";
    LoadSong(song + "O7:DC:SI  -0\r\n-\r\n");
    ShowTab(0);
    Key(Voice(0), Qt::Key_End);
    Key(Voice(0), Qt::Key_Up);
    ASSERT_EQ(doc().voices[0].selected(), 599);
    ShowTab(kRollTab);
    const auto inSight = [&](int line) {
        const auto bar = roll->noteRect(0, line);
        return bar && roll->viewport()->rect().contains(*bar);
    };
    EXPECT_TRUE(inSight(599));
    EXPECT_FALSE(inSight(0));
    // The user's own scrolling is left alone while the selection stays.
    for (int turn = 0; turn < 100; ++turn)
        Wheel(QPoint(200, 100), 120, {});
    const long first = roll->firstStep();
    EXPECT_FALSE(inSight(599));
    Radio("Volume", 3)->click(); // a command, on the same line
    EXPECT_EQ(doc().voices[0].at(599), "O7:DC:SI  -3");
    EXPECT_EQ(roll->firstStep(), first);

    // A press in the roll selects where the user looks: the roll stays, even when the press
    // passes by line 0 on the way, as a press on a list without a selection does.
    LoadSong(song + "O7:DC:SI  -0\r\n-\r\n");
    ASSERT_EQ(doc().voices[0].selected(), -1);
    roll->centreOn(300, 48);
    const long middle = roll->firstStep();
    ClickRoll(Bar(0, 300));
    EXPECT_EQ(doc().voices[0].selected(), 300);
    EXPECT_EQ(roll->firstStep(), middle);

    // The pointer on a note tells its line, on the lane its drum's name too, and why the chip
    // cannot play one.
    LoadSong("VOIX1:\r\nO0:NO:DO  -0\r\n*\r\n*\r\n*\r\n-\r\nBRUIT:\r\nB1:CR:BLAN-2/PIAN\r\n*\r\n-\r\n");
    ShowTab(kRollTab);
    const auto tip = [&](int voice, int line) {
        const QPoint at = Bar(voice, line);
        QHelpEvent help(QEvent::ToolTip, at, roll->viewport()->mapToGlobal(at));
        QApplication::sendEvent(roll->viewport(), &help);
        return QToolTip::text();
    };
    roll->centreOn(0, 0);
    EXPECT_EQ(tip(0, 0), QStringLiteral("O0:NO:DO  -0\n") + QString::fromStdString(UnplayableNoteTip("O0:NO:DO  -0")));
    EXPECT_EQ(tip(kNoiseVoice, 0), QStringLiteral("B1:CR:BLAN-2/PIAN — Caisse claire"));
}

TEST_F(Window, SoundEffectsAreWrittenInAVoiceAndPlayOverTheMelody)
{
    record.audio = true;
    Open();
    LoadSong(test::ReadFile(test::DataPath("worked_example.mus")));
    // The shot, written in voice 1 with its keys: DO then MI, "Double croche".
    Click(Voice(0), 0);
    Click(Voice(0), 0);
    Press(Radio("Note", 3));
    Press("Button1");
    Press("Button5");
    const Texts shot = test::Lines(doc().voices[0]);
    ShowTab(4);
    auto* list = W<QListWidget>("ListEffets");
    Press("BoutonNouvelEffet");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("effet1 (voix 1, %1 lignes)").arg(shot.size()));
    // Named as a user types it; a name that is no C identifier is refused and the old one stays.
    auto* name = W<QLineEdit>("EditNomEffet");
    const auto rename = [&](const QString& text) {
        QTest::mouseClick(name, Qt::LeftButton);
        name->selectAll();
        QTest::keyClicks(name, text);
        Key(name, Qt::Key_Return);
    };
    rename("2tir");
    EXPECT_EQ(record.messages.size(), 1u);
    EXPECT_EQ(list->item(0)->text().left(7), "effet1 ");
    rename("tir");
    EXPECT_EQ(list->item(0)->text().left(4), "tir ");

    // Alone, through the BIOS model: its two notes, then silence.
    Press("BoutonEcouterEffet");
    ASSERT_NE(record.engine, nullptr);
    EXPECT_TRUE(record.engine->playing());
    EXPECT_EQ(Status(), QStringLiteral("Écoute de l'effet « tir » comme sur la console"));
    Bank alone;
    alone.songs.push_back({"song", doc()});
    alone.effects.emplace_back("tir", 0, shot, doc().tempo);
    MemorySink effectAlone;
    const std::uint64_t effectSamples = os7::RenderConsoleBank(alone, "", {{0, "tir"}}, effectAlone);
    EXPECT_EQ(record.engine->playable()->stream.samples(), effectSamples);

    // Over the melody: triggered while it plays, from the frame after the one heard.
    Press("BoutonJouerAvecEffets");
    EXPECT_TRUE(record.engine->playing());
    PullSound(40 * 735);
    // The output plays the block of the last sample pulled, in frame 39: the effect starts at 40.
    const std::uint64_t frame = record.engine->blockPosition() / 735 + 1;
    EXPECT_EQ(frame, 40u);
    Press("BoutonDeclencherEffet");
    EXPECT_EQ(Status(), QStringLiteral("Effet « tir » déclenché à la trame %1").arg(frame));
    MemorySink over;
    EXPECT_EQ(record.engine->playable()->stream.samples(), os7::RenderConsoleBank(alone, "song", {{frame, "tir"}}, over));
    EXPECT_TRUE(record.engine->playing());

    // The bank: the open song by its file, the effect with its lines; saved, then exported.
    Press("BoutonAjouterChanson");
    EXPECT_EQ(W<QLabel>("LabelChansonsBanque")->text(), "Chansons de la banque : song (song.mus)");
    record.nextFile = QString::fromStdString(dir.path() + "/game"); // typed without its extension
    Press("BoutonEnregistrerBanque");
    const BankFile saved = ParseBankText(test::ReadFile(dir.path() + "/game.snb"), "game.snb");
    ASSERT_EQ(saved.songs.size(), 1u);
    EXPECT_EQ(saved.songs[0].path, "song.mus");
    ASSERT_EQ(saved.effects.size(), 1u);
    EXPECT_EQ(test::Lines(saved.effects[0].lines), shot);
    record.nextFile = QString::fromStdString(dir.path() + "/sons");
    Press("BoutonExporterBanque");
    Bank bank = LoadBank(saved, dir.path() + "/game.snb");
    const BankModule made = GenerateBank(bank, "SONS_H");
    EXPECT_EQ(test::ReadFile(dir.path() + "/sons.s"), JoinLines(made.module));
    EXPECT_EQ(test::ReadFile(dir.path() + "/sons.h"), JoinLines(made.header));
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Module de la banque enregistré : ")));

    // Edited in its voice again: voice 1 gets its lines and becomes the active one.
    Click(Voice(0), 0);
    Press("ButtonSup1");
    ShowTab(4);
    Press("BoutonEditerEffet");
    EXPECT_EQ(W<QTabWidget>("PageControl1")->currentIndex(), 0);
    EXPECT_EQ(test::Lines(doc().voices[0]), shot);
    EXPECT_EQ(ActiveVoice(doc()), 0);
    // A bank opened again gives the song and the effect back.
    ShowTab(4);
    Press("BoutonSupprimerEffet");
    EXPECT_EQ(list->count(), 0);
    record.nextFile = QString::fromStdString(dir.path() + "/game.snb");
    Press("BoutonOuvrirBanque");
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(W<QLabel>("LabelChansonsBanque")->text(), "Chansons de la banque : song (song.mus)");
}

// A bank's song in a folder whose name is not UTF-8 (Latin-1 "été"): added, saved, exported
// beside it and opened there again under the folder's own bytes, though Qt's dialog gives the
// name back with replacement characters.
// A bank is opened, and its songs read, only from regular files: a FIFO would hold the window in
// open() for a writer that never comes. The page keeps the bank it had.
TEST_F(Window, ABankAndItsSongsAreReadOnlyFromRegularFiles)
{
    const std::string& d = dir.path();
    ASSERT_EQ(::mkfifo((d + "/fifo.snb").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((d + "/fifo.mus").c_str(), 0600), 0);
    test::WriteFile(d + "/game.snb", "BANQUE SONORAK 1\r\nCHANSON=tube\r\nTEMPO=120\r\nFICHIER=fifo.mus\r\n");
    ShowTab(4);
    const QString before = W<QLabel>("LabelChansonsBanque")->text();
    record.nextFile = QString::fromStdString(d + "/fifo.snb");
    Press("BoutonOuvrirBanque");
    ASSERT_EQ(record.errors.size(), 1u);
    EXPECT_EQ(record.errors.back().toStdString(), "Ne peut ouvrir le fichier " + d + "/fifo.snb\nCe n'est pas un fichier ordinaire");
    EXPECT_EQ(W<QLabel>("LabelChansonsBanque")->text(), before);
    // The bank opens; exporting it reads its song, a FIFO: refused, nothing written.
    record.nextFile = QString::fromStdString(d + "/game.snb");
    Press("BoutonOuvrirBanque");
    ASSERT_EQ(record.errors.size(), 1u) << record.errors.back().toStdString();
    record.nextFile = QString::fromStdString(d + "/sons");
    Press("BoutonExporterBanque");
    ASSERT_EQ(record.errors.size(), 2u);
    EXPECT_EQ(record.errors.back().toStdString(), "Ne peut ouvrir le fichier " + d + "/fifo.mus\nCe n'est pas un fichier ordinaire");
    EXPECT_FALSE(std::filesystem::exists(d + "/sons.s"));
}

// The bank's module and its header are written together or not at all: a header that cannot be
// written leaves no new module beside the old header.
TEST_F(Window, ABanksModuleIsWrittenOnlyWithItsHeader)
{
    const std::string& d = dir.path();
    const std::string song = d + "/song.mus";
    test::WriteFile(song, test::ReadFile(test::DataPath("worked_example.mus")));
    form->OpenFile(song);
    ShowTab(4);
    Press("BoutonAjouterChanson");
    ASSERT_TRUE(std::filesystem::create_directory(d + "/sons.h"));
    record.nextFile = QString::fromStdString(d + "/sons");
    Press("BoutonExporterBanque");
    ASSERT_EQ(record.errors.size(), 1u);
    EXPECT_EQ(record.errors.back().toStdString().rfind("Ne peut créer le fichier " + d + "/sons.h", 0), 0u)
        << record.errors.back().toStdString();
    EXPECT_FALSE(std::filesystem::exists(d + "/sons.s"));
}

TEST_F(Window, ABankKeepsTheSystemsBytesOfItsNames)
{
    const std::string folder = dir.path() + "/\xE9t\xE9";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string song = folder + "/chanson.mus";
    test::WriteFile(song, test::ReadFile(test::DataPath("worked_example.mus")));
    form->OpenFile(song);
    ASSERT_TRUE(record.errors.empty()) << record.errors.front().toStdString();
    const auto chosen = [](const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); };
    const auto songs = [&] { return W<QLabel>("LabelChansonsBanque")->text(); };
    ShowTab(4);
    Press("BoutonAjouterChanson");
    EXPECT_EQ(songs(), "Chansons de la banque : chanson (chanson.mus)");

    record.nextFile = QString::fromStdString(dir.path() + "/game.snb");
    Press("BoutonEnregistrerBanque");
    ASSERT_TRUE(record.errors.empty()) << record.errors.front().toStdString();
    const BankFile saved = ParseBankText(test::ReadFile(dir.path() + "/game.snb"), "game.snb");
    ASSERT_EQ(saved.songs.size(), 1u);
    EXPECT_EQ(saved.songs[0].path, "\xE9t\xE9/chanson.mus");

    record.nextFile = chosen(folder + "/sons");
    ASSERT_TRUE(record.nextFile.contains(QChar::ReplacementCharacter));
    Press("BoutonExporterBanque");
    ASSERT_TRUE(record.errors.empty()) << record.errors.front().toStdString();
    const BankModule made = GenerateBank(LoadBank(saved, dir.path() + "/game.snb"), "SONS_H");
    EXPECT_EQ(test::ReadFile(folder + "/sons.s"), JoinLines(made.module));
    EXPECT_EQ(test::ReadFile(folder + "/sons.h"), JoinLines(made.header));
    EXPECT_TRUE(Status().endsWith(QStringLiteral("(sons.s et sons.h)"))) << Status().toStdString();

    // Saved beside the song and opened from there: the song is found again by its bytes.
    record.nextFile = chosen(folder + "/banque.snb");
    Press("BoutonEnregistrerBanque");
    ASSERT_TRUE(record.errors.empty()) << record.errors.front().toStdString();
    EXPECT_EQ(ParseBankText(test::ReadFile(folder + "/banque.snb"), "banque.snb").songs[0].path, "chanson.mus");
    Open(); // a new run, with no bank
    ShowTab(4);
    ASSERT_NE(songs(), "Chansons de la banque : chanson (chanson.mus)");
    record.nextFile = chosen(folder + "/banque.snb");
    Press("BoutonOuvrirBanque");
    ASSERT_TRUE(record.errors.empty()) << record.errors.front().toStdString();
    EXPECT_EQ(songs(), "Chansons de la banque : chanson (chanson.mus)");
}
