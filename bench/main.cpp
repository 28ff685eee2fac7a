// sonorak-bench: how long the editor's commands, exports and files take on long tunes.
// Each figure is the median of repeated runs, in milliseconds; loading and rendering also give
// the peak memory one run adds.
#include "audio/audio_render.h"
#include "codegen/console_drift.h"
#include "codegen/module.h"
#include "editor/check_marks.h"
#include "editor/clear_document.h"
#include "editor/clipboard.h"
#include "editor/delete_note.h"
#include "editor/history.h"
#include "editor/note_entry.h"
#include "editor/restyle.h"
#include "editor/voice_selection.h"
#include "files/song_file.h"
#include "files/text_file.h"
#include "files/voice_file.h"
#include "export/cvbasic.h"
#include "import/midi_import.h"
#include "import/vgm_import.h"
#include "playback.h"
#include "platform/memory.h"
#include "model/note_line.h"
#include "ui/code_view.h"
#include "ui/stand_in_services.h"
#include "ui/line_list_view.h"
#include "model/note_pitch.h"
#include "ui/piano_roll_view.h"
#include "ui/plain_text_fill.h"
#include "ui/tform1.h"
#include "vgm/flatten.h"
#include "vgm/vgm_format.h"
#include "vgm/vgm_writer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QButtonGroup>
#include <QEventLoop>
#include <QListView>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>

#include <gme/gme.h>

#include <algorithm>
#include <fcntl.h>
#include <chrono>
#include <cstring>
#include <fstream>
#include <tuple>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <spawn.h>
#include <sys/resource.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Builds synthetic songs from fixed seeds, runs the editor's functions, window and exports over
// them, and prints each figure as it is taken. The main function reads the groups and song sizes
// from the command line, makes one temporary directory that the groups write into, and removes it
// at the end. Core and window figures also go into a shared table, from which the closing ratios
// are worked out; the start-up results travel back as a vector for the same purpose. Edits are
// timed in pairs, a measured call and an untimed one that restores the song, so their order within
// a group matters. Some figures need helper programs beside this one, started with the environment
// declared here.
extern char** environ;

using namespace sonorak;

