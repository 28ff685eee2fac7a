// The real window, offscreen, driven with mouse and keyboard events.
#include "model/errors.h"
#include "test_support.h"
#include "ui/stand_in_services.h"
#include "ui/tform1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QToolButton>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace sonorak;
using Texts = std::vector<std::string>;

namespace {

class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm1>(std::make_unique<StandInServices>(record));
        form->show();
        QApplication::processEvents();
    }

    Document& doc() { return form->document(); }

    QPoint RowCentre(QListView* view, int row)
    {
        return view->visualRect(view->model()->index(row, 0)).center();
    }

    void Click(QListView* view, int row, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(view->viewport(), button, {}, RowCentre(view, row));
        QApplication::processEvents();
    }

    QColor Base(QListView* view) { return view->palette().color(QPalette::Base); }

    std::vector<QString> ActionTexts(QMenu* menu)
    {
        std::vector<QString> texts;
        for (QAction* action : menu->actions())
            texts.push_back(action->isSeparator() ? "|" : action->text());
        return texts;
    }

    QAction* Action(QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }

    StandInRecord record;
    std::unique_ptr<TForm1> form;
};

} // namespace

TEST_F(Window, StartingState)
{
    EXPECT_EQ(form->windowTitle(), "Sonorak");
    EXPECT_EQ(form->Octave->checkedId(), 4);
    EXPECT_EQ(form->Note->checkedId(), 1);
    EXPECT_EQ(form->Volume->checkedId(), 0);
    EXPECT_EQ(form->Voix->checkedId(), 0);
    EXPECT_FALSE(form->VoixBox->isEnabled());
    EXPECT_EQ(form->SpinBPM->value(), 120);
    EXPECT_FALSE(form->CheckBoxFreq->isChecked());
    EXPECT_FALSE(form->AddButtons[14]->isEnabled());
    EXPECT_EQ(form->Volume->button(8)->text(), "8  (Moyen)");
    EXPECT_EQ(form->Volume->button(15)->text(), "15 ( Nul )");
    // The VGM tab exists and cannot be reached.
    EXPECT_EQ(form->PageControl1->count(), 4);
    EXPECT_EQ(form->PageControl1->tabText(2), "VGM");
    EXPECT_FALSE(form->PageControl1->isTabVisible(2));
    EXPECT_EQ(form->PageControl1->currentIndex(), 0);
    for (QListView* view : form->ListVoix)
        EXPECT_EQ(view->model()->rowCount(), 1);

    EXPECT_EQ(ActionTexts(form->PopupMenu1),
              (std::vector<QString>{"Copier vers Press Papier", "Coller le contenu du presse papier", "|",
                                    "Decocher tout", "|", "Copie vers la Pattern 1", "Copie vers la Pattern 2",
                                    "Copie vers la Pattern 3", "Copie vers la Pattern 4", "Copie vers la Pattern 5",
                                    "|", "Sauvegarder la voix", "Charger la voix"}));
    EXPECT_EQ(ActionTexts(form->Fichier1), (std::vector<QString>{"Ouvrir..", "Sauvegarder...", "|", "Tout Effacer"}));
    EXPECT_EQ(form->Fichier1->title(), "Fichier");
    EXPECT_EQ(form->APropos1->text(), "A Propos");
    form->APropos1->trigger();
    EXPECT_EQ(record.about, 1);

    // No list active: a note key asks for a line.
    QTest::mouseClick(form->NoteButtons[0], Qt::LeftButton);
    EXPECT_EQ(record.messages, std::vector<QString>{"Vous devez selectionner un ligne dans la liste"});
}

