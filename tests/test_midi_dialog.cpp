// The MIDI import dialog, offscreen, driven with mouse and key events.
#include "ui/midi_import_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace sonorak;

namespace {

// In each entry come the channel, its note count, then its lowest and highest note; 60 reads as DO
// 3 in the table, so 45, fifteen semitones lower, reads as LA 1.
const std::vector<ChannelSummary> kChannels = {{1, 12, 60, 72}, {2, 3, 45, 50}, {10, 5, 36, 42}};

// GoogleTest builds a new fixture, and so a new dialog, for each test: no choice carries over from
// one to the next.
class Dialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialog.show();
        // A fatal failure here skips the test body, which would otherwise send clicks to a window
        // not yet on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    void click(QAbstractButton* button)
    {
        // The left end holds a radio button's indicator and a push button's face alike.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        QApplication::processEvents();
    }
    QPushButton* ok() { return dialog.Boutons->button(QDialogButtonBox::Ok); }

    MidiImportDialog dialog{kChannels};
};

TEST_F(Dialog, ShowsEachChannelAndStartsOnTheReduction)
{
    QTableWidget* table = dialog.findChild<QTableWidget*>("TableCanaux");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 3);
    const char* const expected[3][4] = {{"1", "12", "DO 3", "DO 4"},
                                         {"2", "3", "LA 1", "RE 2"},
                                         {"10 (percussions)", "5", "DO 1", "FA # 1"}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(table->item(row, column)->text(), QString::fromUtf8(expected[row][column]));
    // The voice combos serve only the one-channel-per-voice choice, so they stay disabled while
    // the reduction is selected.
    for (QComboBox* combo : dialog.ComboVoix)
        EXPECT_FALSE(combo->isEnabled());

    click(ok());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.options().reduce);
}

// The dialog says where channel 10 goes, whichever way the tone voices are made; a file without
// percussion is not told of it.
TEST(DialogText, SaysWhereThePercussionGoes)
{
    const MidiImportDialog withDrums(kChannels);
    const auto* drums = withDrums.findChild<QLabel*>("LabelPercussions");
    ASSERT_NE(drums, nullptr);
    EXPECT_EQ(drums->text(), QStringLiteral("Les percussions du canal 10 vont sur la voix Bruit, en pads de batterie."));
    // Channel 9 is the near miss: a dialog counting channels from 0 would take it for the drums.
    const MidiImportDialog withoutDrums({{1, 12, 60, 72}, {9, 3, 45, 50}});
    EXPECT_EQ(withoutDrums.findChild<QLabel*>("LabelPercussions"), nullptr);
}

TEST_F(Dialog, OneChannelPerVoiceChosenWithTheKeyboard)
{
    click(dialog.findChild<QRadioButton*>("RadioCanaux"));
    QComboBox* voix1 = dialog.findChild<QComboBox*>("ComboVoix1");
    QComboBox* voix2 = dialog.findChild<QComboBox*>("ComboVoix2");
    QComboBox* voix3 = dialog.findChild<QComboBox*>("ComboVoix3");
    // Stops the test before a missing combo is dereferenced below.
    ASSERT_TRUE(voix1 && voix2 && voix3);
    EXPECT_TRUE(voix1->isEnabled());
    // The drums are no voice's first choice.
    EXPECT_EQ(voix3->currentText(), "Aucun");
    QTest::keyClick(voix1, Qt::Key_Down); // channel 1 -> channel 2
    QTest::keyClick(voix2, Qt::Key_Up);   // channel 2 -> channel 1
    QTest::keyClick(voix3, Qt::Key_End);  // none -> channel 10
    click(ok());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const ImportOptions options = dialog.options();
    EXPECT_FALSE(options.reduce);
    // Indexed by voice: swapping the first two channels shows that each combo fills its own slot.
    EXPECT_EQ(options.channels, (std::array<int, 3>{2, 1, 10}));
    EXPECT_EQ(options.volume, -1);
}

TEST_F(Dialog, NoChannelAtAllCannotBeImported)
{
    // Home moves each combo to its first entry, "Aucun", which leaves no voice with a channel.
    click(dialog.RadioCanaux);
    for (QComboBox* combo : dialog.ComboVoix)
        QTest::keyClick(combo, Qt::Key_Home);
    EXPECT_FALSE(ok()->isEnabled());
    // A disabled button ignores the click, so the dialog must still be open.
    click(ok());
    EXPECT_TRUE(dialog.isVisible());
    // The reduction needs no combo, so OK comes back although all three still say "Aucun".
    click(dialog.RadioReduction);
    EXPECT_TRUE(ok()->isEnabled());
    click(dialog.Boutons->button(QDialogButtonBox::Cancel));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Rejected is also a QDialog's result before it closes; only the hidden window proves that
    // Cancel worked.
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace

int main(int argc, char** argv)
{
    // Must exist before any widget, and the fixtures build theirs inside RUN_ALL_TESTS.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
