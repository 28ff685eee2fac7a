// The editor's window with its controls alone: its layout built into a main window at the
// designed size, in the editor's style, shown and painted, then quit; none of the editor's own
// code runs.
#include "ui/deferred_icons.h"
#include "ui/first_paint.h"
#include "ui/form_layout.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(new DeferredIconStyle);
    QMainWindow window;
    Ui::TForm1 ui;
    ui.setupUi(&window);
    const QSize designed(kDesignClientWidth, kDesignClientHeight + window.menuBar()->sizeHint().height());
    window.resize(designed.expandedTo(window.minimumSizeHint()));
    new QuitOnFirstPaint(&window);
    window.show();
    return app.exec();
}
