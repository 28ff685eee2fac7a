// sonorak: the editor. Its start-up, shared with the start-up benchmark.
#include "editor_main.h"
#include "deferred_icons.h"
#include "file_actions.h"
#include "first_paint.h"
#include "form_services.h"
#include "glyphs.h"
#include "tform1.h"

#include "model/errors.h"
#include "os/output_file.h"
#include "platform/memory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>

namespace {

const char* const kUsage =
    "Utilisation : sonorak [--from-menu]\n"
    "                      [FICHIER.mus|FICHIER.voi|FICHIER.mid|FICHIER.vgm]\n"
    "Éditeur de mélodies à trois voix pour le SN76489 de la ColecoVision.\n"
    "Le fichier nommé est ouvert comme par le menu : une mélodie (.mus), une voix\n"
    "(.voi) chargée dans la voix active, ou un fichier MIDI (.mid) ou VGM (.vgm,\n"
    ".vgz) à importer.\n"
    "\n"
    "  --from-menu  travailler dans ~/.cache/sonorak (le fichier tmp.vgm y est écrit)\n"
    "               au lieu du dossier courant, comme depuis le menu du bureau\n"
    "  --help       afficher cette aide\n";

} // namespace

EditorArguments ParseEditorArguments(int argc, char** argv)
{
    EditorArguments arguments;
    bool options = true; // until "--"
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (options && std::strcmp(argument, "--") == 0) {
            options = false;
        } else if (options && std::strcmp(argument, "--help") == 0) {
            arguments.help = true;
        } else if (options && std::strcmp(argument, "--from-menu") == 0) {
            arguments.fromMenu = true;
        } else if (options && argument[0] == '-' && argument[1] != '\0') {
            arguments.error = "option inconnue " + sonorak::QuotePath(argument);
        } else if (arguments.file.empty()) {
            arguments.file = argument;
        } else {
            arguments.error = "un seul fichier à la fois : " + sonorak::QuotePath(argument);
        }
    }
    return arguments;
}

// The icon theme finds the same files, but only after reading the index of every theme on the
// system: a fifth of the start-up. The theme stays the fallback. The files are read when the
// platform first wants the icon's pixels (an X display at the window's first showing; never
// offscreen).
QIcon WindowIcon(const QString& editorFolder)
{
    for (const char* pattern : {SONORAK_INSTALLED_ICON, SONORAK_BUILT_ICON}) {
        QStringList files;
        QList<QSize> sizes;
        for (const int size : {16, 32, 48, 64}) {
            const QString file = editorFolder + '/' + QString::fromUtf8(pattern).arg(size);
            if (const QFileInfo info(file); info.isFile() && info.isReadable()) {
                files << file;
                sizes << QSize(size, size);
            }
        }
        if (!files.isEmpty())
            return DeferredIcon(
                [files] {
                    QIcon icon;
                    for (const QString& file : files)
                        icon.addPixmap(ReadPng(file));
                    return icon.isNull() ? QIcon::fromTheme("org.sonorak.Sonorak") : icon;
                },
                sizes);
    }
    return QIcon::fromTheme("org.sonorak.Sonorak");
}

int RunEditor(int argc, char** argv, bool quitOnceShown)
{
    // Before the application, which needs a display: the help and the editor's own options.
    const EditorArguments arguments = ParseEditorArguments(argc, argv);
    if (arguments.help) {
        return sonorak::PrintHelp(kUsage, "sonorak : ");
    }
    if (arguments.error.rfind("option inconnue --", 0) == 0) {
        std::fprintf(stderr, "sonorak : %s\n%s", arguments.error.c_str(), kUsage);
        return 2;
    }
    const bool fromMenu = arguments.fromMenu;
    sonorak::KeepFreedMemory();
    sonorak::os::RemoveTemporaryFileOnSignals(); // a save cut short leaves no temporary file
    QApplication app(argc, argv);
    // Qt has taken its own options ("-style", "-platform" and their values) out of argv: what
    // is left names the file.
    const EditorArguments rest = ParseEditorArguments(argc, argv);
    if (!rest.error.empty()) {
        std::fprintf(stderr, "sonorak : %s\n%s", rest.error.c_str(), kUsage);
        return 2;
    }
    QApplication::setStyle(new DeferredIconStyle); // the style chosen by "-style" or the desktop's, under it
    QApplication::setApplicationName("Sonorak");
    QApplication::setOrganizationName("Sonorak");
    QApplication::setApplicationVersion(SONORAK_VERSION);
    InstallQtFrench();
    QApplication::setWindowIcon(WindowIcon(QApplication::applicationDirPath()));

    // Started from the desktop menu, the current folder is the user's home: the work file goes
    // to the cache instead, so no file of the user's is replaced.
    const QString startFolder = fromMenu ? QDir::homePath() : QDir::currentPath();
    const std::string file = AbsolutePath(rest.file); // the name's bytes as given, not decoded

    sonorak::os::WorkFolder work;
    if (fromMenu) {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/sonorak";
        if (QDir().mkpath(cache))
            work = sonorak::os::WorkFolder(QFile::encodeName(cache).toStdString());
        else
            std::fprintf(stderr, "sonorak : impossible de travailler dans %s\n",
                         sonorak::QuotePath(QFile::encodeName(cache).toStdString()).c_str());
    }
    TForm1 form(std::make_unique<QtFormServices>(QApplication::applicationDirPath(), startFolder, std::move(work)));
    form.show();
    if (!file.empty())
        form.OpenFile(file);
    if (quitOnceShown)
        new QuitOnFirstPaint(&form); // owned by the window
    return app.exec();
}