TEST_F(Window, ClickingAVoiceLine)
{
    doc().voices[0].assign(Texts(30, "*"));
    doc().voices[1].assign(Texts(20, "*"));
    doc().voices[2].assign(Texts(8, "*"));
    doc().voices[1].replace(10, "O6:CR:FA #-9");
    doc().voices[2].select(3);
    Click(form->ListVoix[1], 10);
    EXPECT_EQ(Base(form->ListVoix[1]), QColor(255, 255, 0));
    EXPECT_EQ(Base(form->ListVoix[0]), QColor(255, 255, 255));
    EXPECT_EQ(Base(form->ListVoix[2]), QColor(255, 255, 255));
    EXPECT_EQ(form->Voix->checkedId(), 1);
    EXPECT_EQ(form->ListVoix[0]->currentIndex().row(), 10);
    EXPECT_EQ(doc().voices[0].selected(), 10);
    EXPECT_EQ(form->ListVoix[2]->currentIndex().row(), 3);
    EXPECT_EQ(form->Octave->checkedId(), 6);
    EXPECT_EQ(form->Volume->checkedId(), 9);
    EXPECT_EQ(doc().voices[1].at(10), "O6:CR:FA #-9");

    // A right press selects the line under the pointer, and only that.
    doc().voices[2].replace(5, "O1:NO:DO  -2");
    Click(form->ListVoix[2], 5, Qt::RightButton);
    EXPECT_EQ(Base(form->ListVoix[2]), QColor(255, 255, 0));
    EXPECT_EQ(form->Voix->checkedId(), 2);
    EXPECT_EQ(form->ListVoix[2]->currentIndex().row(), 5);
    EXPECT_EQ(doc().voices[2].selected(), 5);
    EXPECT_EQ(doc().voices[0].selected(), 10);
    EXPECT_EQ(form->Octave->checkedId(), 6);

    // The first click on a list selects its first line before the press lands: clicking that
    // very line still shows it.
    doc().voices[0].replace(0, "O2:DC:MI  -4");
    doc().voices[0].select(-1);
    Click(form->ListVoix[0], 0);
    EXPECT_EQ(form->Octave->checkedId(), 2);
    EXPECT_EQ(form->Volume->checkedId(), 4);

    // Hovering shows the line count.
    QTest::mouseMove(form->ListVoix[0]->viewport(), RowCentre(form->ListVoix[0], 2));
    QApplication::processEvents();
    EXPECT_EQ(form->ListVoix[0]->toolTip(), "30");
}

TEST_F(Window, EnteringRestylingAndDeletingNotes)
{
    Click(form->ListVoix[0], 0);
    QTest::mouseClick(form->Note->button(0), Qt::LeftButton);  // Blanche
    QTest::mouseClick(form->NoteButtons[9], Qt::LeftButton);   // LA
    QTest::mouseClick(form->Note->button(3), Qt::LeftButton);  // Double Croche
    QTest::mouseClick(form->NoteButtons[13], Qt::LeftButton);  // Separation Note
    QTest::mouseClick(form->NoteButtons[1], Qt::LeftButton);   // DO #
    Texts expected{"O4:BL:LA  -0"};
    expected.insert(expected.end(), 7, "*");
    for (const char* l : {"O0:__:#=  -F", "O4:DC:DO #-0", "-"})
        expected.emplace_back(l);
    EXPECT_EQ(doc().voices[0].lines(), expected);
    EXPECT_EQ(form->ListVoix[0]->model()->rowCount(), 11);
    EXPECT_EQ(form->ListVoix[0]->currentIndex().row(), 10);

    // Clicking the note line shows it; clicking an octave rewrites it once.
    Click(form->ListVoix[0], 0);
    QTest::mouseClick(form->Octave->button(2), Qt::LeftButton);
    EXPECT_EQ(doc().voices[0].at(0), "O2:BL:LA  -0");
    QTest::mouseClick(form->Volume->button(12), Qt::LeftButton, {}, QPoint(8, 7)); // on the indicator
    EXPECT_EQ(doc().voices[0].at(0), "O2:BL:LA  -C");
    EXPECT_EQ(form->ListVoix[0]->model()->data(form->ListVoix[0]->model()->index(0, 0)).toString(), "O2:BL:LA  -C");

    // Marking the note line marks its eight lines.
    const QRect row0 = form->ListVoix[0]->visualRect(form->ListVoix[0]->model()->index(0, 0));
    QTest::mouseClick(form->ListVoix[0]->viewport(), Qt::LeftButton, {}, QPoint(row0.left() + 8, row0.center().y()));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(doc().voices[0].mark(i), i < 8) << i;

    // Copy to the clipboard, paste before the separator.
    form->Copier1Click();
    EXPECT_EQ(form->ListClipboard->model()->rowCount(), 8);
    Click(form->ListVoix[0], 1);
    form->Coller1Click();
    EXPECT_EQ(record.messages.back(), "Vous devez selectionner la note de depart");

    // Deleting from the note line.
    Click(form->ListVoix[0], 0);
    QTest::mouseClick(form->ButtonSup[0], Qt::LeftButton);
    EXPECT_EQ(doc().voices[0].lines(), (Texts{"O0:__:#=  -F", "O4:DC:DO #-0", "-"}));
    EXPECT_EQ(form->ListVoix[0]->currentIndex().row(), 0);
    EXPECT_TRUE(record.errors.empty());
}

