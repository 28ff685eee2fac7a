#include "code_job.h"

#include "rendering_warnings.h"

#include <QThreadPool>

using namespace sonorak;

namespace {

// A thread for each code view, kept from one click to the next (each ends after a while idle).
class CodeThreads : public QThreadPool {
public:
    CodeThreads() { setMaxThreadCount(2); }
};

QThreadPool& codeThreads()
{
    static CodeThreads threads;
    return threads;
}

} // namespace

CodeJob::CodeJob(const Document& doc, Generate generate, NoteScope scope, CodeLines* lines, Ended ended)
    : m_lines(lines), m_ended(std::move(ended))
{
    // One copy, read by the thread alone and let go of there.
    codeThreads().start([this, generate, scope, copy = std::make_shared<const Document>(doc)] {
        run(*copy, generate, scope);
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_ran = true;
        m_came.notify_all(); // under the lock: once it is let go of, the job may be gone
    });
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_came.wait(lock, [this] { return !m_pieces.empty() || m_done; });
    }
    takeLines();
}

CodeJob::~CodeJob()
{
    m_stop = true;
    waitForRun();
    if (!m_over)
        m_lines->stopLines();
}

void CodeJob::finish()
{
    if (m_over)
        return;
    waitForRun();
    takeLines();
}

void CodeJob::waitForRun()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_came.wait(lock, [this] { return m_ran; });
}

void CodeJob::run(const Document& doc, Generate generate, NoteScope scope)
{
    TextLines lines;
    std::exception_ptr error;
    QString warnings;
    try {
        generate(doc, lines, [this](TextLines& made) { handOver(made); });
    } catch (const Stopped&) {
        return;
    } catch (...) {
        error = std::current_exception();
    }
    if (m_stop)
        return;
    try {
        warnings = RenderingWarnings(doc, scope);
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_pieces.push_back(std::move(lines));
        m_error = error;
        m_warnings = warnings;
        m_done = true;
    }
    m_came.notify_all();
    tellWindow();
}

// The first lines go at once, for the first screen; then pieces of many lines, so that each
// visit of the window is worth its while.
void CodeJob::handOver(TextLines& lines)
{
    if (m_stop)
        throw Stopped{};
    if (m_handed > 0 && lines.size() < kPieceLines)
        return;
    m_handed += lines.size();
    TextLines piece;
    piece.swap(lines);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_pieces.push_back(std::move(piece));
    }
    m_came.notify_all();
    tellWindow();
}

void CodeJob::tellWindow()
{
    if (!m_told.exchange(true))
        QMetaObject::invokeMethod(this, [this] { takeLines(); }, Qt::QueuedConnection);
}

void CodeJob::takeLines()
{
    m_told = false; // lines handed over from here on are told again
    if (m_over)
        return;
    std::vector<TextLines> pieces;
    bool done = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        pieces.swap(m_pieces);
        done = m_done;
    }
    for (TextLines& piece : pieces) {
        if (m_begun) {
            m_lines->appendLines(std::move(piece));
        } else {
            m_lines->beginLines(std::move(piece), [this] { finish(); });
            m_begun = true;
        }
    }
    if (!done)
        return;
    m_over = true;
    waitForRun(); // it has nothing left to do but end
    m_lines->endLines();
    m_ended(m_error, m_warnings);
}
