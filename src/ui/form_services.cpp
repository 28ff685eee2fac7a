#include "form_services.h"

#include "midi_import_dialog.h"
#include "preferences.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <QTreeView>

namespace {

// Icons and type names from the file's name and kind alone. The standard provider asks the MIME
// database, which reads the start of each file: in a folder like /proc or /dev that read can
// block on a special file (kmsg, a FIFO) and freeze the dialog with the whole editor. The icons
// are the style's, which a desktop without an icon theme has too.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override
    {
        return QFileIconProvider::icon(info.isDir() ? Folder : File);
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
    if (star < 0)
        return QString();
    const QString extension = pattern.mid(star + 1); // the first of a list: "*.wav;*.flac"
    return extension.section(';', 0, 0).toLower();
}

QtFormServices::QtFormServices(const QString& programDir, const QString& startFolder, sonorak::os::WorkFolder work)
    : m_programDir(programDir), m_startFolder(startFolder), m_work(std::move(work))
{
}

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
    const QString extension = FilterExtension(filter);
    dialog.setDirectory(Preferences::lastFolder(extension, m_startFolder));
    const QString lastName = m_lastNames.value(extension);
    if (!lastName.isEmpty())
        dialog.selectFile(QFileInfo(lastName).completeBaseName());
    // The detailed view, its columns as wide as their texts ("473 octets" whole).
    dialog.setViewMode(QFileDialog::Detail);
    if (auto* files = dialog.findChild<QTreeView*>("treeView"))
        for (int column = 1; column < files->header()->count(); ++column) // size, kind, date
            files->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    m_lastNames[extension] = chosen;
    Preferences::rememberFolder(extension, QFileInfo(chosen).absolutePath());
    return chosen;
}

void QtFormServices::proposeName(const QString& extension, const QString& path)
{
    m_lastNames[extension] = path;
}

QString QtFormServices::openFileName(QWidget* parent, const QString& filter)
{
    return runDialog(parent, filter, false);
}

QString QtFormServices::saveFileName(QWidget* parent, const QString& filter)
{
    return runDialog(parent, filter, true);
}

bool QtFormServices::chooseMidiParts(QWidget* parent, const std::vector<sonorak::ChannelSummary>& channels,
                                     sonorak::ImportOptions& options)
{
    sonorak::MidiImportDialog dialog(channels, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    options = dialog.options();
    return true;
}

bool QtFormServices::chooseAudioLoops(QWidget* parent, sonorak::AudioLoops& loops)
{
    QDialog dialog(parent);
    dialog.setObjectName("DialogBoucles");
    dialog.setWindowTitle(QStringLiteral("Exporter l'audio"));
    auto* form = new QFormLayout(&dialog);
    auto* intro = new QLabel(QStringLiteral("La mélodie boucle : son introduction se joue une fois, puis sa boucle."),
                             &dialog);
    intro->setWordWrap(true);
    form->addRow(intro);
    auto* passes = new QSpinBox(&dialog);
    passes->setObjectName("SpinBoucles");
    passes->setRange(1, sonorak::kMostAudioLoops);
    passes->setValue(loops.loops);
    form->addRow(QStringLiteral("Nombre de boucles :"), passes);
    auto* fade = new QSpinBox(&dialog);
    fade->setObjectName("SpinFondu");
    fade->setRange(0, sonorak::kLongestAudioFade);
    fade->setSuffix(QStringLiteral(" s"));
    fade->setValue(loops.fadeSeconds);
    fade->setToolTip(QStringLiteral("Les dernières secondes de la dernière boucle, en fondu vers le silence"));
    form->addRow(QStringLiteral("Fondu de la fin :"), fade);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    loops = {passes->value(), fade->value()};
    return true;
}

PlayerCommand QtFormServices::playerCommand()
{
    return FindPlayer(m_programDir);
}

std::unique_ptr<sonorak::AudioOutput> QtFormServices::audioOutput()
{
    return std::make_unique<sonorak::SdlOutput>();
}

FormServices::SaveChoice QtFormServices::askToSave(QWidget* parent, const QString& name)
{
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(),
                    QStringLiteral("« %1 » a été modifié.").arg(name), QMessageBox::NoButton, parent);
    box.setInformativeText(QStringLiteral("Voulez-vous enregistrer les modifications avant de continuer ?"));
    QPushButton* save = box.addButton(QStringLiteral("Enregistrer"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("Ne pas enregistrer"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return SaveChoice::Save;
    return box.clickedButton() == discard ? SaveChoice::Discard : SaveChoice::Cancel;
}

void QtFormServices::showAbout(QWidget* parent)
{
    QMessageBox::about(parent, "A Propos",
                       QStringLiteral("<b>Sonorak</b> %1<br>by Pellio<br><br>"
                                      "Éditeur de mélodies à trois voix pour le SN76489 de la "
                                      "ColecoVision.")
                           .arg(QApplication::applicationVersion()));
}
