/*
 * Creates one menu with its actions and a status-bar label, and leaves their pointers in the
 * struct for the window to connect. Everything made here has the window, the menu or the submenu
 * as its owner, so the struct deletes nothing. The texts of the lengths and volumes are copied
 * from the two button groups, so the groups must be filled before build() runs.
 */
#include "entry_menu.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

namespace {

// With `keys` left out the action gets an empty sequence, hence no shortcut, as for the sixteen
// volumes.
QAction* add(QMenu* menu, const QString& name, const QString& text, const QKeySequence& keys = {})
{
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    action->setShortcut(keys);
    return action;
}

} // namespace

// `note` must hold buttons with ids 0 to 3 and `volume` ids 0 to 15, since button(id) gives null
// for an unknown id and its text is read at once.
void EntryMenu::build(QMainWindow* window, QAction* before, const QButtonGroup* note, const QButtonGroup* volume)
{
    Saisie1 = new QMenu(QStringLiteral("Saisie"), window);
    Saisie1->setObjectName("Saisie1");
    window->menuBar()->insertMenu(before, Saisie1);

    OctaveDown1 = add(Saisie1, "OctaveDown1", QStringLiteral("Octave inférieure"), Qt::CTRL | Qt::Key_Down);
    OctaveUp1 = add(Saisie1, "OctaveUp1", QStringLiteral("Octave supérieure"), Qt::CTRL | Qt::Key_Up);
    Saisie1->addSeparator();
    // The key follows the id: `i` = 2 takes the text of button 2 and the shortcut Ctrl+3.
    for (int i = 0; i < 4; ++i)
        Lengths[i] = add(Saisie1, QStringLiteral("Length%1").arg(i), note->button(i)->text(),
                         QKeySequence(Qt::CTRL | (Qt::Key_1 + i)));
    Saisie1->addSeparator();
    Rest1 = add(Saisie1, "Rest1", QStringLiteral("Soupir / Silence"), Qt::Key_Insert);
    Separator1 = add(Saisie1, "Separator1", QStringLiteral("Separation Note"), Qt::CTRL | Qt::Key_Return);
    Remplacement1 = add(Saisie1, "Remplacement1", QStringLiteral("Mode remplacement"), Qt::CTRL | Qt::Key_R);
    Remplacement1->setCheckable(true);
    Remplacement1->setToolTip(QStringLiteral("Une note saisie remplace les lignes qu'elle couvre au lieu de décaler la voix"));
    ModeSaisie = new QLabel(QStringLiteral("Insertion"), window);
    ModeSaisie->setObjectName("ModeSaisie");
    ModeSaisie->setToolTip(QStringLiteral("Le mode de saisie des notes (Ctrl+R pour changer)"));
    window->statusBar()->addPermanentWidget(ModeSaisie);
    // The label starts as "Insertion" because the action starts unchecked and toggled() comes only
    // with a change. Naming the label as context ends the connection when it is destroyed.
    QObject::connect(Remplacement1, &QAction::toggled, ModeSaisie, [label = ModeSaisie](bool on) {
        label->setText(on ? QStringLiteral("Remplacement") : QStringLiteral("Insertion"));
    });
    Saisie1->addSeparator();

    const char* const transposeTexts[] = {
        "Transposer les notes cochées d'une octave vers le bas",
        "Transposer les notes cochées d'un demi-ton vers le bas",
        "Transposer les notes cochées d'un demi-ton vers le haut",
        "Transposer les notes cochées d'une octave vers le haut",
    };
    // An octave on the page keys: window managers often take Alt+Shift with the arrows.
    const QKeySequence transposeKeys[] = {
        Qt::ALT | Qt::Key_PageDown, Qt::ALT | Qt::Key_Down, Qt::ALT | Qt::Key_Up, Qt::ALT | Qt::Key_PageUp};
    // The order is that of kTransposeSteps: index 0 is -12 semitones on Alt+PageDown, index 3 is
    // +12 on Alt+PageUp.
    for (int i = 0; i < 4; ++i)
        Transpose[i] = add(Saisie1, QStringLiteral("Transpose%1").arg(i), QString::fromUtf8(transposeTexts[i]),
                           transposeKeys[i]);
    MarkedVolume1 = Saisie1->addMenu(QStringLiteral("Volume des notes cochées"));
    MarkedVolume1->setObjectName("MarkedVolume1");
    for (int v = 0; v < 16; ++v)
        Volumes[v] = add(MarkedVolume1, QStringLiteral("MarkedVolume%1").arg(v), volume->button(v)->text());
}
