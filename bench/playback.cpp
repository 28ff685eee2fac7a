/*
 * Drives the editor's real window and audio engine and prints timings to stdout. One function
 * sends synthetic note keys and times them until the audio thread hands out its first block; the
 * other pulls a long tune through an engine by hand, then plays it through SDL in a live window.
 * The helpers supply wall time, CPU time, medians and generated voices. Both functions fill the
 * form's document before showing the window, and run the event loop so that it can paint.
 */
#include "playback.h"

#include "audio/audio_render.h"
#include "model/note_line.h"
#include "playback/renderings.h"
#include "playback/sdl_output.h"
#include "ui/line_list_view.h"
#include "ui/playback_controller.h"
#include "ui/stand_in_services.h"
#include "ui/tform1.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <sys/resource.h>

using namespace sonorak;

namespace {

using Clock = std::chrono::steady_clock;

// Callers subtract this from the engine's firstBlockTime(), so both must count nanoseconds of the
// same clock.
std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// User plus system time of the whole process, audio thread included, so a difference between two
// calls can exceed the wall time.
double cpuSeconds()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// Takes a copy, so the caller's samples keep their order. With an even count it gives the upper
// middle value: 1, 2, 3, 4 gives index 2, which is 3. No samples give 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The window's services with SDL's real output.
class SdlServices : public StandInServices {
public:
    using StandInServices::StandInServices;
    std::unique_ptr<AudioOutput> audioOutput() override { return std::make_unique<SdlOutput>(); }
};

// A voice of `lines` "Double Croche" notes on every line, closed by "-".
std::vector<std::string> NoteEveryLine(int lines)
{
    std::vector<std::string> voice;
    // The closing "-" counts as a line: 4 lines are three notes and the "-", and 1 or fewer leaves
    // the "-" alone. The arguments cycle with i: 13 gives BuildNoteLine(2, 4, 3, 5).
    for (int i = 0; i + 1 < lines; ++i)
        voice.push_back(BuildNoteLine(1 + i % 12, 3 + i % 3, 3, i % 8));
    voice.emplace_back("-");
    return voice;
}

} // namespace

// Of the 31 runs, the 15 odd ones time the key with the preview off. The even ones have it on, and
// run 0 is left out, so at most 15 samples feed the other three figures.
void NoteKeyFigures(int lines, const std::string& dir)
{
    StandInRecord record;
    record.work = os::WorkFolder(dir);
    TForm1 form(std::make_unique<SdlServices>(record));
    Document& doc = form.document();
    for (int v = 0; v < kVoices; ++v)
        doc.voices[static_cast<std::size_t>(v)].assign(NoteEveryLine(lines));
    form.show();
    QApplication::processEvents();
    auto* view = form.findChild<LineListView*>("ListVoix1");
    // visualRect() answers in viewport coordinates, so the click must go to the viewport, and only
    // after the events above have laid the window out.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
    QApplication::processEvents();
    auto* playback = form.findChild<PlaybackController*>("Lecture");
    QAction* preview = form.findChild<QAction*>("EcouterNotes1");
    std::vector<double> handler, sound, wait, silent;
    for (int run = 0; run < 31; ++run) {
        // Odd runs with the preview off, for the note entry's own cost.
        const bool on = run % 2 == 0;
        preview->setChecked(on);
        const std::int64_t t0 = nowNs();
        // With Key_unknown, the native scan code 52 is what identifies the key.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, 52, 0, 0); // DO
        // sendEvent() returns once the handler has run, so t1 marks its end; a posted event would
        // add the queue's delay.
        QApplication::sendEvent(&form, &press);
        const std::int64_t t1 = nowNs();
        // The bench may wait by polling: the audio thread hands out its next block within a buffer.
        while (playback->engine().playing() && playback->engine().firstBlockTime() == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        // Still 0 if playback stopped before a block was handed out; such a run is dropped below.
        const std::int64_t t2 = playback->engine().firstBlockTime();
        if (!on) {
            silent.push_back(static_cast<double>(t1 - t0) / 1e6);
        } else if (run > 0 && t2 != 0) { // the first run opens the audio device
            handler.push_back(static_cast<double>(t1 - t0) / 1e6);
            sound.push_back(static_cast<double>(t2 - t0) / 1e6);
            // Can be negative: the audio thread may hand out the block before the handler returns.
            wait.push_back(static_cast<double>(t2 - t1) / 1e6);
        }
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, 52, 0, 0);
        QApplication::sendEvent(&form, &release);
        // Cut back outside the timed stretch, so that entered lines do not pile up from run to
        // run; the window catches up before the next t0.
        doc.voices[0].removeRange(0, 4);
        QApplication::processEvents();
    }
    for (const QString& text : record.errors)
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    // The maximum is guarded because max_element() of an empty vector gives end(), which must not
    // be dereferenced.
    std::printf("%-34s %7d lines  %10.3f ms  (max %.3f)\n", "playback: note key to handler end", lines,
                median(handler), handler.empty() ? 0 : *std::max_element(handler.begin(), handler.end()));
    std::printf("%-34s %7d lines  %10.3f ms  (max %.3f)\n", "playback: note key to first block", lines,
                median(sound), sound.empty() ? 0 : *std::max_element(sound.begin(), sound.end()));
    std::printf("%-34s %7d lines  %10.3f ms  (max %.3f)\n", "playback: handler end to first block", lines,
                median(wait), wait.empty() ? 0 : *std::max_element(wait.begin(), wait.end()));
    std::printf("%-34s %7d lines  %10.3f ms  (max %.3f)\n", "playback: note key, preview off", lines,
                median(silent), silent.empty() ? 0 : *std::max_element(silent.begin(), silent.end()));
}

