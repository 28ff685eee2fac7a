// Renders the editor with a small tune in it to a PNG, for the README.
#include "editor/note_entry.h"
#include "editor/voice_selection.h"
#include "ui/stand_in_services.h"
#include "ui/tform1.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QAction>
#include <QPushButton>
#include <QTabWidget>

#include <cstdlib>
#include <QPixmap>

namespace {

struct Silent : sonorak::Messenger {
    void showMessage(const std::string&) override {}
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("screenshot.png");
    StandInRecord record;
    TForm1 form(std::make_unique<StandInServices>(record));
    sonorak::Document& doc = form.document();
    Silent silent;
    // A short tune: a melody over a bass line, a rest in the third voice.
    const int melody[][3] = {{1, 4, 1}, {3, 4, 1}, {5, 4, 2}, {8, 4, 2}, {10, 4, 1}, {8, 4, 3}, {12, 4, 3}, {1, 5, 0}};
    const int bass[][3] = {{1, 2, 0}, {6, 2, 0}, {8, 2, 0}};
    const auto enter = [&](int voice, const int (*notes)[3], int count) {
        sonorak::VoiceMouseDown(doc, voice, sonorak::MouseButton::Left, 0);
        doc.voiceList(voice).select(doc.voiceList(voice).count() - 1);
        for (int i = 0; i < count; ++i) {
            doc.octave = notes[i][1];
            doc.note = notes[i][2];
            sonorak::InsertNote(doc, notes[i][0], silent);
        }
    };
    enter(0, melody, 8);
    enter(1, bass, 3);
    doc.note = 1;
    enter(2, nullptr, 0);
    sonorak::InsertNote(doc, 13, silent);
    sonorak::VoiceMouseDown(doc, 0, sonorak::MouseButton::Left, 0);
    sonorak::VoiceSelectionChanged(doc, 0, 4);
    form.show();
    app.processEvents();
    form.ButtonGenerateCodeClick();
    if (argc > 2) { // another tab, with the tune stored and arranged
        auto* tabs = form.findChild<QTabWidget*>("PageControl1");
        tabs->setCurrentIndex(1); // the melody composer is built when first shown
        sonorak::VoiceMouseDown(doc, 0, sonorak::MouseButton::Right, 0);
        form.findChild<QAction*>("AffecterlaPattern11")->trigger();
        for (int slot : {0, 0, 5})
            form.findChild<QPushButton*>(QString("Button%1").arg(14 + slot))->click(); // "Ajouter à la Melodie"
        form.Button31Click();
        tabs->setCurrentIndex(std::atoi(argv[2]));
    }
    app.processEvents();
    return form.grab().save(out) ? 0 : 1;
}