namespace {

using Clock = std::chrono::steady_clock;

// Gives the core commands the Messenger they ask for and drops what they report, so no message
// handling enters the times.
struct Quiet : Messenger {
    void showMessage(const std::string&) override {}
};

// Median milliseconds of `runs` calls of `work`; `reset` runs untimed after each call.
double Median(int runs, const std::function<void()>& work, const std::function<void()>& reset = {})
{
    // `runs` must be at least 1, since the median is read from this vector unconditionally.
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        // The elapsed time is fixed before `reset` is called, so restoring the song is not charged
        // to the command.
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (reset)
            reset();
    }
    // Sorted, 21 times give index 10 and 7 give index 3, the true middle. An even count would give
    // the upper of the two middle values: index 2 of 4.
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A voice of about `lines` lines of notes of every length, closed by "-".
std::vector<std::string> RealisticVoice(int lines, unsigned seed)
{
    // The standard fixes the sequence of mt19937 for a given seed, so the same `lines` and `seed`
    // build the same voice on every run and figures stay comparable.
    std::mt19937 random(seed);
    std::vector<std::string> voice;
    // A note goes in whole with its "*" lines, so the voice can overshoot the target; the cut
    // below brings it back.
    while (static_cast<int>(voice.size()) < lines - 1) {
        // Codes run from 1 to 14; the other arguments from 2 to 5, 0 to 3 and 0 to 15.
        const int code = 1 + static_cast<int>(random() % 14);
        const std::string note = BuildNoteLine(code, 2 + static_cast<int>(random() % 4),
                                               static_cast<int>(random() % 4), static_cast<int>(random() % 16));
        // The note's own duration decides how many "*" lines follow it, so the voice has the shape
        // the editor gives a note.
        voice.push_back(note);
        voice.insert(voice.end(), ContinuationCount(ParseDuration(note)), "*");
    }
    // One line is kept free for the closing "-". With `lines` 16 the voice is cut to 15: if a note
    // at index 12 has "*" at 13 and 14, its tail may have been lost, so all three go. `lines` must
    // be at least 1, or the size would wrap to a huge one.
    voice.resize(lines - 1);
    // Keep the note structure whole at the cut.
    while (!voice.empty() && voice.back() == "*")
        voice.pop_back();
    // The last note goes even when its "*" lines all fitted; whether they did is not checked, as
    // the filler makes up the length either way.
    if (!voice.empty())
        voice.pop_back();
    // These lines stand without a "*" after them, so any number of them fills the gap. In the
    // example of 16 lines, three bring the voice from 12 back to 15.
    voice.resize(lines - 1, "O4:DC:DO  -0");
    voice.emplace_back("-");
    return voice;
}

// Gives the same voices and patterns for the same `lines` each time, which lets the window figures
// use it to restore a song after a command has emptied or replaced it.
void FillDocument(Document& doc, int lines)
{
    // Voices take seeds from 1 and patterns seeds from 10, so that the lists do not all hold the
    // same notes.
    for (int v = 0; v < kVoices; ++v)
        doc.voices[v].assign(RealisticVoice(lines, 1 + v));
    // Patterns are a hundredth of a voice but at least 16 lines: 1,000 lines give 16, 100,000 give
    // 1,000.
    for (int s = 0; s < kSlots; ++s)
        doc.patterns[s].assign(RealisticVoice(std::max(lines / 100, 16), 10 + s));
    // Voice v cycles through its own block of kSlotsPerVoice slots, starting v places in, so the
    // voices do not move through their blocks in step.
    for (int row = 0; row < 200; ++row)
        for (int v = 0; v < kVoices; ++v)
            doc.melody[v].append(SlotName(v * kSlotsPerVoice + (row + v) % kSlotsPerVoice));
}

// `field` includes the colon, as in "VmRSS:". The number is read by atol, which skips the blanks
// before it and stops at the unit after it. The result is in kB, and 0 when the field or /proc is
// not there.
long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

// Peak resident memory that one run of `work` adds, in MiB. Freed memory is handed back first
// and the high-water mark reset, so the figure is what the run itself touched.
double PeakGrowth(const std::function<void()>& work)
{
#if defined(__GLIBC__)
    // Without this, `work` could reuse freed pages that are still resident, and its memory would
    // not show as growth.
    malloc_trim(0);
#endif
    const long before = StatusKb("VmRSS:");
    // Writing 5 here makes Linux reset VmHWM to the current resident size. The temporary stream is
    // closed at the end of the statement, so the write has reached the kernel before `work`
    // starts.
    std::ofstream("/proc/self/clear_refs") << "5";
    work();
    // From kB to MiB: 51,200 before and a high-water mark of 61,440 give 10.0.
    return static_cast<double>(StatusKb("VmHWM:") - before) / 1024.0;
}

struct Figures {
    std::map<std::string, std::map<int, double>> values; // name -> lines -> ms
    void put(const std::string& name, int lines, double ms)
    {
        values[name][lines] = ms;
        std::printf("%-34s %7d lines  %10.3f ms\n", name.c_str(), lines, ms);
        std::fflush(stdout);
    }
    // Time and, beside it, the peak memory of one run over the input (and the input's size, and
    // the time a plain read of it takes).
    void put(const std::string& name, int lines, double ms, double peakMiB, double inputMiB = 0, double readMs = 0)
    {
        values[name][lines] = ms;
        std::printf("%-34s %7d lines  %10.3f ms  peak +%8.2f MiB", name.c_str(), lines, ms, peakMiB);
        if (inputMiB > 0)
            std::printf("  (file %.2f MiB, %.1fx)", inputMiB, peakMiB / inputMiB);
        if (readMs > 0)
            std::printf("  (plain read %.3f ms, %.1fx)", readMs, ms / readMs);
        std::printf("\n");
        std::fflush(stdout);
    }
};

// "Generer le code" and `sonorak-export module` on songs whose melody grows with them: a song of
// N lines holds fifteen slots of N/30 lines (at most 1,000, so that a row's length fits its
// 16-bit word) and, in the rest, melody rows naming a slot of each voice. The generator and the
// console drift warning the exporter adds, without and with "Tempo précis".
void ModuleFigures(Figures& f)
{
    for (const int lines : {10000, 100000, 1000000}) {
        Document doc;
        const int slotLines = std::min(lines / 30, 1000);
        for (int s = 0; s < kSlots; ++s)
            doc.patterns[s].assign(RealisticVoice(slotLines, 10 + s));
        for (int row = 0; row < (lines - kSlots * slotLines) / kVoices; ++row)
            for (int v = 0; v < kVoices; ++v)
                doc.melody[v].append(SlotName(v * kSlotsPerVoice + (row * 7 + v) % kSlotsPerVoice));
        const int runs = lines >= 1000000 ? 3 : lines >= 100000 ? 7 : 21;
        for (const bool exact : {false, true}) {
            doc.tempo.exact = exact;
            f.put(exact ? "module: generator, exact tempo" : "module: generator and drift warning", lines,
                  Median(runs, [&] {
                      TextLines out;
                      GenerateModule(doc, out);
                      static_cast<void>(ConsoleDriftWarning(doc, NoteScope::Slots));
                  }));
        }
    }
}

// The median time of reading the whole file at `path` through plain stdio.
double FileMiB(const std::string& path)
{
    // On failure file_size returns the largest possible value and not 0, so call this for a file
    // that exists.
    std::error_code ignored;
    return static_cast<double>(std::filesystem::file_size(path, ignored)) / (1 << 20);
}

double PlainRead(const std::string& path, int runs)
{
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
    return Median(runs, [&] {
        std::string back(size, '\0');
        std::FILE* in = std::fopen(path.c_str(), "rb");
        const std::size_t n = std::fread(back.data(), 1, back.size(), in);
        std::fclose(in);
        if (n != size)
            std::abort();
    });
}

void CoreFigures(Figures& f, int lines, const std::string& dir)
{
    Document doc;
    FillDocument(doc, lines);
    Quiet quiet;
    const int runs = lines >= 100000 ? 7 : 21;
    LineList& v1 = doc.voices[0];
    VoiceMouseDown(doc, 0, MouseButton::Left, 0);

    f.put("core: note entry at the top", lines, Median(runs, [&] { v1.select(0); InsertNote(doc, 1, quiet); },
                                                         [&] { v1.removeRange(0, 4); }));
    f.put("core: delete at the top", lines, Median(runs, [&] { v1.select(0); DeleteNote(doc, 0, quiet); },
                                                   [&] { v1.insert(0, std::vector<std::string>{"O4:NO:DO  -0", "*", "*", "*"}); }));
    v1.insert(0, std::vector<std::string>{"O4:NO:DO  -0", "*", "*", "*"});
    f.put("core: restyle", lines, Median(runs, [&] { v1.select(0); SelectOctave(doc, doc.octave == 4 ? 5 : 4); }));
    f.put("core: check-mark a note", lines, Median(runs, [&] { v1.select(0); v1.setMark(0, !v1.mark(0)); ApplyCheckRule(v1); }));
    for (int i = 0; i < 1000; ++i)
        v1.setMark(i, true);
    f.put("core: copy 1000 lines", lines, Median(runs, [&] { CopyMarkedToClipboard(doc); }));
    f.put("core: paste 1000 lines at the top", lines, Median(runs, [&] { v1.select(0); PasteClipboard(doc, quiet); },
                                                             [&] { v1.removeRange(0, 1000); }));
    UncheckAll(doc);
    TextLines memo;
    const auto timed = [&](const std::string& name, const std::function<void()>& work, double inputMiB = 0) {
        const double peak = PeakGrowth(work);
        f.put(name, lines, Median(runs, work), peak, inputMiB);
    };
    timed("core: pattern code view", [&] { TextLines out; GeneratePatternCode(doc, out); });
    timed("core: module", [&] { TextLines out; GenerateModule(doc, out); });
    const std::string vgm = os::WorkFolder(dir).workFile();
    const auto renderInto = [&](bool melody) {
        VgmFile file(vgm, WriteFailure::Io);
        if (melody)
            RenderMelody(doc, file);
        else
            RenderPattern(doc, file);
        file.commit();
    };
    timed("core: pattern VGM (written)", [&] { renderInto(false); });
    timed("core: melody VGM (written)", [&] { renderInto(true); });
    timed("core: flattening (hidden lists)", [&] { FlattenMelody(doc); });
    const std::string song = dir + "/bench.mus", voice = dir + "/bench.voi";
    f.put("file: song save", lines, Median(runs, [&] { SaveSong(doc, song); }));
    const double songMiB = static_cast<double>(SongText(doc).size()) / (1 << 20);
    const auto load = [&] { Document loaded; LoadSong(loaded, song); };
    f.put("file: song load", lines, Median(runs, load), PeakGrowth(load), songMiB, PlainRead(song, runs));
    f.put("file: voice save", lines, Median(runs, [&] { SaveActiveVoice(doc, voice); }));
    const double voiceMiB = static_cast<double>(JoinLines(doc.voices[0].lines()).size()) / (1 << 20);
    timed("file: voice load", [&] { Document loaded; VoiceMouseDown(loaded, 0, MouseButton::Right, 0);
                                    LoadActiveVoice(loaded, voice); }, voiceMiB);
    // Nearly the most memory a song may ask per byte: nothing but one-character lines.
    const std::string dense = dir + "/dense.mus";
    {
        std::string text = "VOIX1:\r\n";
        for (int i = 0; i < lines * 10; ++i)
            text += "*\r\n";
        WriteFileReplacing(dense, text, WriteFailure::Create);
        timed("file: song of '*' lines load", [&] { Document loaded; LoadSong(loaded, dense); },
              static_cast<double>(text.size()) / (1 << 20));
    }

    // The floor: the same bytes through plain stdio.
    const std::string text = SongText(doc);
    const std::string raw = dir + "/floor.bin";
    f.put("stdio: write song bytes", lines, Median(runs, [&] {
        std::FILE* out = std::fopen(raw.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }));
    f.put("stdio: read song bytes", lines, PlainRead(raw, runs));
}

// The undo history after 1,000 note entries into a song of `lines` lines a voice.
void HistoryMemory(int lines)
{
    Document doc;
    FillDocument(doc, lines);
    // Attached after the document is filled, so that building the song is not among the changes it
    // records.
    History history(doc);
    Quiet quiet;
    VoiceMouseDown(doc, 0, MouseButton::Left, 0);
    doc.voices[0].select(doc.voices[0].count() - 1); // the closing "-": notes go in before it
    // Each entry has its own begin and end, which makes 1,000 separate steps and not one large
    // one. The note codes cycle from 1 to 12.
    for (int i = 0; i < 1000; ++i) {
        history.begin("note");
        InsertNote(doc, 1 + i % 12, quiet);
        history.end();
    }
    std::printf("%-34s %7d lines  %10.1f KiB\n", "history: 1000 note entries", lines,
                static_cast<double>(history.memoryBytes()) / 1024.0);
}

// Ten "Ouvrir.." of a song of `lines` lines a voice, each a step that keeps the song before it:
// the time and the peak of the ten, and what the history holds after, with its limit and without.
void HistoryOpenings(Figures& f, int lines, const std::string& dir)
{
    const std::string song = dir + "/history.mus";
    {
        Document doc;
        FillDocument(doc, lines);
        SaveSong(doc, song);
    }
    for (const std::size_t limit : {History::kDefaultLimit, static_cast<std::size_t>(-1)}) {
        const bool bounded = limit == History::kDefaultLimit;
        std::size_t held = 0;
        const auto openTen = [&] {
            Document doc;
            History history(doc, limit);
            for (int i = 0; i < 10; ++i) {
                history.begin("l'ouverture");
                LoadSong(doc, song);
                history.end();
            }
            held = history.memoryBytes();
        };
        const double ms = Median(3, openTen);
        const std::string name = bounded ? "history: 10 Ouvrir.." : "history: 10 Ouvrir.., no limit";
        f.put(name, lines, ms, PeakGrowth(openTen), FileMiB(song));
        std::printf("%-34s %7d lines  %10.1f MiB held\n", "", lines, static_cast<double>(held) / (1 << 20));
    }
}

// The window with a song of `lines` lines a voice, shown, its work files in `workFolder`.
struct ShownWindow {
    ShownWindow(int lines, const std::string& workFolder)
    {
        record.work = os::WorkFolder(workFolder);
        form = std::make_unique<TForm1>(std::make_unique<StandInServices>(record));
        FillDocument(form->document(), lines);
        form->show();
    }
    StandInRecord record;
    std::unique_ptr<TForm1> form;
};

void WindowFigures(Figures& f, int lines, const std::string& workFolder)
{
    ShownWindow shown(lines, workFolder);
    StandInRecord& record = shown.record;
    TForm1& form = *shown.form;
    Document& doc = form.document();
    auto* tabs = form.findChild<QTabWidget*>("PageControl1");
    tabs->setCurrentIndex(1); // every list built, as once the composer has been seen
    QApplication::processEvents();
    tabs->setCurrentIndex(0);
    QApplication::processEvents();
    const int runs = lines >= 100000 ? 7 : 21;
    auto* view = form.findChild<LineListView*>("ListVoix1");
    LineList& v1 = doc.voices[0];
    const auto settle = [] { QApplication::processEvents(); };
    const auto click = [&](int row) {
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    };
    // A button or a menu item of the window, pressed as the user presses it.
    const auto press = [&form](const char* name) {
        if (auto* button = form.findChild<QAbstractButton*>(name))
            button->click();
        else
            form.findChild<QAction*>(name)->trigger();
    };
    click(0);
    settle();

    f.put("window: click on a line", lines, Median(runs, [&] { click(1); settle(); }, [&] { click(0); settle(); }));
    f.put("window: note entry at the top", lines, Median(runs, [&] { press("Button1"); settle(); },
                                                           [&] { v1.removeRange(0, 4); settle(); }));
    f.put("window: delete at the top", lines, Median(runs, [&] { press("ButtonSup1"); settle(); },
                                                     [&] { v1.insert(0, std::vector<std::string>{"O4:NO:DO  -0", "*", "*", "*"}); settle(); }));
    v1.insert(0, std::vector<std::string>{"O4:NO:DO  -0", "*", "*", "*"});
    click(0);
    settle();
    int octave = 4;
    f.put("window: restyle", lines, Median(runs, [&] {
        octave = octave == 4 ? 5 : 4;
        form.findChild<QRadioButton*>(QString("Octave_%1").arg(octave))->click();
        settle();
    }));
    f.put("window: check-mark a note", lines, Median(runs, [&] {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->checkBoxRect(0).center());
        settle();
    }));
    for (int i = 0; i < 1000; ++i)
        v1.setMark(i, true);
    f.put("window: copy 1000 lines", lines, Median(runs, [&] { press("Copier1"); settle(); }));
    f.put("window: paste 1000 lines at the top", lines, Median(runs, [&] { press("Coller1"); settle(); },
                                                               [&] { v1.removeRange(0, 1000); settle(); }));
    f.put("window: uncheck all", lines, Median(runs, [&] { press("Decochertout1"); settle(); },
                                               [&] { for (int i = 0; i < 1000; ++i) v1.setMark(i, true); settle(); }));
    f.put("window: Tout Effacer", lines, Median(runs, [&] { press("Nouveau1"); settle(); },
                                                [&] { FillDocument(doc, lines); settle(); }));

    // The code views, to the repaint of the text: the first screen (the events the click posted,
    // its paints among them, but not the idle work it leaves for later), and the whole text once
    // the rest, made after it, is there (with the memory that takes).
    const auto codeFigures = [&](const std::string& name, const std::function<void()>& click, QWidget* viewport,
                                 const std::function<void()>& whole) {
        f.put(name + " (shown)", lines, Median(runs, [&] {
            click();
            QCoreApplication::sendPostedEvents(); // the paints it asked for, not the work it left for later
            viewport->repaint();
        }, whole));
        const auto complete = [&] {
            click();
            whole();
            viewport->repaint();
        };
        const double peak = PeakGrowth(complete);
        f.put(name + " (complete)", lines, Median(runs, complete), peak);
    };
    // Runs the window's loop until `sender` sends `signal`, unless `done` already.
    const auto until = [](auto* sender, auto signal, bool done) {
        QEventLoop wait;
        QObject::connect(sender, signal, &wait, &QEventLoop::quit);
        if (!done)
            wait.exec();
    };
    auto* memo = form.findChild<CodeView*>("MemoCode");
    codeFigures("window: Generer Code", [&] { form.ButtonGenerateCodeClick(); }, memo->viewport(),
                [&] { until(memo, &CodeView::completed, memo->complete()); });
    auto* memo2 = form.findChild<QPlainTextEdit*>("MemoCode2");
    tabs->setCurrentWidget(form.findChild<QWidget*>("TabSheet4"));
    settle();
    codeFigures("window: Generer le code", [&] { form.Button31Click(); }, memo2->viewport(), [&] {
        if (auto* fill = memo2->findChild<PlainTextFill*>())
            until(fill, &PlainTextFill::completed, fill->complete());
    });
    tabs->setCurrentIndex(0);
    settle();

    // "Ouvrir.." of a song of this length, to the repaint of the voice lists.
    char dirTemplate[] = "/tmp/sonorak-bench-open-XXXXXX";
    const std::string dir = mkdtemp(dirTemplate);
    const std::string song = dir + "/open.mus";
    SaveSong(doc, song);
    record.nextFile = QString::fromStdString(song);
    record.saveChoice = FormServices::SaveChoice::Discard;
    f.put("window: Ouvrir.. (shown)", lines, Median(std::min(runs, 7), [&] {
        press("Ouvrir1");
        settle();
        for (int v = 0; v < kVoices; ++v)
            form.findChild<LineListView*>(QString("ListVoix%1").arg(v + 1))->viewport()->repaint();
    }));
    // The first note entry after "Ouvrir..", against the next one at the same place.
    const auto openAndClick = [&] { press("Ouvrir1"); settle(); click(0); settle(); };
    const auto enter = [&] { press("Button1"); settle(); };
    openAndClick();
    const double firstPeak = PeakGrowth(enter);
    openAndClick();
    f.put("window: first note entry after Ouvrir..", lines, Median(std::min(runs, 7), enter, openAndClick), firstPeak);
    f.put("window: next note entry after Ouvrir..", lines, Median(runs, enter), PeakGrowth(enter));
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    record.nextFile.clear();
    FillDocument(doc, lines);
    settle();

    // Undo and redo of each command, through the Edition menu, with the views' update.
    QAction* undo = form.findChild<QAction*>("Annuler1");
    QAction* redo = form.findChild<QAction*>("Retablir1");
    const auto undoRedo = [&](const char* what, const std::function<void()>& command) {
        FillDocument(doc, lines); // outside any command: the history starts afresh
        click(0);
        settle();
        command();
        settle();
        if (!undo->isEnabled()) {
            std::fprintf(stderr, "error: %s left nothing to undo\n", what);
            return;
        }
        f.put(std::string("window: undo ") + what, lines,
              Median(runs, [&] { undo->trigger(); settle(); }, [&] { redo->trigger(); settle(); }));
        f.put(std::string("window: redo ") + what, lines,
              Median(runs, [&] { undo->trigger(); settle(); }, [&] { redo->trigger(); settle(); }));
    };
    undoRedo("note entry", [&] { press("Button1"); });
    undoRedo("delete", [&] { press("ButtonSup1"); });
    undoRedo("restyle", [&] { form.findChild<QRadioButton*>("Octave_7")->click(); });
    undoRedo("paste 1000 lines", [&] {
        for (int i = 0; i < 1000; ++i)
            v1.setMark(i, true);
        press("Copier1");
        press("Coller1");
    });
    undoRedo("copy to a slot", [&] { press("AffecterlaPattern11"); });
    undoRedo("Tout Effacer", [&] { press("Nouveau1"); });
    for (const QString& error : record.errors)
        std::fprintf(stderr, "error: %s\n", qPrintable(error));
}

// The piano roll on a song of `lines` lines a voice, its view in the middle of the song: a
// repaint and a scroll step at the zoom it opens with and zoomed out to its widest, a step of a
// note's drag (the bar drawn on its new row), the drop (the line rewritten, the roll drawn), and
// the arranged melody laid out again after a change and drawn.
void RollFigures(Figures& f, int lines, const std::string& workFolder)
{
    ShownWindow shown(lines, workFolder);
    TForm1& form = *shown.form;
    Document& doc = form.document();
    auto* tabs = form.findChild<QTabWidget*>("PageControl1");
    tabs->setCurrentWidget(form.findChild<QWidget*>("TabSheetRoll"));
    const auto settle = [] { QApplication::processEvents(); };
    settle();
    auto* roll = form.findChild<PianoRollView*>("PianoRoll");
    QWidget* viewport = roll->viewport();
    const int runs = lines >= 100000 ? 7 : 21;
    const auto scrollAndPaint = [&](const char* zoom) {
        roll->centreOn(lines / 2, 48);
        settle();
        f.put(std::string("roll: repaint") + zoom, lines, Median(runs, [&] { viewport->repaint(); }));
        QScrollBar* bar = roll->horizontalScrollBar();
        bool forth = true;
        f.put(std::string("roll: scroll a step") + zoom, lines, Median(runs, [&] {
            bar->triggerAction(forth ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
            forth = !forth;
            viewport->repaint();
        }));
    };
    scrollAndPaint("");

    // A note of voice 1 wholly in sight, its row above it in the grid, dragged a row up and back.
    std::vector<RollNote> notes;
    PatternNotes(doc.voices[0], 0, roll->firstStep(), roll->firstStep() + 64, 0, notes);
    const QRect grid = viewport->rect().adjusted(80, 40, 0, -120); // clear of the keyboard, ruler and lane
    const auto note = std::find_if(notes.begin(), notes.end(), [&](const RollNote& n) {
        return n.row < kPitches - 1 && grid.contains(*roll->noteRect(0, n.line));
    });
    if (note == notes.end()) {
        std::fprintf(stderr, "error: no note of voice 1 in sight of the roll\n");
        return;
    }
    const QPoint from = roll->noteRect(0, note->line)->center();
    const QPoint up = roll->cellCentre(note->start, note->row + 1, false);
    const auto move = [&](const QPoint& to) {
        QMouseEvent event(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &event);
    };
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    settle();
    if (doc.voices[0].selected() != note->line) {
        std::fprintf(stderr, "error: the press on the roll's note of line %d missed it\n", note->line);
        return;
    }
    bool upward = true;
    f.put("roll: drag a step", lines, Median(runs, [&] {
        move(upward ? up : from);
        upward = !upward;
        viewport->repaint();
    }));
    move(from);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, from);
    settle();
    QAction* undo = form.findChild<QAction*>("Annuler1");
    const std::string before(doc.voices[0].at(note->line));
    const auto drop = [&] {
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        move(up);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, up);
        settle();
        viewport->repaint();
    };
    drop();
    if (doc.voices[0].at(note->line) == before) {
        std::fprintf(stderr, "error: the roll's drop left line %d as it was\n", note->line);
        return;
    }
    undo->trigger();
    f.put("roll: drop a dragged note", lines, Median(runs, drop, [&] { undo->trigger(); settle(); }));

