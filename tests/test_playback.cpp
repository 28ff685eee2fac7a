// The audio engine, run offline through its own pull loop: what it plays against what the export
// decodes, the playhead against the samples, muted channels, loops and levels.
#include "audio/audio_render.h"
#include "playback/engine.h"
#include "playback/renderings.h"
#include "playback/sdl_output.h"
#include "vgm/vgm_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace sonorak;
using Samples = std::vector<std::int16_t>;

namespace {

// "Jouer la Melodie" as the window plays it: the rendering the work file gets, with the melody's
// timeline; with `console`, the module as the console plays it.
std::shared_ptr<const Playable> MelodyPlayable(const Document& doc, bool console = false)
{
    MemorySink sink;
    RenderTune(doc, Tune::Melody, console, sink);
    return RenderedPlayable(sink.bytes, TuneTimeline(doc, Tune::Melody, console));
}


// What the audio export hears: the rendering decoded by Game_Music_Emu, whole.
Samples Exported(const Bytes& vgm)
{
    Samples out;
    DecodeVGM(vgm, [&](const std::int16_t* s, std::size_t n) { out.insert(out.end(), s, s + 2 * n); });
    return out;
}

Bytes PatternBytes(const Document& doc)
{
    MemorySink sink;
    RenderPattern(doc, sink);
    return sink.bytes;
}

// Pulls `frames` frames from the engine in blocks as an audio output does.
Samples Pull(Engine& engine, std::size_t frames, std::size_t block = 1024)
{
    Samples out(2 * frames);
    for (std::size_t done = 0; done < frames; done += block)
        engine.pull(out.data() + 2 * done, std::min(block, frames - done));
    return out;
}

void SetLines(LineList& list, const std::vector<std::string>& lines)
{
    list.clear();
    for (const std::string& line : lines)
        list.append(line);
}

// A short tune: a note of voice 1 at line 2, one of voice 2 at line 4, voice 3 silent.
Document ShortTune()
{
    Document doc;
    SetLines(doc.voices[0], {"-", "-", "O4:NO:LA  -0", "*", "*", "*", "-", "-"});
    SetLines(doc.voices[1], {"-", "-", "-", "-", "O5:CR:DO  -3", "*", "-"});
    SetLines(doc.voices[2], {"-"});
    return doc;
}

// The first frame at which the sound is not silence, or the frame count.
std::size_t FirstSound(const Samples& s)
{
    const auto at = std::find_if(s.begin(), s.end(), [](std::int16_t v) { return v != 0; });
    return static_cast<std::size_t>(at - s.begin()) / 2;
}

} // namespace

