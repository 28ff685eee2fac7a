#include "history.h"

#include <algorithm>
#include <utility>

namespace sonorak {
namespace {

// Doc may be const or not. The visiting order must match savedList, because a position in
// selections() is used as its index.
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

// undoName and redoName return references, so the empty answer needs an object that outlives the
// call.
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

History::History(Document& doc, std::size_t limit) : m_doc(doc), m_limit(limit)
{
    forEachSavedList(m_doc, [this](LineList& list) { list.setRecorder(this); });
}

// The lists would otherwise keep a pointer to a destroyed recorder; the document must therefore
// outlive this object.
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

// Indices run 0 to 2 for voices, 3 to 17 slots, 18 to 20 melodies, 21 noise, 22 to 26 noise slots
// and 27 noise melody.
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
    for (std::size_t i = m_done; i < m_steps.size(); ++i)
        release(m_steps[i]);
    m_steps.resize(m_done);
    m_open.bytes = ownBytes(m_open);
    hold(m_open);
    m_steps.push_back(std::move(m_open));
    m_done = m_steps.size();
    m_open = Step();
    keepWithinLimit();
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
    release(step);
    for (auto splice = step.splices.rbegin(); splice != step.splices.rend(); ++splice)
        swap(*splice);
    holdSwapped(step);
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
    release(step);
    for (Splice& splice : step.splices)
        swap(splice);
    holdSwapped(step);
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
    m_stepBytes = 0;
    m_blocks.clear();
    m_done = 0;
    m_open.splices.clear();
}

// What a step holds beside its lines' blocks: its name, its lists, its lines' views and marks.
std::size_t History::ownBytes(const Step& step)
{
    std::size_t bytes = step.name.capacity() + step.splices.capacity() * sizeof(Splice) +
                        step.selections.capacity() * sizeof(Reselect);
    if (step.rename)
        bytes += sizeof(Rename) + step.rename->before.capacity() + step.rename->after.capacity();
    if (step.ending)
        bytes += sizeof(Ending);
    if (step.tempo)
        bytes += sizeof(TempoChange);
    for (const Splice& splice : step.splices)
        bytes += splice.lines.viewBytes() + splice.marks.capacity() * sizeof(int);
    return bytes;
}

void History::hold(const Step& step)
{
    m_stepBytes += step.bytes;
    for (const Splice& splice : step.splices)
        for (const TextBlock& block : splice.lines.blocks())
            ++m_blocks.try_emplace(block.get(), HeldBlock{block, 0, false}).first->second.holders;
}

std::size_t History::release(const Step& step)
{
    m_stepBytes -= step.bytes;
    std::size_t freed = 0;
    for (const Splice& splice : step.splices)
        for (const TextBlock& block : splice.lines.blocks()) {
            const auto held = m_blocks.find(block.get());
            if (--held->second.holders > 0)
                continue;
            if (held->second.historyOnly)
                freed += block->capacity();
            m_blocks.erase(held);
        }
    return freed;
}

// Undo and redo trade a step's lines for the lists': the step then holds the others' views and
// blocks.
void History::holdSwapped(Step& step)
{
    step.bytes = ownBytes(step);
    hold(step);
}

// The history itself, its steps and its record of their blocks (a node and a bucket each).
std::size_t History::fixedBytes() const
{
    return sizeof *this + m_steps.size() * sizeof(Step) +
           m_blocks.size() * (sizeof(decltype(m_blocks)::value_type) + 3 * sizeof(void*));
}

bool History::onlyHeldHere(const HeldBlock& held)
{
    return held.block.use_count() == static_cast<long>(held.holders);
}

std::size_t History::memoryBytes() const
{
    std::size_t bytes = fixedBytes() + m_stepBytes;
    for (const auto& [block, held] : m_blocks)
        if (onlyHeldHere(held))
            bytes += block->capacity();
    return bytes;
}

// Forgets the oldest steps while the steps hold more than the limit, the newest aside. Whether a
// block is the history's alone does not change as the steps let go of it (its other holders stay),
// so it is found once and its bytes go when its last holding step does.
void History::keepWithinLimit()
{
    std::size_t blockBytes = 0;
    for (auto& [block, held] : m_blocks) {
        held.historyOnly = onlyHeldHere(held);
        if (held.historyOnly)
            blockBytes += block->capacity();
    }
    std::size_t dropped = 0;
    for (; m_steps.size() > 1 && fixedBytes() + m_stepBytes + blockBytes > m_limit; ++dropped) {
        blockBytes -= release(m_steps.front());
        m_steps.pop_front();
    }
    m_done -= dropped;
    if (m_saved != kNever)
        m_saved = m_saved < dropped ? kNever : m_saved - dropped; // a state before them is gone
}

} // namespace sonorak