    // Zoomed out as far as the wheel goes: the most steps in sight.
    for (int turn = 0; turn < 40; ++turn) {
        const QPointF at(viewport->width() / 2, viewport->height() / 2);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    scrollAndPaint(", widest");

    // The arranged melody: laid out again after a change, then drawn.
    QTest::mouseClick(form.findChild<QRadioButton*>("RollMelodie"), Qt::LeftButton, {}, QPoint(6, 6));
    settle();
    f.put("roll: melody after a change", lines, Median(runs, [&] {
        roll->documentChanged();
        viewport->repaint();
    }));
    for (const QString& error : shown.record.errors)
        std::fprintf(stderr, "error: %s\n", qPrintable(error));
}

// A divisor of 0, as for a figure that was not taken, prints 0.00 in place of dividing by it.
void Ratio(const char* what, double a, double b)
{
    std::printf("ratio: %-52s %6.2f\n", what, b > 0 ? a / b : 0.0);
}

// Adds user and system time, seconds and microseconds apart: 1 s of user and 250,000 µs of system
// time give 1,000 + 250 = 1,250 ms.
double CpuMs(const rusage& usage)
{
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The processor time (user and system) of one run of `work`, in milliseconds: in this process
// or, with RUSAGE_CHILDREN, in the programs it waited for.
double CpuOf(const std::function<void()>& work, int who = RUSAGE_SELF)
{
    // RUSAGE_SELF counts all threads of this process. RUSAGE_CHILDREN counts a child only once it
    // has ended and been waited for, so `work` must wait for what it starts.
    rusage before{}, after{};
    getrusage(who, &before);
    work();
    getrusage(who, &after);
    return CpuMs(after) - CpuMs(before);
}

// Takes a copy, so sorting leaves the caller's times in the order they were taken. The list must
// not be empty.
double MedianOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The median of `runs` such times.
double MedianCpu(int runs, const std::function<void()>& work, int who = RUSAGE_SELF)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(CpuOf(work, who));
    return MedianOf(times);
}

// Runs `args` (looked up in PATH) to its end, its output thrown away; false when it cannot start
// or fails.
bool RunQuietly(const std::vector<std::string>& args)
{
    // The pointers refer to the strings in `args`, which outlive the call. The list must end in a
    // null pointer, and the casts are there because posix_spawnp takes `char*` though it does not
    // write to the arguments.
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Descriptors 1 and 2 are the child's stdout and stderr; its progress text would otherwise mix
    // with the figures.
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool started = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&quiet);
    int status = 0;
    // Evaluated from left to right, so waitpid is reached only when there is a child. Death by a
    // signal or a non-zero status gives false, which includes the 127 that can stand for a program
    // that could not be run.
    return started && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The audio export of the voices of a song of `lines` lines a voice, in processor time, against
// Game_Music_Emu decoding the same VGM into memory and the reference encoders `flac` and `oggenc`
// (at libsndfile's Vorbis quality) on the exported WAV, when they are installed.
void ExportFigures(int lines, const std::string& dir)
{
    Document doc;
    FillDocument(doc, lines);
    MemorySink rendered;
    RenderPattern(doc, rendered);
    const Bytes& vgm = rendered.bytes;
    const std::uint64_t frames = AudioFrameCount(vgm);
    const int runs = 5;
    const int quickRuns = 11; // the renders of a few milliseconds, whose ratio the noise moves most
    const auto line = [&](const char* what, double cpu, const std::string& file = {}, double peak = -1) {
        std::printf("%-34s %7d lines  %10.3f ms CPU", what, lines, cpu);
        if (peak >= 0)
            std::printf("  peak +%8.2f MiB", peak);
        if (!file.empty())
            std::printf("  (file %.2f MiB)", FileMiB(file));
        std::printf("\n");
        std::fflush(stdout);
    };
    const std::string wav = dir + "/export.wav";
    const auto bareRender = [&] {
        Music_Emu* emu = nullptr;
        if (gme_open_data(vgm.data(), static_cast<long>(vgm.size()), &emu, kVgmSampleRate) != nullptr)
            std::abort();
        gme_ignore_silence(emu, 1);
        gme_start_track(emu, 0);
        std::vector<short> block(2 * 2048);
        for (std::uint64_t done = 0; done < frames; done += 2048)
            gme_play(emu, static_cast<int>(block.size()), block.data());
        gme_delete(emu);
    };
    const auto decodeOnly = [&] { DecodeVGM(vgm, [](const std::int16_t*, std::size_t) {}); };
    const auto wavExport = [&] { RenderAudio(vgm, wav); };
    // Taken in turn, so a change in the machine's load moves every figure alike. Replacing a
    // file, the kernel also frees the pages and blocks of the one replaced: a new file costs the
    // export alone.
    std::vector<double> bareTimes, decodeTimes, newTimes, overTimes;
    for (int i = 0; i < quickRuns; ++i) {
        bareTimes.push_back(CpuOf(bareRender));
        decodeTimes.push_back(CpuOf(decodeOnly));
        std::remove(wav.c_str());
        newTimes.push_back(CpuOf(wavExport));
        overTimes.push_back(CpuOf(wavExport));
    }
    const double bare = MedianOf(bareTimes), newWav = MedianOf(newTimes);
    std::map<std::string, double> cpu{{"wav", MedianOf(overTimes)}};
    line("export: bare Game_Music_Emu render", bare);
    line("export: DecodeVGM (our SN76489), nothing written", MedianOf(decodeTimes));
    line("export: wav, a new file", newWav, wav);
    line("export: wav", cpu["wav"], wav, PeakGrowth(wavExport));
    for (const char* extension : {"flac", "ogg"}) {
        const std::string path = dir + "/export." + extension;
        const auto work = [&] { RenderAudio(vgm, path); };
        const double peak = PeakGrowth(work);
        cpu[extension] = MedianCpu(runs, work);
        line((std::string("export: ") + extension).c_str(), cpu[extension], path, peak);
    }
    const std::string flac = dir + "/reference.flac", ogg = dir + "/reference.ogg";
    const double flacRef = MedianCpu(runs, [&] { RunQuietly({"flac", "-s", "-f", "-o", flac, wav}); }, RUSAGE_CHILDREN);
    if (RunQuietly({"flac", "-s", "-f", "-o", flac, wav}))
        line("export: reference flac", flacRef, flac);
    const double oggRef = MedianCpu(runs, [&] { RunQuietly({"oggenc", "-Q", "-q", "4", "-o", ogg, wav}); }, RUSAGE_CHILDREN);
    if (RunQuietly({"oggenc", "-Q", "-q", "4", "-o", ogg, wav}))
        line("export: reference oggenc -q 4", oggRef, ogg);
    Ratio("export: wav / bare Game_Music_Emu render", cpu["wav"], bare);
    Ratio("export: our SN76489 / bare Game_Music_Emu render", MedianOf(decodeTimes), bare);
    Ratio("export: wav / its own synthesis (DecodeVGM)", cpu["wav"], MedianOf(decodeTimes));
    Ratio("export: wav, a new file / bare render", newWav, bare);
    Ratio("export: flac / reference flac", cpu["flac"], flacRef);
    Ratio("export: ogg / reference oggenc", cpu["ogg"], oggRef);
}

// The start-up of the editor, of its window's controls alone (its layout in a main window, with
// none of the editor's code), of a comparable Qt window (a menu bar, four tabs, four lists of 20
// lines, 20 buttons, three radio groups, a spin box, a text box) and of a bare Qt window, each to
// its exit once its window is painted: the processor time of each (min and median of `runs`,
// taken in turn so a change in the machine's load moves all alike) and the median wall time.
// Offscreen, and on the X display when there is one: a real display's platform costs all alike.
struct StartUpRun {
    struct Program {
        const char* name;
        const char* file;
        std::vector<double> cpu, wall;
    };
    std::string platform;
    std::vector<Program> programs{{"sonorak", "bench-startup-sonorak", {}, {}},
                                  {"the window's controls alone", "bench-startup-layout", {}, {}},
                                  {"a comparable Qt window", "bench-startup-fair", {}, {}},
                                  {"bare Qt window", "bench-startup-bare", {}, {}}};
};

std::vector<StartUpRun> StartUpFigures(const std::string& bin, int runs)
{
    std::vector<std::string> platforms{"offscreen"};
    if (const char* display = std::getenv("DISPLAY"); display && *display)
        platforms.push_back("xcb");
    std::vector<StartUpRun> results;
    for (const std::string& platform : platforms) {
        // The platform goes in first and an inherited setting is left out, since main sets that
        // variable for this process too and a second entry could win over the one wanted here. 16
        // is the length of "QT_QPA_PLATFORM=".
        std::vector<std::string> environment{"QT_QPA_PLATFORM=" + platform};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
                environment.emplace_back(*e);
        // Holds pointers into `environment`, which must not be changed from here on.
        std::vector<char*> envp;
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        StartUpRun run{platform};
        for (int i = 0; i < runs; ++i)
            for (StartUpRun::Program& program : run.programs) {
                const std::string file = bin + "/" + program.file;
                pid_t pid = 0;
                char* const argv[] = {const_cast<char*>(file.c_str()), nullptr};
                // Read before the program is started, so the wall time includes creating the
                // process and loading it.
                const auto begin = Clock::now();
                if (posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
                    std::abort();
                int status = 0;
                rusage usage{};
                // wait4 returns the usage of this one child, so no difference of running totals is
                // needed.
                wait4(pid, &status, 0, &usage);
                // A start-up that did not run to its end gives no usable time, so the whole
                // benchmark stops with status 1.
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                    std::fprintf(stderr, "sonorak-bench: %s failed\n", file.c_str());
                    std::exit(1);
                }
                program.wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
                program.cpu.push_back(CpuMs(usage));
            }
        for (const StartUpRun::Program& program : run.programs)
            std::printf("%-56s CPU min %8.3f  median %8.3f ms   wall median %8.3f ms\n",
                        ("start-up, " + platform + ": " + program.name).c_str(),
                        *std::min_element(program.cpu.begin(), program.cpu.end()), MedianOf(program.cpu),
                        MedianOf(program.wall));
        // Moved only after printing, as the move takes the times out of `run`.
        results.push_back(std::move(run));
    }
    return results;
}

// A format 0 MIDI file of `notes` notes: a melody, chords of four (one note too many for the
// voices), a bass and drums, with the sustain pedal, over 480 ticks a quarter note.
std::string BenchMidi(int notes)
{
    // Ticks are absolute here and become differences when the track is written. `status` holds the
    // kind of message in its upper four bits and the channel, from 0, in the lower four.
    struct Event {
        long tick;
        int status, a, b;
    };
    std::vector<Event> events;
    std::mt19937 random(7);
    // Counts pairs of events, and the pedal's press and release make a pair too. Four steps of 240
    // ticks add 8 + 2 + 2 + 2 = 14 pairs. Steps are not cut short, so a request for 1,000 stops at
    // 1,002 pairs.
    for (long tick = 0; static_cast<int>(events.size()) / 2 < notes; tick += 240) {
        // The root is 48 to 59, which puts the melody at 72 to 94, the chords at 48 to 71 and the
        // bass at 36 to 47, all within MIDI's 0 to 127.
        const int root = 48 + static_cast<int>(random() % 12);
        events.push_back({tick, 0x90, root + 24 + static_cast<int>(random() % 12), 90});
        // Reads the pitch back from the note-on just added, so that the release matches it;
        // nothing may be pushed between the two lines.
        events.push_back({tick + 200, 0x80, events.back().a, 0});
        // Every second quarter note. Chord, pedal and bass end after 900, 930 and 950 ticks,
        // before the next group starts at 960.
        if (tick % 960 == 0) {
            for (const int step : {0, 4, 7, 12}) {
                events.push_back({tick, 0x91, root + step, 70});
                events.push_back({tick + 900, 0x81, root + step, 0});
            }
            events.push_back({tick, 0x92, root - 12, 100});
            events.push_back({tick + 950, 0x82, root - 12, 0});
            // Controller 64 is the sustain pedal, pressed with 127 and let go with 0. It is held
            // 30 ticks past the chord's release, so the importer has sustained notes to deal with.
            events.push_back({tick, 0xB1, 64, 127});
            events.push_back({tick + 930, 0xB1, 64, 0});
        }
        // The lower digit 9 is channel 10, which General MIDI reserves for percussion.
        events.push_back({tick, 0x99, 36, 100});
        events.push_back({tick + 60, 0x89, 36, 0});
    }
    // Releases were pushed ahead of their time, and the differences written below must not be
    // negative. The stable sort keeps events of the same tick in the order pushed, so the file
    // comes out the same with any library.
    std::stable_sort(events.begin(), events.end(), [](const Event& x, const Event& y) { return x.tick < y.tick; });
    std::string track;
    long at = 0;
    for (const Event& e : events) {
        unsigned long delta = static_cast<unsigned long>(e.tick - at);
        at = e.tick;
        // A variable-length number: seven bits a byte, highest first, with the top bit set on all
        // but the last. The drum's release at 60 and the melody's at 200 are 140 ticks apart,
        // written 81 0C; a difference of 0 is the single byte 00.
        std::string vlq(1, static_cast<char>(delta & 0x7F));
        for (delta >>= 7; delta; delta >>= 7)
            vlq.insert(vlq.begin(), static_cast<char>(0x80 | (delta & 0x7F)));
        track += vlq;
        // The status byte is written each time, without MIDI's running status, so each event is
        // its delta and three bytes.
        track += {static_cast<char>(e.status), static_cast<char>(e.a), static_cast<char>(e.b)};
    }
    // A delta of 0 and the end-of-track event. The length is given because the text contains zero
    // bytes, at which a plain literal would stop.
    track += std::string("\x00\xFF\x2F\x00", 4);
    // Writes the low `width` bytes of `v`, highest first, as MIDI files need: 480 in two bytes is
    // 01 E0.
    const auto big = [](unsigned long v, int width) {
        std::string out;
        for (int i = width - 1; i >= 0; --i)
            out += static_cast<char>(v >> (8 * i) & 0xFF);
        return out;
    };
    // The header's six bytes are format 0, one track and 480 ticks a quarter note. The track's
    // length includes its end event, so the track must be complete by now.
    return "MThd" + big(6, 4) + big(0, 2) + big(1, 2) + big(480, 2) + "MTrk" + big(track.size(), 4) + track;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0)
        std::abort();
}

