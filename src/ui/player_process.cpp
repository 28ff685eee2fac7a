#include "player_process.h"

#include <QFile>
#include <QStandardPaths>

#include <csignal>
#include <sys/prctl.h>

namespace {

const QString kPlayer = QString::fromLatin1(sonorak::kPlayerName);

} // namespace

PlayerCommand FindPlayer(const QString& editorFolder)
{
    QString program = QStandardPaths::findExecutable(kPlayer, {editorFolder});
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(kPlayer); // PATH; an empty PATH entry is no folder here
    return {program, {}};
}

PlayerProcess::PlayerProcess(PlayerCommand command, QObject* parent)
    : QObject(parent), m_command(std::move(command))
{
    setObjectName("Player");
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.setStandardOutputFile(QProcess::nullDevice());
    // Should the editor end without closing (killed, crashed), the player ends with it.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    connect(&m_process, &QProcess::finished, this, &PlayerProcess::finished);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            emit ended(QStringLiteral("Aucun son : le lecteur %1 n'a pas pu être lancé (%2).")
                           .arg(kPlayer, m_command.program));
    });
}

PlayerProcess::~PlayerProcess()
{
    m_process.disconnect(this);
    stop();
}

void PlayerProcess::startPlayer(const sonorak::os::WorkFolder& work, const sonorak::Bytes&, const sonorak::Timeline&)
{
    stop();
    // The file by its name alone, in the player's own folder: the command line stays
    // "VGMPLAY tmp.vgm" wherever the work folder is.
    m_lastArguments = m_command.leadingArguments;
    m_lastArguments << QString::fromLatin1(sonorak::os::kWorkFile);
    m_process.setWorkingDirectory(QFile::decodeName(QByteArray::fromStdString(work.path())));
    if (m_command.program.isEmpty()) {
        emit ended(QStringLiteral("Aucun son : le lecteur %1 est introuvable, ni à côté de Sonorak ni dans le PATH.")
                       .arg(kPlayer));
        return;
    }
    m_process.start(m_command.program, m_lastArguments, QIODevice::ReadOnly);
}

void PlayerProcess::stop()
{
    if (!playing())
        return;
    // Killed outright: the player keeps nothing worth a clean exit, and SDL turns SIGTERM into an
    // event the player would only see when its tune ends.
    m_stopping = true;
    m_process.kill();
    m_process.waitForFinished(1000);
    m_stopping = false;
}

void PlayerProcess::finished(int exitCode, QProcess::ExitStatus status)
{
    if (m_stopping) {
        emit ended(QString());
        return;
    }
    emit ended(problem(exitCode, status));
}

QString PlayerProcess::problem(int exitCode, QProcess::ExitStatus status)
{
    const QString said = QString::fromLocal8Bit(m_process.readAllStandardError()).trimmed();
    if (status == QProcess::CrashExit)
        return QStringLiteral("Aucun son : le lecteur %1 s'est arrêté brutalement.").arg(kPlayer);
    if (exitCode == 0)
        return QString();
    if (said.contains("no audio output"))
        return QStringLiteral("Aucun son : aucune sortie audio n'est disponible (%1).").arg(said.section('\n', -1));
    return QStringLiteral("Aucun son : le lecteur %1 a échoué%2")
        .arg(kPlayer, said.isEmpty() ? QStringLiteral(".") : QStringLiteral(" (%1).").arg(said.section('\n', -1)));
}
