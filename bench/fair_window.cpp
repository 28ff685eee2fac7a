// A Qt window comparable to the editor's, to weigh the editor's start-up against: a menu bar, four
// tabs, four text lists of 20 lines, 20 buttons, three groups of radio buttons, a spin box and a
// text box, in the application's own font, quit once painted.
#include "ui/first_paint.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Returns a box owned by `parent`, its buttons numbered from 0: "Note" with 8 gives "Note 0" to
// "Note 7". Sharing the box as parent makes them exclusive within it, so each group keeps its own
// choice.
QGroupBox* RadioGroup(const QString& title, int buttons, QWidget* parent)
{
    auto* group = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(group);
    for (int i = 0; i < buttons; ++i)
        layout->addWidget(new QRadioButton(QStringLiteral("%1 %2").arg(title).arg(i), group));
    return group;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Declared after `app`, so destroyed before it, taking its child widgets along.
    QMainWindow window;
    for (const char* title : {"Fichier", "Edition", "Saisie", "Aide"}) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(title));
        for (int i = 0; i < 6; ++i)
            menu->addAction(QStringLiteral("%1 %2").arg(QString::fromLatin1(title)).arg(i));
    }
    auto* tabs = new QTabWidget(&window);
    window.setCentralWidget(tabs);
    auto* page = new QWidget(tabs);
    tabs->addTab(page, QStringLiteral("Premier"));
    // These pages stay empty, and the first tab added is the current one, so the paint covers only
    // `page`. The accents need fromUtf8.
    for (const char* title : {"Deuxième", "Troisième", "Quatrième"})
        tabs->addTab(new QWidget(tabs), QString::fromUtf8(title));

    auto* layout = new QVBoxLayout(page);
    // Has no parent until addLayout hands it to the page's layout.
    auto* lists = new QHBoxLayout;
    for (int l = 0; l < 4; ++l) {
        auto* list = new QListWidget(page);
        // The last digit is hexadecimal and wraps: row 15 ends in "f", row 16 in "0".
        for (int i = 0; i < 20; ++i)
            list->addItem(QStringLiteral("O4:NO:DO  -%1").arg(i % 16, 0, 16));
        lists->addWidget(list);
    }
    layout->addLayout(lists);
    auto* buttons = new QGridLayout;
    // Two rows of ten: i = 13 is "Bouton 14", at row 1, column 3.
    for (int i = 0; i < 20; ++i)
        buttons->addWidget(new QPushButton(QStringLiteral("Bouton %1").arg(i + 1), page), i / 10, i % 10);
    layout->addLayout(buttons);
    auto* groups = new QHBoxLayout;
    groups->addWidget(RadioGroup(QStringLiteral("Octave"), 8, page));
    groups->addWidget(RadioGroup(QStringLiteral("Note"), 8, page));
    groups->addWidget(RadioGroup(QStringLiteral("Volume"), 16, page));
    layout->addLayout(groups);
    layout->addWidget(new QSpinBox(page));
    layout->addWidget(new QPlainTextEdit(QStringLiteral("texte"), page));

    // Asked once the content is in place; each dimension takes the larger value, so a 900x600 hint
    // would give 900x752.
    window.resize(window.sizeHint().expandedTo(QSize(737, 752)));
    // Created before show(), to be there when the first paint comes.
    new QuitOnFirstPaint(&window);
    window.show();
    return app.exec();
}