// sonorak-import run as a process on `file`: its median time, its peak memory over the runs and
// how it exited.
struct ImportRun {
    double ms = 0;
    double peakMiB = 0;
    int status = 0;
};
ImportRun RunImport(const std::string& file, const std::string& dir, const std::string& bin, int runs)
{
    const std::string song = dir + "/bench.mus";
    const std::string program = bin + "/sonorak-import";
    const std::string peakProgram = bin + "/bench-peak-memory";
    const std::string peakFile = dir + "/peak";
    long peak = 0;
    ImportRun run;
    run.ms = Median(runs, [&] {
        pid_t pid = 0;
        char* const argv[] = {const_cast<char*>(peakProgram.c_str()), const_cast<char*>(program.c_str()),
                              const_cast<char*>(file.c_str()), const_cast<char*>("-o"),
                              const_cast<char*>(song.c_str()), nullptr};
        posix_spawn_file_actions_t redirect;
        posix_spawn_file_actions_init(&redirect);
        posix_spawn_file_actions_addopen(&redirect, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&redirect, 2, peakFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&pid, peakProgram.c_str(), &redirect, nullptr, argv, environ) != 0)
            std::abort();
        posix_spawn_file_actions_destroy(&redirect);
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // The figure is the last line, after what the program itself said there.
        if (std::FILE* in = std::fopen(peakFile.c_str(), "r")) {
            char line[512];
            long kilobytes = 0;
            while (std::fgets(line, sizeof line, in))
                kilobytes = std::atol(line);
            peak = std::max(peak, kilobytes);
            std::fclose(in);
        }
    });
    run.peakMiB = static_cast<double>(peak) / 1024.0;
    return run;
}

