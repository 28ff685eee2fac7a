// sonorak: the editor. Its start-up, shared with the start-up benchmark.
#include "editor_main.h"
#include "form_services.h"
#include "tform1.h"

#include "os/output_file.h"
#include "platform/memory.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

const char* const kUsage =
    "Utilisation : sonorak [--from-menu]\n"
    "Éditeur de mélodies à trois voix pour le SN76489 de la ColecoVision.\n"
    "\n"
    "  --from-menu  travailler dans ~/.cache/sonorak (le fichier tmp.vgm y est écrit)\n"
    "               au lieu du dossier courant, comme depuis le menu du bureau\n"
    "  --help       afficher cette aide\n";

} // namespace

int RunEditor(int argc, char** argv, bool quitOnceShown)
{
    bool fromMenu = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--from-menu") == 0) {
            fromMenu = true;
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            std::fprintf(stderr, "sonorak : option inconnue %s\n%s", argv[i], kUsage);
            return 2;
        }
    }
    sonorak::KeepFreedMemory();
    sonorak::os::RemoveTemporaryFileOnSignals(); // a save cut short leaves no temporary file
    QApplication app(argc, argv);
    QApplication::setApplicationName("Sonorak");
    QApplication::setOrganizationName("Sonorak");
    QApplication::setApplicationVersion(SONORAK_VERSION);
    InstallQtFrench();
    QApplication::setWindowIcon(QIcon::fromTheme("org.sonorak.Sonorak")); // installed with the menu entry

    // Started from the desktop menu, the current folder is the user's home: the work file goes
    // to the cache instead, so no file of the user's is replaced.
    const QString startFolder = fromMenu ? QDir::homePath() : QDir::currentPath();
    if (fromMenu) {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/sonorak";
        if (!QDir().mkpath(cache) || !QDir::setCurrent(cache))
            std::fprintf(stderr, "sonorak : impossible de travailler dans %s\n", qPrintable(cache));
    }
    TForm1 form(std::make_unique<QtFormServices>(QApplication::applicationDirPath(), startFolder));
    form.show();
    if (quitOnceShown)
        QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
