#include "history.h"

#include <utility>

namespace sonorak {
namespace {

template <typename Doc, typename Visit>
void forEachSavedList(Doc& doc, Visit visit)
{
    for (auto& list : doc.voices)
        visit(list);
    for (auto& list : doc.patterns)
        visit(list);
    for (auto& list : doc.melody)
        visit(list);
}

const std::string kNothing;

} // namespace

History::History(Document& doc) : m_doc(doc)
{
    forEachSavedList(m_doc, [this](LineList& list) { list.setRecorder(this); });
}

History::~History()
{
    forEachSavedList(m_doc, [](LineList& list) { list.setRecorder(nullptr); });
}

void History::begin(std::string name)
{
    m_open = Step();
    m_open.name = std::move(name);
    m_open.selectedBefore = selections();
    m_open.fileBefore = m_doc.fileName;
    m_recording = true;
}

std::vector<int> History::selections() const
{
    std::vector<int> rows;
    forEachSavedList(std::as_const(m_doc), [&rows](const LineList& list) { rows.push_back(list.selected()); });
    return rows;
}

void History::select(const std::vector<int>& rows)
{
    auto row = rows.begin();
    forEachSavedList(m_doc, [&row](LineList& list) { list.select(*row++); });
}

void History::end()
{
    m_recording = false;
    m_open.fileAfter = m_doc.fileName;
    if (m_open.splices.empty() && !m_open.renamed())
        return;
    m_open.selectedAfter = selections();
    if (m_saved != kNever && m_saved > m_done)
        m_saved = kNever; // the saved state was undone and is now out of reach
    m_steps.resize(m_done);
    m_steps.push_back(std::move(m_open));
    m_done = m_steps.size();
    m_open = Step();
}

void History::spliced(LineList& list, int first, int count, std::vector<std::string> replaced)
{
    if (!m_recording) {
        // A change outside any command: what came before can no longer be taken back in order.
        clear();
        m_saved = kNever;
        return;
    }
    m_open.splices.push_back(Splice{&list, first, count, std::move(replaced)});
}

void History::swap(Splice& splice)
{
    const int count = static_cast<int>(splice.lines.size());
    splice.list->swapRange(splice.first, splice.count, splice.lines);
    splice.count = count;
}

const std::string& History::undoName() const
{
    return canUndo() ? m_steps[m_done - 1].name : kNothing;
}

const std::string& History::redoName() const
{
    return canRedo() ? m_steps[m_done].name : kNothing;
}

void History::undo()
{
    if (!canUndo())
        return;
    Step& step = m_steps[--m_done];
    for (auto splice = step.splices.rbegin(); splice != step.splices.rend(); ++splice)
        swap(*splice);
    select(step.selectedBefore);
    if (step.renamed())
        m_doc.fileName = step.fileBefore;
}

void History::redo()
{
    if (!canRedo())
        return;
    Step& step = m_steps[m_done++];
    for (Splice& splice : step.splices)
        swap(splice);
    select(step.selectedAfter);
    if (step.renamed())
        m_doc.fileName = step.fileAfter;
}

void History::clear()
{
    m_saved = modified() ? kNever : 0;
    m_steps.clear();
    m_done = 0;
    m_open.splices.clear();
}

std::size_t History::memoryBytes() const
{
    std::size_t bytes = sizeof *this + m_steps.capacity() * sizeof(Step);
    for (const Step& step : m_steps) {
        bytes += step.name.capacity() + step.splices.capacity() * sizeof(Splice) +
                 (step.selectedBefore.capacity() + step.selectedAfter.capacity()) * sizeof(int);
        for (const Splice& splice : step.splices) {
            bytes += splice.lines.capacity() * sizeof(std::string);
            for (const std::string& line : splice.lines)
                if (line.capacity() > std::string().capacity()) // beyond the string's own buffer
                    bytes += line.capacity() + 1;
        }
    }
    return bytes;
}

} // namespace sonorak
