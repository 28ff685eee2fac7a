#include "form_services.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

namespace {

// Icons and type names from the file's name and kind alone. The standard provider asks the MIME
// database, which reads the start of each file: in a folder like /proc or /dev that read can
// block on a special file (kmsg, a FIFO) and freeze the dialog with the whole editor.
class NameOnlyIconProvider : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QAbstractFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override
    {
        return QAbstractFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QFileDialog::tr("Folder");
        if (!info.isFile())
            return QStringLiteral("Fichier spécial");
        return info.suffix().isEmpty() ? QStringLiteral("Fichier") : QStringLiteral("Fichier %1").arg(info.suffix());
    }
};

} // namespace

bool InstallQtFrench()
{
    static QTranslator french;
    if (!french.load("qtbase_fr", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QApplication::installTranslator(&french);
}

QString QtFilter(const QString& filter)
{
    const QString label = filter.section('|', 0, 0);
    const QString pattern = filter.section('|', 1, 1);
    return label.contains('(') ? label : label + " (" + pattern + ")";
}

QString FilterExtension(const QString& filter)
{
    const QString pattern = filter.section('|', 1, 1);
    const int star = pattern.indexOf("*.");
    return star < 0 ? QString() : pattern.mid(star + 1).toLower();
}

QtFormServices::QtFormServices(const QString& programDir) : m_player(programDir.toStdString()) {}

QtFormServices::~QtFormServices() = default;

void QtFormServices::showMessage(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, QApplication::applicationName(), text);
}

void QtFormServices::showError(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, QApplication::applicationName(), text);
}

QString QtFormServices::runDialog(QWidget* parent, const QString& filter, bool save)
{
    static NameOnlyIconProvider icons;
    QFileDialog dialog(parent);
    // Qt's own dialog, so that its icons never come from reading a file's content.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setIconProvider(&icons);
    dialog.setNameFilter(QtFilter(filter));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // The open dialog takes a typed name of a missing file; the error then names it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    QString& last = save ? m_lastSave : m_lastOpen;
    if (!last.isEmpty())
        dialog.selectFile(last);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    last = dialog.selectedFiles().constFirst();
    return last;
}

QString QtFormServices::openFileName(QWidget* parent, const QString& filter)
{
    return runDialog(parent, filter, false);
}

QString QtFormServices::saveFileName(QWidget* parent, const QString& filter)
{
    return runDialog(parent, filter, true);
}

void QtFormServices::startPlayer(const std::string& file)
{
    m_player.startPlayer(file);
}

void QtFormServices::showAbout(QWidget* parent)
{
    QMessageBox::about(parent, "A Propos",
                       QStringLiteral("<b>Sonorak</b> %1<br>by Pellio<br><br>"
                                      "Éditeur de mélodies à trois voix pour le SN76489 de la "
                                      "ColecoVision.")
                           .arg(QApplication::applicationVersion()));
}
