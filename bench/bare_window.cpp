// A bare Qt window, started and quit like the editor in the start-up figure.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(737, 752);
    window.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
