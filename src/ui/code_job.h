#pragma once
// "Generer Code" and "Generer le code" on a thread of their own, so that a long song shows its
// first lines at once. The thread reads a copy of the document taken at the click (its lists share
// their lines until the window changes them), so later edits do not reach the code; it hands the
// lines over in pieces, and the view grows as they come.
#include "code_lines.h"
#include "codegen/sound_data.h"
#include "editor/document.h"
#include "editor/unplayable_notes.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

class CodeJob : public QObject {
    Q_OBJECT
public:
    // Makes the code of a document, handing its lines over as they come.
    using Generate = void (*)(const sonorak::Document& doc, sonorak::TextLines& memo, const sonorak::HandOver& handOver);
    // What the window does once every line came: tell the error that ended the generation (null
    // when none), then show the status warnings of the lists the code is made of.
    using Ended = std::function<void(std::exception_ptr error, const QString& warnings)>;

    // Starts `generate` on a copy of `doc` as it is now, and returns once `lines` has the first
    // lines; when they are few, every one, and `ended` has run. The warnings are those of the
    // lists of `scope`. `lines` outlives the job.
    CodeJob(const sonorak::Document& doc, Generate generate, sonorak::NoteScope scope, CodeLines* lines, Ended ended);
    // Stops the generation where it is; `lines` keeps what came.
    ~CodeJob() override;

    // Waits for the last lines and hands them over; `ended` then runs, if it had not.
    void finish();

private:
    // A stop asked for by the window, thrown through the generation from the hand-over.
    struct Stopped {};

    void run(const sonorak::Document& doc, Generate generate, sonorak::NoteScope scope);
    // Worker: the lines made so far go to the window.
    void handOver(sonorak::TextLines& lines);
    // Worker: the window is told that lines wait (once until it takes them).
    void tellWindow();
    // Waits until the thread is done with the job.
    void waitForRun();
    // Window: hands the lines that wait to `lines`; after the last ones, runs `ended`.
    void takeLines();

    CodeLines* m_lines;
    Ended m_ended;
    bool m_begun = false; // the first lines went to m_lines
    bool m_over = false;  // `ended` has run, or the job stopped

    std::mutex m_mutex; // guards what follows, up to m_ran
    std::condition_variable m_came; // lines came, or the thread is done with the job
    std::vector<sonorak::TextLines> m_pieces;
    bool m_done = false; // the last lines came
    std::exception_ptr m_error;
    QString m_warnings;
    bool m_ran = false; // the thread is done with the job

    static constexpr std::size_t kPieceLines = 16384;
    std::size_t m_handed = 0; // worker: the lines handed over so far
    std::atomic<bool> m_told{false}; // a call to takeLines is on its way
    std::atomic<bool> m_stop{false};
};
