#pragma once
// The window's services where no user answers: the tests, the benchmark and the screenshot tool.
// Every request is recorded; file dialogs answer with `nextFile` (empty: cancelled); no box is
// shown and no player is started.
#include "form_services.h"

#include <QString>

#include <vector>

struct StandInRecord {
    std::vector<QString> messages, errors, filters, players;
    QString nextFile;
    int about = 0;
};

class StandInServices : public FormServices {
public:
    explicit StandInServices(StandInRecord& record) : m_record(record) {}
    void showMessage(QWidget*, const QString& text) override { m_record.messages.push_back(text); }
    void showError(QWidget*, const QString& text) override { m_record.errors.push_back(text); }
    QString openFileName(QWidget*, const QString& filter) override { return choose(filter); }
    QString saveFileName(QWidget*, const QString& filter) override { return choose(filter); }
    void startPlayer(const std::string& file) override { m_record.players.push_back(QString::fromStdString(file)); }
    void showAbout(QWidget*) override { ++m_record.about; }

private:
    QString choose(const QString& filter)
    {
        m_record.filters.push_back(filter);
        return m_record.nextFile;
    }

    StandInRecord& m_record;
};