// The import in the core, by both ways, and sonorak-import as a process with its peak memory.
void ImportFigures(int notes, const std::string& dir, const std::string& bin)
{
    const std::string midi = BenchMidi(notes);
    const int runs = notes >= 100000 ? 5 : 15;
    ImportOptions byChannel;
    byChannel.reduce = false;
    byChannel.channels = {1, 2, 3};
    const double reduce = Median(runs, [&] { ImportMidi(midi, ImportOptions{}); });
    const double channels = Median(runs, [&] { ImportMidi(midi, byChannel); });
    std::printf("%-34s %7d notes  %10.3f ms\n", "import: MIDI, three-voice reduction", notes, reduce);
    std::printf("%-34s %7d notes  %10.3f ms\n", "import: MIDI, one channel per voice", notes, channels);

    const std::string file = dir + "/bench.mid";
    WriteBytes(file, midi);
    const ImportRun run = RunImport(file, dir, bin, runs);
    std::printf("%-34s %7d notes  %10.3f ms  peak %6.1f MiB (%zu bytes of MIDI)\n", "import: sonorak-import process",
                notes, run.ms, run.peakMiB, midi.size());
    std::fflush(stdout);
}

// A MIDI file of one track holding `events`, each of the bytes given, then its end.
std::string OneTrackMidi(const std::string& events)
{
    const auto big = [](unsigned long v, int width) {
        std::string out;
        for (int i = width - 1; i >= 0; --i)
            out += static_cast<char>(v >> (8 * i) & 0xFF);
        return out;
    };
    const std::string track = events + std::string("\x00\xFF\x2F\x00", 4);
    return "MThd" + big(6, 4) + big(0, 2) + big(1, 2) + big(96, 2) + "MTrk" + big(track.size(), 4) + track;
}