TEST_F(Window, ErrorsShowTheBoxAndKeepWhatWasDone)
{
    doc().voices[1].assign({"O4:NO:DO  -0", "-"});
    form->SpinBPM->setValue(30);
    QTest::mouseClick(form->ButtonGenerateCode, Qt::LeftButton);
    EXPECT_EQ(record.errors, std::vector<QString>{"Division flottante par zéro"});
    EXPECT_EQ(form->MemoCode->toPlainText(), "voix1:\n.db 0x50\nvoix2:");
    form->SpinBPM->setValue(120);
    QTest::mouseClick(form->ButtonGenerateCode, Qt::LeftButton);
    EXPECT_EQ(form->MemoCode->toPlainText(), "voix1:\n.db 0x50\nvoix2:\n.db 0x80,0xD6,0x00,0x1E\n.db 0x90\nvoix3:\n.db 0xD0");
}

TEST_F(Window, MelodyAndModule)
{
    doc().voices[0].assign({"O4:NO:DO  -0", "*", "*", "*", "-"});
    Click(form->ListVoix[0], 4, Qt::RightButton);
    Action(form->PopupMenu1, "Copie vers la Pattern 1")->trigger();
    EXPECT_EQ(form->ListSlots[0]->model()->rowCount(), 5);
    form->PageControl1->setCurrentIndex(1);
    QApplication::processEvents();
    QTest::mouseMove(form->ListSlots[0]->viewport(), QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_EQ(form->ListSlots[0]->toolTip(), "5");
    QTest::mouseClick(form->AddButtons[0], Qt::LeftButton);
    QTest::mouseClick(form->AddButtons[0], Qt::LeftButton);
    QTest::mouseClick(form->AddButtons[5], Qt::LeftButton);
    EXPECT_EQ(doc().melody[0].lines(), (Texts{"V1P1", "V1P1"}));
    EXPECT_EQ(doc().melody[1].lines(), Texts{"V2P1"});
    QTest::mouseClick(form->ListMelodie[2]->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(Base(form->ListMelodie[2]), QColor(255, 255, 0));
    QTest::mouseClick(form->Button29, Qt::LeftButton);
    EXPECT_EQ(doc().melody[2].lines(), Texts{"-"});

    form->PageControl1->setCurrentIndex(3);
    QTest::mouseClick(form->Button31, Qt::LeftButton);
    EXPECT_TRUE(form->MemoCode2->toPlainText().startsWith(".module sounds\n.globl  _snd_table\n"));
    EXPECT_TRUE(form->MemoCode2->toPlainText().endsWith("_Melodie:\n.dw 0x0023\n.db 0x42,0x07\n.dw 0x0023\n.db 0x02\n.dw _Melodie"));
    EXPECT_EQ(doc().melody[2].lines(), (Texts{"-", "-"}));

    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    form->MemoCode2->setPlainText(QString::fromLatin1("edited\n\xe9"));
    record.nextFile = QString::fromStdString(dir + "/tune.s");
    QTest::mouseClick(form->btSaveCode, Qt::LeftButton);
    EXPECT_EQ(record.filters.back(), "Code (*.s)|*.s");
    EXPECT_EQ(test::ReadFile(dir + "/tune.s"), "edited\r\n\xe9\r\n");
}

TEST_F(Window, PlayingWritesTheFileAndStartsThePlayer)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    QTest::mouseClick(form->ButtonPlayPAttern, Qt::LeftButton);
    EXPECT_EQ(test::ReadFile(dir + "/tmp.vgm").size(), 71u);
    QTest::mouseClick(form->ButtonPlayMelodie, Qt::LeftButton);
    EXPECT_EQ(test::ReadFile(dir + "/tmp.vgm").size(), 64u);
    EXPECT_EQ(record.players, (std::vector<QString>{"tmp.vgm", "tmp.vgm"}));
    form->SpinBPM->setValue(-31);
    QTest::mouseClick(form->ButtonPlayPAttern, Qt::LeftButton);
    EXPECT_EQ(record.players.size(), 2u);
    EXPECT_EQ(record.errors.size(), 1u);
    EXPECT_EQ(test::ReadFile(dir + "/tmp.vgm").size(), 64u);
    ASSERT_EQ(::chdir(previous), 0);
}

TEST_F(Window, FilesThroughMenusAndSpeedButtons)
{
    const test::TempDir tmp;
    const std::string& dir = tmp.path();
    doc().voices[0].assign({"O4:DC:DO  -0", "-"});
    doc().melody[0].assign({"V1P1"});
    record.nextFile = QString::fromStdString(dir + "/song"); // typed without extension
    Action(form->Fichier1, "Sauvegarder...")->trigger();
    EXPECT_EQ(record.filters.back(), "Melodie (*.mus)|*.MUS");
    const std::string saved = test::ReadFile(dir + "/song.mus");
    EXPECT_EQ(saved.substr(0, 30), "VOIX1:\r\nO4:DC:DO  -0\r\n-\r\nVOIX2");

    form->SpeedButton3->click(); // Nouveau
    EXPECT_EQ(doc().voices[0].lines(), Texts{"-"});
    EXPECT_TRUE(doc().melody[0].empty());
    EXPECT_EQ(form->ListMelodie[0]->model()->rowCount(), 0);

    record.nextFile = QString::fromStdString(dir + "/song.mus");
    form->SpeedButton1->click(); // Charger
    EXPECT_EQ(doc().voices[0].lines(), (Texts{"O4:DC:DO  -0", "-"}));
    EXPECT_EQ(form->ListVoix[0]->model()->rowCount(), 2);

    record.nextFile = QString::fromStdString(dir + "/missing.mus");
    Action(form->Fichier1, "Ouvrir..")->trigger();
    EXPECT_EQ(record.errors.back().toStdString(), "Ne peut ouvrir le fichier " + dir + "/missing.mus");
    EXPECT_EQ(doc().voices[0].lines(), (Texts{"O4:DC:DO  -0", "-"}));

    record.nextFile.clear(); // cancelled
    form->SpeedButton2->click();
    Action(form->Fichier1, "Tout Effacer")->trigger();
    EXPECT_EQ(doc().voices[0].lines(), Texts{"-"});

    // The voice through the pop-up menu, into another voice.
    doc().voices[0].assign({"O4:NO:RE  -1", "*", "*", "*", "-"});
    Click(form->ListVoix[0], 0, Qt::RightButton);
    record.nextFile = QString::fromStdString(dir + "/v.voi");
    Action(form->PopupMenu1, "Sauvegarder la voix")->trigger();
    EXPECT_EQ(record.filters.back(), "Voix (*.voi)|*.VOI");
    Click(form->ListVoix[2], 0, Qt::RightButton);
    Action(form->PopupMenu1, "Charger la voix")->trigger();
    EXPECT_EQ(doc().voices[2].lines(), doc().voices[0].lines());
    EXPECT_EQ(form->ListVoix[2]->model()->rowCount(), 5);
    EXPECT_EQ(record.errors.size(), 1u);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
