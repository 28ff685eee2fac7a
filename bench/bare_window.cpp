// A bare Qt window, started and quit like the editor in the start-up figure: once painted.
#include "ui/first_paint.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(737, 752);
    new QuitOnFirstPaint(&window);
    window.show();
    return app.exec();
}