// The import's memory against its input, by the shape of the file: dense (running-status
// note-ons, all at one tick: three bytes a note), in sequence (a note-on and its note-off a line
// apart on fifteen channels) and sparse (a note every bar, the song long for its bytes); then VGM
// files.
void ImportShapeFigures(const std::string& dir, const std::string& bin)
{
    constexpr std::size_t kDenseBytes = 16u << 20;
    std::string dense("\x00\x90\x3C\x40", 4);
    for (int i = 0; dense.size() + 3 < kDenseBytes - 30; ++i)
        dense += {'\0', static_cast<char>(36 + i % 60), '\x40'};
    std::string sequence;
    for (int i = 0; sequence.size() + 8 < kDenseBytes - 30; ++i) {
        const char channel = static_cast<char>(i % 15), pitch = static_cast<char>(48 + i % 36);
        sequence += {'\0', static_cast<char>(0x90 | channel), pitch, '\x64', static_cast<char>(i % 8 == 0),
                     static_cast<char>(0x80 | channel), pitch, '\0'};
    }
    std::string sparse;
    for (int i = 0; i < 2000; ++i) // 480 ticks apart: a bar each at 96 ticks a quarter note
        sparse += {'\x83', '\x60', '\x90', static_cast<char>(48 + i % 24), '\x64', '\x83', '\x60', '\x80',
                   static_cast<char>(48 + i % 24), '\0'};
    // VGM files: tone 1 sounding and silent on every other frame (the starts of the notes on
    // every frame, a song too long to import), a note struck every sixth frame, 40,000 times, a
    // note with a tremolo, and four voices with long envelopes.
    const auto vgm = [](const std::string& stream, std::uint64_t samples) {
        const VgmHeaderBytes header = VgmHeader(kVgmHeaderSize + stream.size(), samples);
        return std::string(header.begin(), header.end()) + stream;
    };
    std::string everyFrame("\x50\x8E\x50\x0F", 4);
    while (everyFrame.size() + 7 < kDenseBytes - kVgmHeaderSize)
        everyFrame += {'\x50', '\x90', '\x62', '\x50', '\x9F', '\x62'};
    const std::uint64_t everyFrameSamples = (everyFrame.size() - 4) / 3 * kVgmNtscFrameSamples;
    everyFrame += '\x66';
    std::string everySixth("\x50\x8E\x50\x0F", 4);
    for (int i = 0; i < 40000; ++i) // sounding 3 frames, 2205 samples, and silent as long
        everySixth += {'\x50', '\x90', '\x61', '\x9D', '\x08', '\x50', '\x9F', '\x61', '\x9D', '\x08'};
    everySixth += '\x66';
    // One note held through a tremolo, its attenuation 0 and 2 on alternate frames: 200,000
    // steps of one envelope, which no sweep fits and that is written line by line.
    std::string tremolo("\x50\x8E\x50\x0F\x50\x90", 6);
    for (int frame = 0; frame < 200000; ++frame)
        tremolo += {'\x50', static_cast<char>(0x90 | (frame % 2) * 2), '\x62'};
    tremolo += '\x66';
    // Every voice held through a million frames, its attenuation moving every third frame: four
    // envelopes as long as the file.
    std::string envelopes("\x50\x8E\x50\x0F\x50\xAE\x50\x0F\x50\xCE\x50\x0F\x50\xE4", 14);
    for (int step = 0; step < 333333; ++step) {
        for (int channel = 0; channel < 4; ++channel)
            envelopes += {'\x50', static_cast<char>(0x90 | channel << 5 | step % 2 * 6)};
        envelopes += "\x62\x62\x62";
    }
    envelopes += '\x66';
    // Four voices of a new note on every line to the most lines a voice may have: in a VGM each
    // tone's period moved in its low four bits alone and the noise's rate changed, nine bytes a
    // frame; in a MIDI file a track a voice in running status, a tick a line, six bytes a note.
    std::string quad("\x50\x80\x50\x02\x50\x90\x50\xA0\x50\x02\x50\xB0\x50\xC0\x50\x02\x50\xD0\x50\xE4\x50\xF0", 22);
    std::string quadMidi = "MThd" + std::string("\0\0\0\x06\0\x01\0\x04\0\x04", 10);
    for (int channel = 0; channel < 4; ++channel) {
        std::string notes{'\0', static_cast<char>(0x90 | (channel == 3 ? 9 : channel))};
        for (int line = 0; line < kMaxImportLines - 10; ++line) {
            if (channel == 0)
                quad += {'\x50', static_cast<char>(0x80 | line % 2 * 8), '\x50', static_cast<char>(0xA8 - line % 2 * 8), '\x50',
                         static_cast<char>(0xC0 | line % 2 * 8), '\x50', static_cast<char>(0xE4 + line % 3), '\x62'};
            const char key = static_cast<char>(channel == 3 ? 35 + line % 12 : 40 + channel * 12 + (line * 5 + channel) % 11);
            if (line > 0)
                notes += '\0';
            notes += {key, '\x64', '\x01', key, '\0'};
        }
        notes += std::string("\x00\xFF\x2F\x00", 4);
        const auto size = static_cast<std::uint32_t>(notes.size());
        quadMidi += "MTrk" + std::string{static_cast<char>(size >> 24), static_cast<char>(size >> 16 & 0xFF),
                                         static_cast<char>(size >> 8 & 0xFF), static_cast<char>(size & 0xFF)} + notes;
    }
    quad += '\x66';
    const struct {
        const char* name;
        std::string input;
        const char* extension;
    } shapes[] = {{"dense, one tick", OneTrackMidi(dense), "mid"},
                  {"in sequence", OneTrackMidi(sequence), "mid"},
                  {"sparse", OneTrackMidi(sparse), "mid"},
                  {"4 voices a line", quadMidi, "mid"},
                  {"VGM, every frame", vgm(everyFrame, everyFrameSamples), "vgm"},
                  {"VGM, every sixth", vgm(everySixth, 40000ull * 6 * kVgmNtscFrameSamples), "vgm"},
                  {"VGM, a tremolo", vgm(tremolo, 200000ull * kVgmNtscFrameSamples), "vgm"},
                  {"VGM, 4 envelopes", vgm(envelopes, 999999ull * kVgmNtscFrameSamples), "vgm"},
                  {"VGM, 4 each line", vgm(quad, (kMaxImportLines - 10ull) * kVgmNtscFrameSamples), "vgm"}};
    for (const auto& shape : shapes) {
        const std::string file = dir + "/shape." + shape.extension;
        WriteBytes(file, shape.input);
        const ImportRun run = RunImport(file, dir, bin, 3);
        std::printf("%-34s %-16s %8.3f ms  peak %6.1f MiB, %5.1f times its %zu bytes (exit %d)\n",
                    "import: sonorak-import by shape", shape.name, run.ms, run.peakMiB,
                    run.peakMiB * 1048576.0 / static_cast<double>(shape.input.size()), shape.input.size(), run.status);
    }
    std::fflush(stdout);
}