void PlaybackFigures(const std::string& dir)
{
    // Ten minutes at tempo 120: 7 frames a line, a note on every line of voice 1, rests and
    // notes in the others.
    Document doc;
    // 36000 frames at 60 a second, over 7, is 5142 notes, plus one line for the closing "-".
    const int lines = 10 * 60 * 60 / 7 + 1;
    doc.voices[0].assign(NoteEveryLine(lines));
    doc.voices[1].assign(NoteEveryLine(lines / 2));
    const auto tune = PatternPlayable(doc);
    const Timeline& timeline = tune->timeline;
    const std::uint64_t length = tune->stream.samples();

    // Offline, in the output's blocks: the playhead's line against the samples handed out.
    const auto offline = [&](bool loop) {
        // A new engine for each pass, so the looped one starts with no state from the first.
        Engine engine;
        std::optional<SampleRange> range;
        if (loop)
            range = SampleRange{timeline.steps[100].sample, timeline.steps[400].sample};
        engine.play(tune, 0, range);
        std::vector<std::int16_t> block(2 * kOutputBlockFrames);
        std::uint64_t handed = 0;
        long worstLines = 0;
        std::uint64_t worstSamples = 0;
        const double cpu0 = cpuSeconds();
        // Counts samples handed out, not the position in the tune, so the looped pass renders as
        // much sound as the plain one.
        while (handed < length) {
            engine.pull(block.data(), kOutputBlockFrames);
            // The engine moves a loop's bounds kOnsetSamples earlier.
            std::uint64_t expected = handed;
            // Past the loop's end the position wraps. With bounds 1000 and 5000 and an onset of
            // 100, the loop runs from 900 to 4900; 9000 samples handed out are 4100 past the end,
            // 4100 % 4000 is 100, so 1000 is expected.
            if (range && handed >= range->end - kOnsetSamples)
                expected = range->begin - kOnsetSamples + (handed - (range->end - kOnsetSamples)) % (range->end - range->begin);
            const std::uint64_t at = engine.blockPosition();
            // The positions are unsigned, so the smaller is taken from the larger; handed still
            // counts the start of the block just pulled.
            worstSamples = std::max(worstSamples, at > expected ? at - expected : expected - at);
            worstLines = std::max(worstLines, std::labs(timeline.indexAt(at) - timeline.indexAt(expected)));
            handed += kOutputBlockFrames;
        }
        // Set against the tune's duration rather than the time the loop took: 3 s of CPU for 600 s
        // of sound is 0.5 %. The comparisons above are included.
        const double cpu = cpuSeconds() - cpu0;
        std::printf("%-34s %13s  %10.3f s   %5.2f %% of a core; playhead off by %llu samples, %ld lines at most\n",
                    loop ? "playback: 10 min looped, offline" : "playback: 10 min tune, offline", "", cpu,
                    100.0 * cpu / (static_cast<double>(length) / kVgmSampleRate),
                    static_cast<unsigned long long>(worstSamples), worstLines);
    };
    offline(false);
    offline(true);

    // Through SDL's output in real time, with the window drawing the playhead and the levels.
    StandInRecord record;
    record.work = os::WorkFolder(dir);
    TForm1 form(std::make_unique<SdlServices>(record));
    form.document().voices[0].assign(doc.voices[0].lines());
    form.document().voices[1].assign(doc.voices[1].lines());
    form.show();
    QApplication::processEvents();
    form.ButtonPlayPAtternClick();
    // Read after the click, so the cost of starting playback is left out.
    const double cpu0 = cpuSeconds();
    const auto wall0 = Clock::now();
    // qWait() keeps the event loop running; a plain sleep would stop the window from drawing.
    QTest::qWait(10000);
    const double cpu = cpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
    auto* playback = form.findChild<PlaybackController*>("Lecture");
    // Read before the stop below; close to the wall time when playback has kept up.
    const double heard = static_cast<double>(playback->engine().blockPosition()) / kVgmSampleRate;
    std::printf("%-34s %13s  %10.3f s   %5.2f %% of a core over %.1f s (%.2f s played)\n",
                "playback: window playing, SDL", "", cpu, 100.0 * cpu / wall, wall, heard);
    form.Arreter1Click();

    // Stopped, with the output still open: what the audio thread's silence and the window cost.
    const double idle0 = cpuSeconds();
    const auto idleWall0 = Clock::now();
    QTest::qWait(5000);
    const double idle = cpuSeconds() - idle0;
    const double idleWall = std::chrono::duration<double>(Clock::now() - idleWall0).count();
    std::printf("%-34s %13s  %10.3f s   %5.2f %% of a core over %.1f s\n", "playback: window stopped, SDL open", "",
                idle, 100.0 * idle / idleWall, idleWall);
}
