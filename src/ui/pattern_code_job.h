#pragma once
// "Generer Code" on a thread of its own, so that a long song shows its first lines at once. The
// thread reads a copy of the document taken at the click (its lists share their lines until the
// window changes them), so later edits do not reach the code; it hands the lines over in pieces,
// and the view grows as they come.
#include "editor/document.h"
#include "model/text_lines.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CodeView;

class PatternCodeJob : public QObject {
    Q_OBJECT
public:
    // What the window does once every line is in the view: tell the error that ended the
    // generation (null when none), then show the status warnings of the voice lists.
    using Ended = std::function<void(std::exception_ptr error, const QString& warnings)>;

    // Starts on a copy of `doc` as it is now, and returns once `view` shows the first lines; when
    // the lines are few, every one, and `ended` has run.
    PatternCodeJob(const sonorak::Document& doc, CodeView* view, Ended ended);
    // Stops the generation where it is; the view keeps the lines it shows.
    ~PatternCodeJob() override;

    // Waits for the last lines and shows them; `ended` then runs, if it had not.
    void finish();

private:
    // A stop asked for by the window, thrown through the generation from the hand-over.
    struct Stopped {};

    void run(const sonorak::Document& doc);
    // Worker: the lines made so far go to the window.
    void handOver(sonorak::TextLines& lines);
    // Worker: the window is told that lines wait (once until it takes them).
    void tellWindow();
    // Window: shows the lines that wait; after the last ones, runs `ended`.
    void takeLines();

    QPointer<CodeView> m_view;
    Ended m_ended;
    bool m_shown = false; // the view shows the first lines
    bool m_over = false;  // `ended` has run, or the job stopped

    std::mutex m_mutex; // guards what follows, up to the thread
    std::condition_variable m_came;
    std::vector<sonorak::TextLines> m_pieces;
    bool m_done = false;
    std::exception_ptr m_error;
    QString m_warnings;

    static constexpr std::size_t kPieceLines = 16384;
    std::size_t m_handed = 0; // worker: the lines handed over so far
    std::atomic<bool> m_told{false}; // a call to takeLines is on its way
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
