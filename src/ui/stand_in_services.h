#pragma once
// The window's services where no user answers: the tests, the benchmark and the screenshot tool.
// Every request is recorded; file dialogs answer with `nextFile` (empty: cancelled), the question
// before unsaved work is dropped with `saveChoice`; no box is shown, and the player is `player`
// (none by default, so nothing sounds), playing in `work`: a temporary folder of the caller's,
// so that tmp.vgm never lands in the folder a test or the benchmark runs in. With `audio` set,
// the engine's sound goes nowhere: the test pulls it from `engine` itself, and `audioProblem`
// makes the output fail to open.
#include "form_services.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct StandInRecord {
    std::vector<QString> messages, errors, filters, questions;
    std::map<QString, QString> proposedNames; // by extension, the name the next dialog proposes
    QString nextFile;
    FormServices::SaveChoice saveChoice = FormServices::SaveChoice::Cancel;
    PlayerCommand player;
    sonorak::os::WorkFolder work;
    // The parts a MIDI import takes; no value: the user cancels.
    std::optional<sonorak::ImportOptions> midiParts;
    std::vector<std::vector<sonorak::ChannelSummary>> midiSummaries;
    // The loops and fade of an audio export of a looping melody; no value: the user cancels.
    // What the dialog was shown with, each time.
    std::optional<sonorak::AudioLoops> audioLoops;
    std::vector<sonorak::AudioLoops> loopsShown;
    int about = 0;
    bool audio = false;
    std::string audioProblem;
    sonorak::Engine* engine = nullptr; // the engine, once its output opened
};

// An output that hands its engine to the test, which pulls the sound block by block.
class PulledOutput : public sonorak::AudioOutput {
public:
    explicit PulledOutput(StandInRecord& record) : m_record(record) {}
    std::string open(sonorak::Engine& engine) override
    {
        if (m_record.audioProblem.empty())
            m_record.engine = &engine;
        return m_record.audioProblem;
    }

private:
    StandInRecord& m_record;
};

class StandInServices : public FormServices {
public:
    explicit StandInServices(StandInRecord& record) : m_record(record) {}
    void showMessage(QWidget*, const QString& text) override { m_record.messages.push_back(text); }
    void showError(QWidget*, const QString& text) override { m_record.errors.push_back(text); }
    QString openFileName(QWidget*, const QString& filter) override { return choose(filter); }
    QString saveFileName(QWidget*, const QString& filter) override { return choose(filter); }
    void showAbout(QWidget*) override { ++m_record.about; }
    void proposeName(const QString& extension, const QString& path) override
    {
        m_record.proposedNames[extension] = path;
    }
    SaveChoice askToSave(QWidget*, const QString& name) override
    {
        m_record.questions.push_back(name);
        return m_record.saveChoice;
    }
    PlayerCommand playerCommand() override { return m_record.player; }
    const sonorak::os::WorkFolder& workFolder() override { return m_record.work; }
    std::unique_ptr<sonorak::AudioOutput> audioOutput() override
    {
        if (!m_record.audio)
            return nullptr;
        return std::make_unique<PulledOutput>(m_record);
    }
    bool chooseMidiParts(QWidget*, const std::vector<sonorak::ChannelSummary>& channels,
                         sonorak::ImportOptions& options) override
    {
        m_record.midiSummaries.push_back(channels);
        if (m_record.midiParts)
            options = *m_record.midiParts;
        return m_record.midiParts.has_value();
    }
    bool chooseAudioLoops(QWidget*, sonorak::AudioLoops& loops) override
    {
        m_record.loopsShown.push_back(loops);
        if (m_record.audioLoops)
            loops = *m_record.audioLoops;
        return m_record.audioLoops.has_value();
    }

private:
    QString choose(const QString& filter)
    {
        m_record.filters.push_back(filter);
        return m_record.nextFile;
    }

    StandInRecord& m_record;
};
