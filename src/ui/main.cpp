// sonorak: the editor.
#include "form_services.h"
#include "tform1.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Sonorak");
    QApplication::setApplicationVersion(SONORAK_VERSION);
    QApplication::setWindowIcon(QIcon(":/sonorak.svg"));
    TForm1 form(std::make_unique<QtFormServices>(QApplication::applicationDirPath()));
    form.show();
    return app.exec();
}
