#pragma once
// Undo and redo of the document's lines: the voice lists, the pattern slots and the melody
// lists (what a song file holds), with the melody's ending and the song's file name, and the tempo
// a step set with them (an import's). Each command is one step; a step
// keeps only the lines its changes replaced, so a note entry costs its own four lines however
// long the song is. Undo puts the selections back where they were before the command; redo
// puts them where the command left them. The lines a change takes out of a voice list keep their
// check marks: undo brings them back marked as they were, redo as they were when undo took them,
// and the marks of the lines the step did not touch stay as the user left them.
//
// The steps hold at most a limit of memory: when a new step takes them past it, the oldest steps
// are forgotten first, never the newest, so undo goes back as far as the steps kept and stops
// there, as at the start. A song opened or cleared is a step that keeps the whole song before it.
#include "document.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace sonorak {

class History : private LineListRecorder {
public:
    // The memory the steps keep by default: far more than a day of edits (a note entry keeps
    // about 240 bytes, so over 130,000 of them), or four songs of 100,000 lines a voice opened
    // one after another (7 MiB each, their views and their file); a larger song, up to the
    // 257 MiB the largest file may take, is kept alone as the newest step.
    static constexpr std::size_t kDefaultLimit = std::size_t{32} << 20;

    // Records every change of `doc`'s saved lists from now on, its steps within `limit` bytes.
    explicit History(Document& doc, std::size_t limit = kDefaultLimit);
    ~History() override;
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    // Changes between begin and end make one step named `name`; a step that changed nothing
    // (lines rewritten end as they began) is dropped, and a new step drops what could be redone.
    void begin(std::string name);
    void end();

    bool canUndo() const { return m_done > 0; }
    bool canRedo() const { return m_done < m_steps.size(); }
    // The name of the step that undo or redo would take back or make again.
    const std::string& undoName() const;
    const std::string& redoName() const;
    void undo();
    void redo();

    // True when the lines differ from the last saved or loaded state.
    bool modified() const { return m_saved != m_done; }
    // The lines as they are now are the saved ones.
    void markSaved() { m_saved = m_done; }
    // Forgets every step (the lines stay as they are).
    void clear();

    // Bytes held by the steps: their lines' views and the blocks of text only the steps keep
    // alive (a block the document or a copy of it still holds is not counted).
    std::size_t memoryBytes() const;

private:
    struct Splice {
        LineList* list;
        int first;
        int count;                       // lines of the list that the change put there
        LineTexts lines;                 // the lines they replaced
        std::vector<int> marks;          // the marked ones among `lines`, by their place there
    };
    // The marked lines of a list with check marks as they stood when the open step began, moved
    // along by each of its changes; a change's own lines enter unmarked.
    struct OpenMarks {
        const LineList* list;
        std::vector<int> marked;
    };
    // The selection of one saved list (by its place in song-file order) around a step: only the
    // lists the step changed or moved the selection of.
    struct Reselect {
        int list;
        int before;
        int after;
    };
    struct Rename {
        std::string before, after;
    };
    struct Ending {
        MelodyEnding before, after;
    };
    struct TempoChange {
        Tempo before, after;
    };
    struct Step {
        std::string name;
        std::vector<Splice> splices;
        std::vector<Reselect> selections;
        std::unique_ptr<Rename> rename; // when the step changed the file name
        std::unique_ptr<Ending> ending; // when the step changed the melody's ending
        std::unique_ptr<TempoChange> tempo; // when the step changed the tempo with its lines
        std::size_t bytes = 0;              // what it holds beside its lines' blocks
    };
    // A block of text the steps' lines lie in, with the number of the steps' lines lists that
    // hold it: when that is every holder of the block, only the history keeps it alive.
    struct HeldBlock {
        std::weak_ptr<const std::string> block;
        std::size_t holders;
        bool historyOnly;                   // as of the last keepWithinLimit
    };

    static bool rewritesNothing(const std::vector<Splice>& splices);
    std::vector<int> marksReplaced(const LineList& list, int first, int count, int replaced);
    void spliced(LineList& list, int first, int count, LineTexts replaced) override;
    static void swap(Splice& splice);
    std::vector<int> selections() const;
    LineList& savedList(int index);
    static std::size_t ownBytes(const Step& step);
    // The step's bytes and blocks counted in, or out; release gives the bytes of the blocks it
    // was the last to hold that were the history's alone as of the last keepWithinLimit.
    void hold(const Step& step);
    std::size_t release(const Step& step);
    void holdSwapped(Step& step);
    static bool onlyHeldHere(const HeldBlock& held);
    std::size_t fixedBytes() const;
    void keepWithinLimit();

    Document& m_doc;
    std::size_t m_limit;
    std::deque<Step> m_steps;     // a deque: the oldest go from its front
    std::size_t m_stepBytes = 0;  // the steps' own bytes, their blocks aside
    std::unordered_map<const std::string*, HeldBlock> m_blocks;
    std::size_t m_done = 0;       // steps [0, m_done) are in effect
    Step m_open;
    std::vector<int> m_openSelections; // every saved list's selection when the open step began
    std::vector<OpenMarks> m_openMarks;
    std::string m_openFile;
    MelodyEnding m_openEnding;
    Tempo m_openTempo;
    bool m_recording = false;
    static constexpr std::size_t kNever = static_cast<std::size_t>(-1);
    std::size_t m_saved = 0;      // m_done when last saved, kNever when that state is gone
};

} // namespace sonorak
