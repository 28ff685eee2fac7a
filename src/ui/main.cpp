// sonorak: the editor.
#include "form_services.h"
#include "tform1.h"

#include "platform/memory.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    sonorak::KeepFreedMemory();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Sonorak");
    QApplication::setApplicationVersion(SONORAK_VERSION);
    InstallQtFrench();
    QApplication::setWindowIcon(QIcon::fromTheme("org.sonorak.Sonorak")); // installed with the menu entry
    TForm1 form(std::make_unique<QtFormServices>(QApplication::applicationDirPath()));
    form.show();
#ifdef SONORAK_QUIT_WHEN_SHOWN
    QTimer::singleShot(0, &app, &QApplication::quit); // the start-up benchmark stops here
#endif
    return app.exec();
}