// The VGM import of a song rendered here with "Tempo précis", in the core and as sonorak-import
// with its peak memory, and the CVBasic rows of the same song.
void VgmFigures(int lines, const std::string& dir, const std::string& bin)
{
    // The import takes voices of up to kMaxImportLines lines.
    lines = std::min<int>(lines, kMaxImportLines - 1000);
    Document doc;
    FillDocument(doc, lines);
    doc.tempo = Tempo{150, false, true};
    MemorySink rendered;
    RenderPattern(doc, rendered);
    const std::string vgm(rendered.bytes.begin(), rendered.bytes.end());
    const int runs = lines >= 100000 ? 5 : 15;
    const double import = Median(runs, [&] { ImportVgm(vgm); });
    std::printf("%-34s %7d lines  %10.3f ms  (%zu bytes of VGM)\n", "import: VGM rendered here", lines, import, vgm.size());
    const std::string file = dir + "/bench.vgm";
    WriteBytes(file, vgm);
    const ImportRun run = RunImport(file, dir, bin, std::min(runs, 5));
    std::printf("%-34s %7d lines  %10.3f ms  peak %6.1f MiB, %5.1f times its bytes (exit %d)\n",
                "import: sonorak-import, VGM", lines, run.ms, run.peakMiB,
                run.peakMiB * 1048576.0 / static_cast<double>(vgm.size()), run.status);
    CvbasicOptions pattern;
    pattern.pattern = true;
    const double cvbasic = Median(runs, [&] { ExportCvbasic(doc, pattern); });
    std::printf("%-34s %7d lines  %10.3f ms\n", "export: CVBasic rows", lines, cvbasic);
    std::fflush(stdout);
}

