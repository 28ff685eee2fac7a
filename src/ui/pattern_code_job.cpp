#include "pattern_code_job.h"

#include "code_view.h"
#include "codegen/module.h"
#include "rendering_warnings.h"

using namespace sonorak;

PatternCodeJob::PatternCodeJob(const Document& doc, CodeView* view, Ended ended)
    : m_view(view), m_ended(std::move(ended))
{
    // One copy, read by the thread alone and let go of there.
    m_thread = std::thread([this, copy = std::make_unique<const Document>(doc)] { run(*copy); });
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_came.wait(lock, [this] { return !m_pieces.empty() || m_done; });
    }
    takeLines();
}

PatternCodeJob::~PatternCodeJob()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (!m_over && m_view)
        m_view->stopLines();
}

void PatternCodeJob::finish()
{
    if (m_over)
        return;
    if (m_thread.joinable())
        m_thread.join();
    takeLines();
}

void PatternCodeJob::run(const Document& doc)
{
    TextLines lines;
    std::exception_ptr error;
    QString warnings;
    try {
        GeneratePatternCode(doc, lines, [this](TextLines& made) { handOver(made); });
    } catch (const Stopped&) {
        return;
    } catch (...) {
        error = std::current_exception();
    }
    if (m_stop)
        return;
    try {
        warnings = RenderingWarnings(doc, NoteScope::Voices);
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
void PatternCodeJob::handOver(TextLines& lines)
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

void PatternCodeJob::tellWindow()
{
    if (!m_told.exchange(true))
        QMetaObject::invokeMethod(this, [this] { takeLines(); }, Qt::QueuedConnection);
}

void PatternCodeJob::takeLines()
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
    if (!m_view)
        return;
    for (const TextLines& piece : pieces) {
        if (m_shown) {
            m_view->appendLines(piece);
        } else {
            m_view->beginLines(piece, [this] { finish(); });
            m_shown = true;
        }
    }
    if (!done)
        return;
    m_over = true;
    if (m_thread.joinable())
        m_thread.join(); // it has nothing left to do but end
    m_view->endLines();
    m_ended(m_error, m_warnings);
}