TEST(Playback, PlaysTheSamplesOfTheExport)
{
    const struct {
        const char* name;
        long bpm;
        bool pal;
        std::size_t block;
    } cases[] = {
        {"tempo 120", 120, false, 1024},
        {"PAL, blocks of 441", 120, true, 441},
        {"tempo 300, one frame at a time", 300, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc = ShortTune();
        doc.tempo.bpm = c.bpm;
        doc.tempo.pal = c.pal;
        const Samples exported = Exported(PatternBytes(doc));
        ASSERT_GT(exported.size(), 0u);
        Engine engine;
        engine.play(PatternPlayable(doc), 0);
        const Samples played = Pull(engine, exported.size() / 2, c.block);
        EXPECT_EQ(played, exported);
        EXPECT_FALSE(engine.playing()) << "still playing at the end";
        // Past the end: silence.
        const Samples after = Pull(engine, 100);
        EXPECT_EQ(FirstSound(after), 100u);
    }
}

TEST(Playback, TheMelodyToo)
{
    Document doc;
    SetLines(doc.patterns[0], {"O4:NO:DO  -0", "*", "-", "*", "*", "-"});
    SetLines(doc.patterns[SlotOf(1, 2)], {"O3:CR:SOL -2", "*"});
    SetLines(doc.melody[0], {"V1P1", "-", "V1P1"});
    SetLines(doc.melody[1], {"V2P2", "V2P2"});
    MemorySink sink;
    RenderMelody(doc, sink);
    const Samples exported = Exported(sink.bytes);
    Engine engine;
    const auto melody = MelodyPlayable(doc);
    engine.play(melody, 0);
    EXPECT_EQ(Pull(engine, exported.size() / 2), exported);

    // The timeline names the melody row and the slot lines ("-" lines of a slot are not played).
    const Timeline& t = melody->timeline;
    ASSERT_EQ(t.steps.size(), 4u + 2u + 4u);
    EXPECT_EQ(t.steps[0].row, 0);
    EXPECT_EQ(t.steps[0].voices[0].list, kVoiceLists + 0);
    EXPECT_EQ(t.steps[2].voices[0].line, 3); // the third step plays line 3: line 2 is "-"
    EXPECT_EQ(t.steps[2].voices[1].line, -1); // V2P2 lasts two steps
    EXPECT_EQ(t.steps[4].row, 1);
    EXPECT_EQ(t.steps[4].voices[0].list, -1);
    EXPECT_EQ(t.steps[4].voices[1].list, kVoiceLists + SlotOf(1, 2));
    EXPECT_EQ(t.steps[6].row, 2);
}

TEST(Playback, ThePreviewSoundsAtOnceOnItsVoiceForAllItsLines)
{
    const std::vector<std::string> note{"O4:NO:LA  -0", "*", "*", "*"};
    for (int voice = 0; voice < kVoices; ++voice) {
        SCOPED_TRACE(voice);
        Tempo tempo;
        const NotePreview preview = PreviewNote(note, voice, tempo);
        const std::uint64_t step = 7 * 735;
        EXPECT_EQ(preview.start, step);
        EXPECT_EQ(preview.playable->stream.samples() - preview.start, 4 * step);
        const std::uint64_t from = step - kOnsetSamples;
        // The export of the same lines, from where the note sounds.
        Document doc;
        SetLines(doc.voices[0], {"-", "-", "-", "-", "-"});
        SetLines(doc.voices[static_cast<std::size_t>(voice)], {note[0], note[1], note[2], note[3], "-"});
        const Samples exported = Exported(PatternBytes(doc));
        Engine engine;
        engine.play(preview.playable, preview.start);
        const Samples played = Pull(engine, 4 * step + kOnsetSamples);
        EXPECT_LE(FirstSound(played), kOnsetSamples);
        EXPECT_EQ(played, Samples(exported.begin() + 2 * static_cast<std::ptrdiff_t>(from), exported.end()));
        EXPECT_FALSE(engine.playing());
        // Its own channel, so muting the voice silences it.
        engine.setMuted(1u << voice);
        engine.play(preview.playable, preview.start);
        EXPECT_EQ(FirstSound(Pull(engine, 4 * step + kOnsetSamples)), 4 * step + kOnsetSamples);
    }
}

TEST(Playback, TheNoiseVoiceAndTheExactTempo)
{
    // A drum pad entered in the noise's list sounds on the noise channel, which mutes alone.
    const std::uint64_t beat = 4 * 7 * 735;
    const NotePreview preview = PreviewNote({"B1:NO:BLAN-0", "*", "*", "*"}, kNoiseVoice, Tempo{});
    Engine engine;
    engine.play(preview.playable, preview.start);
    EXPECT_LT(FirstSound(Pull(engine, beat)), 735u); // within its first frame: noise may start at 0
    engine.setMuted(1u << kNoiseVoice);
    engine.play(preview.playable, preview.start);
    EXPECT_EQ(FirstSound(Pull(engine, beat)), beat);

    // With the exact tempo a line sounds from its first frame, round(9 i) at 100 BPM, and the
    // playhead says so; the engine plays the export's samples.
    Document doc = ShortTune();
    doc.tempo = Tempo{100, false, true};
    const auto tune = PatternPlayable(doc);
    const Timeline& t = tune->timeline;
    ASSERT_FALSE(t.steps.empty());
    for (std::size_t i = 0; i < t.steps.size(); ++i)
        EXPECT_EQ(t.steps[i].sample, LineStartFrame(i, doc.tempo) * 735) << i;
    const Samples exported = Exported(PatternBytes(doc));
    Engine exact;
    exact.play(tune, 0);
    EXPECT_EQ(Pull(exact, exported.size() / 2), exported);
}

TEST(Playback, ThePlayheadFollowsTheSamples)
{
    Document doc = ShortTune();
    const auto tune = PatternPlayable(doc);
    const Timeline& t = tune->timeline;
    const std::uint64_t step = 7 * 735;
    ASSERT_EQ(t.steps.size(), 8u);
    // Line i takes effect after i + 1 wait blocks, and the decoded sound starts there.
    for (std::size_t i = 0; i < t.steps.size(); ++i)
        EXPECT_EQ(t.steps[i].sample, (i + 1) * step);
    const Samples exported = Exported(PatternBytes(doc));
    // Band-limited: the sound of a write begins a few samples before it.
    EXPECT_LE(FirstSound(exported), t.steps[2].sample);
    EXPECT_GT(FirstSound(exported), t.steps[2].sample - kOnsetSamples);

    // Block by block, the line the playhead names is the one whose writes the block follows.
    Engine engine;
    engine.play(tune, 0);
    std::vector<long> heard;
    Samples block(2 * 1000);
    while (engine.playing()) {
        engine.pull(block.data(), 1000);
        heard.push_back(t.indexAt(engine.blockPosition()));
    }
    ASSERT_EQ(heard.size(), (exported.size() / 2 + 999) / 1000);
    for (std::size_t b = 0; b < heard.size(); ++b) {
        const std::uint64_t first = b * 1000;
        EXPECT_EQ(heard[b], first < step ? -1 : static_cast<long>(std::min<std::uint64_t>(first / step - 1, 7)))
            << "block " << b;
    }
    EXPECT_EQ(t.indexAt(0), -1);
    EXPECT_EQ(t.at(t.steps[4].sample)->voices[1].line, 4);
    EXPECT_EQ(t.at(t.steps[7].sample - 1)->voices[1].line, 6);
    EXPECT_EQ(t.at(t.steps[7].sample)->voices[1].line, -1); // voice 2 has no eighth line
}

// « Écouter comme la console » without « Tempo précis »: each note lasts its own rounded frame
// count from the first frame on, so the voices drift from the editor's steps. The playhead
// follows the console's sound: each note line is heard from the frame its channel takes the
// note's volume, and its continuation lines share its frames.
TEST(Playback, TheConsoleTimelineFollowsTheConsolesSound)
{
    Document doc;
    doc.tempo.bpm = 97;
    doc.voices[0].assign({"O4:NO:DO  -0", "*", "*", "*", "O4:CR:MI  -5", "*", "O4:NO:SOL -9", "*", "*", "*", "-"});
    doc.voices[1].assign({"O3:BL:DO  -2", "*", "*", "*", "*", "*", "*", "*", "-"});
    doc.voices[2].assign({"O2:CR:LA  -4", "O2:CR:SI  -7", "-"});
    const auto console = PatternPlayable(doc, true);
    const Timeline& t = console->timeline;
    const ChipStream& sound = console->stream;
    EXPECT_EQ(t.samples, sound.samples());
    struct Note {
        int voice, line, volume;
    } const notes[] = {{0, 0, 0}, {0, 4, 5}, {0, 6, 9}, {1, 0, 2}, {2, 0, 4}, {2, 1, 7}};
    for (const Note& note : notes) {
        SCOPED_TRACE(testing::Message() << "voice " << note.voice << " line " << note.line);
        const auto span = t.lineSpan(note.voice, note.voice, note.line);
        ASSERT_TRUE(span);
        EXPECT_EQ(sound.attenuationAt(note.voice, span->first), note.volume);
        if (span->first > 0) {
            EXPECT_NE(sound.attenuationAt(note.voice, span->first - 1), note.volume);
        }
    }
    // Voice 1's first note and its three continuation lines share the note's frames, in order.
    std::uint64_t at = 0;
    for (int line = 0; line < 4; ++line) {
        const auto span = t.lineSpan(0, 0, line);
        ASSERT_TRUE(span);
        EXPECT_EQ(span->first, at);
        at = span->second;
    }
    EXPECT_EQ(at, t.lineSpan(0, 0, 4)->first);
    // The editor's own timing puts the same line elsewhere: the console's is not a copy of it.
    EXPECT_NE(PatternPlayable(doc)->timeline.lineSpan(0, 0, 4)->first, at);
    // With "Tempo précis" the console keeps the editor's timing.
    doc.tempo.exact = true;
    EXPECT_EQ(TuneTimeline(doc, Tune::Pattern, true).lineSpan(0, 0, 4),
              TuneTimeline(doc, Tune::Pattern, false).lineSpan(0, 0, 4));
}

// The melody the same way: the rows follow one another as the module's table times them (a row
// lasts its longest slot's lines, "-" included, at the editor's step), and in each row each voice
// plays its slot on the console's own times.
TEST(Playback, TheConsoleMelodyTimelineFollowsTheConsolesSound)
{
    Document doc;
    doc.tempo.bpm = 97;
    doc.patterns[0].assign({"O4:NO:DO  -0", "*", "*", "*", "O4:CR:MI  -5", "*", "-"});          // V1P1
    doc.patterns[5].assign({"O3:BL:DO  -2", "*", "*", "*", "*", "*", "*", "*", "-"});           // V2P1
    doc.melody[0].assign({"V1P1", "V1P1"});
    doc.melody[1].assign({"V2P1", "V2P1"});
    const auto console = MelodyPlayable(doc, true);
    const Timeline& t = console->timeline;
    const ChipStream& sound = console->stream;
    EXPECT_EQ(t.samples, sound.samples());
    const std::uint64_t frame = 735, row = 9 * 7 * frame; // V2P1's nine lines at 7 frames a step
    const auto heardFrom = [&](int r, int voice, int line) -> std::uint64_t {
        for (const TimelineStep& step : t.steps)
            if (step.row == r && step.voices[static_cast<std::size_t>(voice)].line == line)
                return step.sample;
        ADD_FAILURE() << "row " << r << " voice " << voice << " line " << line << " never heard";
        return 0;
    };
    struct Note {
        int row, voice, line, volume;
        std::uint64_t sample;
    } const notes[] = {
        {0, 0, 0, 0, 0}, {0, 0, 4, 5, 30 * frame}, {0, 1, 0, 2, 0},
        {1, 0, 0, 0, row}, {1, 0, 4, 5, row + 30 * frame}, {1, 1, 0, 2, row},
    };
    for (const Note& note : notes) {
        SCOPED_TRACE(testing::Message() << "row " << note.row << " voice " << note.voice << " line " << note.line);
        const std::uint64_t at = heardFrom(note.row, note.voice, note.line);
        EXPECT_EQ(at, note.sample);
        EXPECT_EQ(sound.attenuationAt(note.voice, at), note.volume);
        if (at > 0) {
            EXPECT_NE(sound.attenuationAt(note.voice, at - 1), note.volume);
        }
    }
    // V1P1's end byte silences voice 1 at frame 45, before the row ends.
    EXPECT_EQ(heardFrom(0, 0, 6), 45 * frame);
    EXPECT_EQ(sound.attenuationAt(0, 45 * frame), 15);
    EXPECT_EQ(t.at(row - 1)->row, 0);
    EXPECT_EQ(t.at(row)->row, 1);
}

// The console's timeline is recorded as its notes are loaded, so it shows what the console plays
// where that is not what the rows say: a row that names nothing for a voice leaves it playing the
// slot it had, here the last frame of V2P1's last note (four quarter notes of 30 frames in a row
// of 17 steps of 7), then its end byte.
TEST(Playback, TheConsoleTimelineIsWhatTheConsolePlays)
{
    Document doc;
    doc.patterns[0].assign({"O4:DC:DO  -0", "-"}); // V1P1
    std::vector<std::string> quarters;
    for (int i = 0; i < 4; ++i)
        quarters.insert(quarters.end(), {"O3:NO:DO  -3", "*", "*", "*"});
    quarters.push_back("-");
    doc.patterns[5].assign(quarters); // V2P1
    doc.melody[0].assign({"V1P1", "V1P1"});
    doc.melody[1].assign({"V2P1", "-"});
    const auto console = MelodyPlayable(doc, true);
    const Timeline& t = console->timeline;
    const ChipStream& sound = console->stream;
    const std::uint64_t frame = 735, row = 17 * 7 * frame;
    const TimelineStep* start = t.at(row);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->row, 1);
    EXPECT_EQ(start->voices[1].list, kVoiceLists + 5);
    EXPECT_EQ(start->voices[1].line, 15);
    EXPECT_EQ(sound.attenuationAt(1, row), 3);
    const TimelineStep* end = t.at(120 * frame);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->voices[1].line, 16);
    EXPECT_EQ(sound.attenuationAt(1, 120 * frame), 15);
}

