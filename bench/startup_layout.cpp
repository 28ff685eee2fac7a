// The editor's window with its controls alone: its layout built into a main window at the
// designed size, shown, then quit; none of the editor's own code runs.
#include "ui/form_layout.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    Ui::TForm1 ui;
    ui.setupUi(&window);
    const QSize designed(kDesignClientWidth, kDesignClientHeight + window.menuBar()->sizeHint().height());
    window.resize(designed.expandedTo(window.minimumSizeHint()));
    window.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
