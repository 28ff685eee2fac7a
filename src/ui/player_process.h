#pragma once
// The outside player, VGMPLAY, run as a child the editor keeps: a new tune stops the one still
// playing, the user can stop it, and it never outlives the editor. Nothing goes through a shell.
#include "render/play_commands.h"

#include <QObject>
#include <QProcess>
#include <QStringList>

// The program to run and the arguments that go before the file.
struct PlayerCommand {
    QString program;
    QStringList leadingArguments;
};

// VGMPLAY beside the editor, else on PATH; never from the current folder, where a downloaded
// song could sit beside a program of that name. An empty program when there is none.
PlayerCommand FindPlayer(const QString& editorFolder);

class PlayerProcess : public QObject, public sonorak::PlayerStarter {
    Q_OBJECT
public:
    explicit PlayerProcess(PlayerCommand command, QObject* parent = nullptr);
    ~PlayerProcess() override;

    // Stops what plays, then plays the work file of `work`, run in that folder. A player that
    // cannot start ends at once.
    void startPlayer(const sonorak::os::WorkFolder& work, const sonorak::Bytes& tune = {},
                     const sonorak::Timeline& timeline = {}) override;
    // Stops the tune that plays, if any.
    void stop();
    bool playing() const { return m_process.state() != QProcess::NotRunning; }
    // The running player's process id, 0 when none runs.
    qint64 processId() const { return m_process.processId(); }
    // The arguments of the last start.
    const QStringList& lastArguments() const { return m_lastArguments; }
    // The folder the last start ran the player in.
    QString lastFolder() const { return m_process.workingDirectory(); }

signals:
    // The player stopped by itself or was stopped; `problem` says in French why nothing could be
    // heard, empty when it played to its end or the user stopped it.
    void ended(const QString& problem);

private:
    void finished(int exitCode, QProcess::ExitStatus status);
    QString problem(int exitCode, QProcess::ExitStatus status);

    PlayerCommand m_command;
    QProcess m_process;
    QStringList m_lastArguments;
    bool m_stopping = false;
};