// A note the sound data writes in parts (a decay, then its silence) is one note on the timeline:
// the next line is heard where the console starts it, after the note's 30 frames.
TEST(Playback, TheConsoleTimelineTakesANoteOfSeveralPartsAsOne)
{
    Document doc;
    doc.voices[0].assign({"O4:NO:DO  -0/PIZZ", "*", "*", "*", "O4:NO:MI  -5", "*", "*", "*", "-"});
    const auto console = PatternPlayable(doc, true);
    const auto span = console->timeline.lineSpan(0, 0, 4);
    ASSERT_TRUE(span);
    EXPECT_EQ(span->first, 30u * 735);
    EXPECT_EQ(console->stream.attenuationAt(0, span->first), 5);
    EXPECT_EQ(console->timeline.lineSpan(0, 0, 1)->first, 7u * 735); // its first continuation line: 30 / 4 frames in
}

TEST(Playback, PlaysFromAnyLine)
{
    Document doc = ShortTune();
    const auto tune = PatternPlayable(doc);
    const Timeline& t = tune->timeline;
    const Samples exported = Exported(PatternBytes(doc));
    Engine engine;
    // From line 3, inside the note: it sounds at once, and lasts to the tune's end.
    engine.play(tune, t.steps[3].sample);
    const std::uint64_t from = t.steps[3].sample - kOnsetSamples;
    EXPECT_EQ(engine.blockPosition(), from);
    const Samples played = Pull(engine, exported.size() / 2 - from);
    EXPECT_LT(FirstSound(played), kOnsetSamples);
    EXPECT_FALSE(engine.playing());
    Samples block(2);
    engine.pull(block.data(), 1);
    EXPECT_EQ(t.indexAt(engine.blockPosition()), 7);

    // From the last line: nothing more to hear, and the engine ends at once.
    engine.play(tune, t.steps[7].sample);
    Pull(engine, 10);
    EXPECT_FALSE(engine.playing());
}