const char* const kUsage =
    "Usage: sonorak-bench [--quick] [--lines N]... [--only GROUP]... [--playback]\n"
    "Times the editor's commands, files, exports and start-up on long tunes and prints the\n"
    "median of repeated runs in milliseconds, with the peak memory beside the figures that\n"
    "depend on the input.\n"
    "\n"
    "  --quick        songs of 1,000 and 10,000 lines a voice only (default: also 100,000)\n"
    "  --lines N      songs of N lines a voice, at least 1000 (repeatable; replaces the default\n"
    "                 sizes)\n"
    "  --only GROUP   runs only GROUP (repeatable): core, window, history, keys, playback,\n"
    "                 import, export, startup, module (the module generator at 10,000, 100,000\n"
    "                 and 1,000,000 lines, whatever the sizes)\n"
    "  --playback     the same as --only keys --only playback at 100,000 lines\n"
    "  --help         prints this help\n";

const std::vector<std::string> kGroups{"core", "window", "history", "keys", "playback", "import", "export", "startup", "module"};

struct Options {
    std::vector<int> sizes{1000, 10000, 100000};
    std::vector<std::string> only; // empty: every group
    bool runs(const std::string& group) const
    {
        return only.empty() || std::find(only.begin(), only.end(), group) != only.end();
    }
};

// Reads the command line; exits 0 after --help, 2 on a mistake.
Options ParseOptions(int argc, char** argv)
{
    Options options;
    // Gathered apart from the defaults and applied after the loop, so the first --lines replaces
    // the default sizes and also wins over --quick, whichever comes first.
    std::vector<int> lines;
    // Does not return, so the code after a call can count on valid input.
    const auto fail = [](const std::string& message) {
        std::fprintf(stderr, "sonorak-bench: %s\n%s", message.c_str(), kUsage);
        std::exit(2);
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Steps the loop's own index past the value, so that it is not read again as an option.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                fail(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg == "--quick") {
            options.sizes = {1000, 10000};
        } else if (arg == "--playback") {
            options.only.insert(options.only.end(), {"keys", "playback"});
            lines.push_back(100000);
        } else if (arg == "--lines") {
            const std::string text = value();
            char* end = nullptr;
            const long n = std::strtol(text.c_str(), &end, 10);
            // strtol stops at the first character it cannot use, so "12x" fails the test on `end`;
            // the empty text needs its own test. A number too large for a long is held at the
            // limit and falls to the range check, which also makes the cast to int fit.
            if (text.empty() || *end != '\0' || n < 1000 || n > 10000000)
                fail("--lines wants a number of lines from 1000 (the edits copy and mark 1000 lines) to 10000000, not '" + text + "'");
            lines.push_back(static_cast<int>(n));
        } else if (arg == "--only") {
            const std::string group = value();
            if (std::find(kGroups.begin(), kGroups.end(), group) == kGroups.end())
                fail("unknown group '" + group + "'");
            options.only.push_back(group);
        } else {
            fail("unknown option '" + arg + "'");
        }
    }
    if (!lines.empty())
        options.sizes = lines;
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0); // no sound card needed; another driver can be asked for
    KeepFreedMemory(); // as the editor does
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const std::vector<int>& sizes = options.sizes;
    char dirTemplate[] = "/tmp/sonorak-bench-XXXXXX";
    const std::string dir = mkdtemp(dirTemplate);
    Figures f;
    for (int lines : sizes) {
        if (options.runs("core"))
            CoreFigures(f, lines, dir);
        if (options.runs("window"))
            WindowFigures(f, lines, dir);
        if (options.runs("window"))
            RollFigures(f, lines, dir);
        if (options.runs("history")) {
            HistoryMemory(lines);
            HistoryOpenings(f, lines, dir);
        }
    }
    const std::string bin = QCoreApplication::applicationDirPath().toStdString();
    if (options.runs("keys")) {
        std::printf("\n");
        for (int lines : sizes)
            NoteKeyFigures(lines, dir);
    }
    if (options.runs("playback"))
        PlaybackFigures(dir);
    if (options.runs("module")) {
        std::printf("\n");
        ModuleFigures(f);
    }
    if (options.runs("import")) {
        std::printf("\n");
        for (int notes : sizes)
            ImportFigures(notes, dir, bin);
        ImportShapeFigures(dir, bin);
        for (int lines : sizes)
            VgmFigures(lines, dir, bin);
    }
    if (options.runs("export")) {
        // Audio of a few minutes: the smallest size asked, at most 1,000 lines a voice.
        std::printf("\n");
        ExportFigures(std::min(1000, *std::min_element(sizes.begin(), sizes.end())), dir);
    }
    std::vector<StartUpRun> startUps;
    if (options.runs("startup")) {
        std::printf("\n");
        startUps = StartUpFigures(bin, 21);
    }

    std::printf("\n");
    const int big = *std::max_element(sizes.begin(), sizes.end());
    if (options.runs("core")) {
        Ratio("file: song save / stdio write", f.values["file: song save"][big], f.values["stdio: write song bytes"][big]);
        Ratio("file: song load / stdio read", f.values["file: song load"][big], f.values["stdio: read song bytes"][big]);
    }
    for (const StartUpRun& run : startUps) {
        const auto least = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
        const auto& [editor, controls, fair, bare] = std::tie(run.programs[0], run.programs[1], run.programs[2], run.programs[3]);
        for (const auto& [over, under] : {std::pair{&editor, &fair}, std::pair{&editor, &bare}, std::pair{&controls, &bare},
                                          std::pair{&editor, &controls}}) {
            const std::string name = "start-up, " + run.platform + ": " + over->name + " / " + under->name + ", CPU ";
            Ratio((name + "min").c_str(), least(over->cpu), least(under->cpu));
            Ratio((name + "median").c_str(), MedianOf(over->cpu), MedianOf(under->cpu));
        }
    }
    // The module generator at its largest song against the one ten times smaller.
    for (const char* name : {"module: generator and drift warning", "module: generator, exact tempo"})
        if (f.values[name].count(1000000) && f.values[name].count(100000))
            Ratio((std::string(name) + " 1000k / 100k").c_str(), f.values[name][1000000], f.values[name][100000]);
    // Each figure at the largest size against 10,000 lines, when both were measured.
    if (big > 10000)
        for (const auto& [name, bySize] : f.values)
            if (bySize.count(big) && bySize.count(10000))
                Ratio((name + " " + std::to_string(big / 1000) + "k / 10k").c_str(), bySize.at(big), bySize.at(10000));
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
