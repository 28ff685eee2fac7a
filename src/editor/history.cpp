#include "history.h"

#include <algorithm>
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
    visit(doc.noise);
    for (auto& list : doc.noisePatterns)
        visit(list);
    visit(doc.noiseMelody);
}

const std::string kNothing;

} // namespace

// Whether the step only rewrote lines in place, each ending with the text it began with: a
// click's restyle after the volume, then after the octave, that gives the note its own text.
bool History::rewritesNothing(const std::vector<Splice>& splices)
{
    for (std::size_t i = 0; i < splices.size(); ++i) {
        const Splice& splice = splices[i];
        if (splice.count != 1 || splice.lines.size() != 1)
            return false;
        bool first = true; // the first rewrite of its line holds the line's text before the step
        for (std::size_t j = 0; j < i && first; ++j)
            first = splices[j].list != splice.list || splices[j].first != splice.first;
        if (first && splice.list->at(splice.first) != splice.lines.front())
            return false;
    }
    return true;
}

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
    m_openSelections = selections();
    m_openMarks.clear();
    forEachSavedList(std::as_const(m_doc), [this](const LineList& list) {
        if (list.checkable())
            m_openMarks.push_back(OpenMarks{&list, list.markedLines()});
    });
    m_openFile = m_doc.fileName;
    m_openEnding = m_doc.ending;
    m_openTempo = m_doc.tempo;
    m_recording = true;
}

LineList& History::savedList(int index)
{
    if (index < kVoices)
        return m_doc.voices[static_cast<std::size_t>(index)];
    index -= kVoices;
    if (index < kSlots)
        return m_doc.patterns[static_cast<std::size_t>(index)];
    index -= kSlots;
    if (index < kVoices)
        return m_doc.melody[static_cast<std::size_t>(index)];
    index -= kVoices;
    if (index == 0)
        return m_doc.noise;
    if (index <= kSlotsPerVoice)
        return m_doc.noisePatterns[static_cast<std::size_t>(index - 1)];
    return m_doc.noiseMelody;
}

std::vector<int> History::selections() const
{
    std::vector<int> rows;
    forEachSavedList(std::as_const(m_doc), [&rows](const LineList& list) { rows.push_back(list.selected()); });
    return rows;
}


void History::end()
{
    m_recording = false;
    if (m_doc.fileName != m_openFile)
        m_open.rename = std::make_unique<Rename>(Rename{m_openFile, m_doc.fileName});
    if (rewritesNothing(m_open.splices))
        m_open.splices.clear();
    if (m_doc.ending != m_openEnding)
        m_open.ending = std::make_unique<Ending>(Ending{m_openEnding, m_doc.ending});
    if (m_open.splices.empty() && !m_open.rename && !m_open.ending)
        return;
    // The song file holds no tempo: alone, a new tempo would mark the song modified for nothing.
    if (m_doc.tempo != m_openTempo)
        m_open.tempo = std::make_unique<TempoChange>(TempoChange{m_openTempo, m_doc.tempo});
    const std::vector<int> after = selections();
    for (int i = 0; i < static_cast<int>(after.size()); ++i) {
        const LineList* list = &savedList(i);
        bool changed = m_openSelections[static_cast<std::size_t>(i)] != after[static_cast<std::size_t>(i)];
        for (const Splice& splice : m_open.splices)
            changed = changed || splice.list == list;
        if (changed)
            m_open.selections.push_back(Reselect{i, m_openSelections[static_cast<std::size_t>(i)],
                                                 after[static_cast<std::size_t>(i)]});
    }
    if (m_saved != kNever && m_saved > m_done)
        m_saved = kNever; // the saved state was undone and is now out of reach
    m_steps.resize(m_done);
    m_steps.push_back(std::move(m_open));
    m_done = m_steps.size();
    m_open = Step();
}

void History::spliced(LineList& list, int first, int count, LineTexts replaced)
{
    if (!m_recording) {
        // A change outside any command: what came before can no longer be taken back in order.
        clear();
        m_saved = kNever;
        return;
    }
    std::vector<int> marks = marksReplaced(list, first, count, static_cast<int>(replaced.size()));
    m_open.splices.push_back(Splice{&list, first, count, std::move(replaced), std::move(marks)});
}

// Which of the `replaced` lines from `first` on were marked before the open step changed them
// (the list itself no longer knows), by their place among them; the marks below move by the
// lines the change added or took.
std::vector<int> History::marksReplaced(const LineList& list, int first, int count, int replaced)
{
    std::vector<int> marks;
    for (OpenMarks& open : m_openMarks) {
        if (open.list != &list)
            continue;
        std::vector<int>& marked = open.marked;
        const auto from = std::lower_bound(marked.begin(), marked.end(), first);
        const auto to = std::lower_bound(from, marked.end(), first + replaced);
        for (auto mark = from; mark != to; ++mark)
            marks.push_back(*mark - first);
        for (auto mark = to; mark != marked.end(); ++mark)
            *mark += count - replaced;
        marked.erase(from, to);
    }
    return marks;
}

// Puts the splice's lines back with their marks, and keeps in it the lines and marks it takes out.
void History::swap(Splice& splice)
{
    LineList& list = *splice.list;
    std::vector<int> marks;
    if (list.checkable())
        for (int i = 0; i < splice.count; ++i)
            if (list.mark(splice.first + i))
                marks.push_back(i);
    const int count = static_cast<int>(splice.lines.size());
    list.swapRange(splice.first, splice.count, splice.lines);
    splice.count = count;
    for (const int mark : splice.marks)
        list.setMark(splice.first + mark, true);
    splice.marks = std::move(marks);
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
    for (const Reselect& selection : step.selections)
        savedList(selection.list).select(selection.before);
    if (step.rename)
        m_doc.fileName = step.rename->before;
    if (step.ending)
        m_doc.ending = step.ending->before;
    if (step.tempo)
        m_doc.tempo = step.tempo->before;
}

void History::redo()
{
    if (!canRedo())
        return;
    Step& step = m_steps[m_done++];
    for (Splice& splice : step.splices)
        swap(splice);
    for (const Reselect& selection : step.selections)
        savedList(selection.list).select(selection.after);
    if (step.rename)
        m_doc.fileName = step.rename->after;
    if (step.ending)
        m_doc.ending = step.ending->after;
    if (step.tempo)
        m_doc.tempo = step.tempo->after;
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
                 step.selections.capacity() * sizeof(Reselect);
        if (step.rename)
            bytes += sizeof(Rename) + step.rename->before.capacity() + step.rename->after.capacity();
        if (step.ending)
            bytes += sizeof(Ending);
        if (step.tempo)
            bytes += sizeof(TempoChange);
        for (const Splice& splice : step.splices) {
            bytes += splice.lines.memoryBytes() + splice.marks.capacity() * sizeof(int);
        }
    }
    return bytes;
}

} // namespace sonorak