TEST(Playback, MuteAndSoloSilenceTheirChannels)
{
    const Document doc = ShortTune();
    const struct {
        const char* name;
        unsigned mask;
    } cases[] = {{"voice 1 muted", 1}, {"voice 2 muted", 2}, {"voice 2 alone", 1 | 4}, {"all muted", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same tune with the muted voices' notes taken out sounds the same.
        Document without = doc;
        for (int v = 0; v < kVoices; ++v)
            if (c.mask & (1u << v))
                for (int i = 0; i < without.voices[static_cast<std::size_t>(v)].count(); ++i)
                    without.voices[static_cast<std::size_t>(v)].replace(i, "-");
        const Samples expected = Exported(PatternBytes(without));
        Engine engine;
        engine.setMuted(c.mask);
        engine.play(PatternPlayable(doc), 0);
        EXPECT_EQ(Pull(engine, expected.size() / 2), expected);
    }
}

TEST(Playback, LoopsRoundAStretch)
{
    Document doc = ShortTune();
    const auto tune = PatternPlayable(doc);
    const Timeline& t = tune->timeline;
    const SampleRange loop{t.steps[2].sample, t.steps[4].sample};
    const std::size_t length = loop.end - loop.begin;
    const std::uint64_t begin = loop.begin - kOnsetSamples;
    Engine engine;
    // From the start, into the loop and round it: each round sounds as the first.
    engine.play(tune, 0, loop);
    const Samples lead = Pull(engine, begin);
    EXPECT_EQ(FirstSound(lead), begin);
    const Samples first = Pull(engine, length, 700);
    const Samples second = Pull(engine, length, 700);
    EXPECT_LT(FirstSound(first), 2 * kOnsetSamples);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(engine.playing());
    Pull(engine, length / 2);
    EXPECT_GE(engine.blockPosition(), begin);
    EXPECT_LT(engine.blockPosition(), begin + length);
    engine.stop();
    EXPECT_FALSE(engine.playing());
    EXPECT_EQ(FirstSound(Pull(engine, 100)), 100u);

    // Started inside the loop: to its end, then round from its beginning.
    engine.play(tune, t.steps[3].sample, loop);
    const Samples tail = Pull(engine, t.steps[4].sample - t.steps[3].sample);
    EXPECT_LT(FirstSound(tail), 2 * kOnsetSamples);
    EXPECT_EQ(Pull(engine, length), first);
}

TEST(Playback, LevelsFollowTheChipAndTheMutes)
{
    Document doc = ShortTune();
    const auto tune = PatternPlayable(doc);
    const Timeline& t = tune->timeline;
    Engine engine;
    EXPECT_EQ(engine.levels(), (std::array<float, chip::kChannels>{}));
    const struct {
        std::size_t line;
        unsigned mask;
        std::array<bool, chip::kChannels> sounding;
    } cases[] = {
        {0, 0, {false, false, false, false}},
        {2, 0, {true, false, false, false}},
        {4, 0, {true, true, false, false}},
        {4, 1, {false, true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        engine.setMuted(c.mask);
        engine.play(tune, t.steps[c.line].sample);
        Pull(engine, kOnsetSamples + 1, 1);
        const auto levels = engine.levels();
        for (int ch = 0; ch < chip::kChannels; ++ch)
            EXPECT_EQ(levels[static_cast<std::size_t>(ch)] > 0, c.sounding[static_cast<std::size_t>(ch)]) << ch;
    }
    // Volume 3 is 6 dB down from volume 0.
    engine.setMuted(0);
    engine.play(tune, t.steps[4].sample);
    Pull(engine, kOnsetSamples + 1, 1);
    EXPECT_FLOAT_EQ(engine.levels()[0], 1.0f);
    EXPECT_NEAR(engine.levels()[1], 0.501f, 0.001f);
}

TEST(Playback, ACutKeepsTheRegistersAndTheLength)
{
    Document doc = ShortTune();
    const auto tune = PatternPlayable(doc);
    const ChipStream& stream = tune->stream;
    const struct {
        std::uint64_t begin, end;
    } cases[] = {{0, stream.samples()}, {100, 5000}, {5145 * 3, 5145 * 3}, {5145 * 5 + 1, stream.samples() + 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.begin);
        const CheckedVgm cut = stream.cut(c.begin, c.end);
        EXPECT_EQ(cut.samples, std::min(c.end, stream.samples()) - c.begin);
        const ChipStream part(cut);
        for (int ch = 0; ch < chip::kChannels; ++ch)
            EXPECT_EQ(part.attenuationAt(ch, 0), stream.attenuationAt(ch, c.begin)) << ch;
    }
    EXPECT_EQ(stream.cut(0, stream.samples()).file, stream.whole().file);
}

// SDL2 is loaded only when a sound goes out: its dummy driver stands in for a sound card.
TEST(Playback, TheSdlOutputOpensOnceLoaded)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Engine engine;
    SdlOutput output;
    EXPECT_EQ(output.open(engine), "");
}
