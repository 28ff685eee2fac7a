#include "vgm_writer.h"

#include "files/text_file.h"
#include "model/errors.h"
#include "model/note_line.h"
#include "model/instrument.h"
#include "model/noise_line.h"
#include "model/tone_table.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace sonorak {
namespace {

// The chip writes of a note line: the attenuation, then the tone period (tone voices), as
// stream bytes; a noise note also needs its noise control, written when it changes.
struct NoteEvent {
    std::array<std::uint8_t, 6> bytes{};
    std::uint8_t size = 0;
    bool plain = true;      // no noise control, sweep or glide: its bytes are all it writes
    int control = -1;       // the noise control, for a noise note
    int period = 0;
    AttenuationSweep sweep; // its instrument's, from the attenuation written
    const Instrument* instrument = nullptr; // for a tone note's glissando
    const std::uint8_t* data() const { return bytes.data(); }
};

// The chip writes of a note line on channel `voice`. Every byte is kept within its own channel:
// a data byte with bit 7 set, or an attenuation above 15, would latch another register.
NoteEvent noteEvent(std::string_view whole, int voice)
{
    const Instrument* instrument = InstrumentOf(whole);
    if (!instrument)
        throw InvalidLineError(whole);
    const std::string_view line = WithoutInstrument(whole);
    const NoteLine note = ParseNoteLine(line);
    const int volume = NoteVolume(note.volume, whole);
    NoteEvent event;
    event.sweep = SweepOf(*instrument, volume);
    const auto attenuation = static_cast<std::uint8_t>(event.sweep.start);
    if (voice == kNoiseVoice) {
        event.control = IsSilentNoteName(note.name) ? 0 : NoiseControl(line);
        if (event.control < 0)
            throw InvalidLineError(whole);
        event.bytes = {kVgmPsgWrite, chip::AttenuationLatch(voice, attenuation)};
        event.size = 2;
        event.plain = false;
        return event;
    }
    const int period = TonePeriod(note.name, note.octave);
    if (period < 0)
        throw InvalidLineError(whole);
    event.bytes = {kVgmPsgWrite, chip::AttenuationLatch(voice, attenuation), kVgmPsgWrite,
                   chip::PeriodLatch(voice, period),           kVgmPsgWrite, chip::PeriodData(period)};
    event.size = 6;
    event.instrument = instrument;
    event.period = period;
    event.plain = event.sweep.changes == 0 && event.sweep.silentAt == 0 && instrument->periodStep == 0;
    return event;
}

std::string listName(int list)
{
    if (list == kNoiseVoice)
        return "BRUIT";
    return list < kVoiceLists ? "VOIX" + std::to_string(list + 1) : SlotName(list - kVoiceLists);
}

// The note event of event `index` of a track; a failure names the list and the line.
NoteEvent trackEvent(const Score::Track& track, std::size_t index, int voice)
{
    const std::uint32_t line = track.eventLines[index];
    try {
        return noteEvent(line == Score::kLeadingRest ? kSilentRestLine : track.lines[line], voice);
    } catch (Error& error) {
        error.setPlace(LinePlace(listName(track.list), static_cast<long>(line)));
        throw;
    }
}

std::uint64_t eventsIn(const Score::Track& track, std::uint64_t steps)
{
    const auto& e = track.eventSteps;
    return static_cast<std::uint64_t>(std::lower_bound(e.begin(), e.end(), steps) - e.begin());
}

// The note events of a score's tracks, each line read once for the whole rendering: the lines a
// voice plays that are the same text share one reading. A track is read with the voice of the
// first segment that plays it (a slot belongs to one voice), up to its first line that cannot be
// rendered.
class ScoreEvents {
public:
    explicit ScoreEvents(const Score& score)
        : m_events(score.tracks().size()), m_firstBad(score.tracks().size(), 0), m_voice(score.tracks().size(), -1)
    {
        std::array<std::unordered_map<std::string_view, std::uint32_t>, kVoiceLists> read;
        for (const Score::Segment& segment : score.segments())
            for (int v = 0; v < kVoiceLists; ++v) {
                const int t = segment.tracks[static_cast<std::size_t>(v)];
                if (t < 0 || m_voice[static_cast<std::size_t>(t)] >= 0)
                    continue;
                m_voice[static_cast<std::size_t>(t)] = v;
                const Score::Track& track = score.tracks()[static_cast<std::size_t>(t)];
                std::vector<std::uint32_t>& events = m_events[static_cast<std::size_t>(t)];
                events.reserve(track.eventLines.size());
                for (const std::uint32_t line : track.eventLines) {
                    const std::string_view text = line == Score::kLeadingRest ? kSilentRestLine : track.lines[line];
                    auto [at, added] = read[static_cast<std::size_t>(v)].try_emplace(text, 0);
                    if (added) {
                        try {
                            m_distinct.push_back(noteEvent(text, v));
                        } catch (const Error&) {
                            read[static_cast<std::size_t>(v)].erase(at);
                            break;
                        }
                        at->second = static_cast<std::uint32_t>(m_distinct.size() - 1);
                    }
                    events.push_back(at->second);
                }
                m_firstBad[static_cast<std::size_t>(t)] = events.size();
            }
    }
    // The events of `track`, played by `voice`: event i is distinct()[indices(track, voice)[i]],
    // for the events before firstBad(track).
    const std::uint32_t* indices(int track, int voice) const
    {
        assert(m_voice[static_cast<std::size_t>(track)] == voice);
        (void)voice;
        return m_events[static_cast<std::size_t>(track)].data();
    }
    const NoteEvent* distinct() const { return m_distinct.data(); }
    // The index of the first event of `track` that cannot be rendered; its event count when
    // every one can.
    std::size_t firstBad(int track) const { return m_firstBad[static_cast<std::size_t>(track)]; }

private:
    std::vector<NoteEvent> m_distinct;
    std::vector<std::vector<std::uint32_t>> m_events; // per track, an index into m_distinct per event
    std::vector<std::size_t> m_firstBad;
    std::vector<int> m_voice; // the voice that plays each track, -1 for one no segment plays
};

// The first note line that cannot be rendered, in playing order: by step, then by voice.
void checkLines(const Score& score, const ScoreEvents& events)
{
    for (const Score::Segment& segment : score.segments()) {
        std::uint64_t earliest = UINT64_MAX;
        int voice = -1;
        for (int v = 0; v < kVoiceLists; ++v) {
            const int t = segment.tracks[static_cast<std::size_t>(v)];
            if (t < 0)
                continue;
            const Score::Track& track = score.tracks()[static_cast<std::size_t>(t)];
            const std::size_t bad = events.firstBad(t);
            if (bad < track.eventSteps.size() && track.eventSteps[bad] < segment.steps && track.eventSteps[bad] < earliest) {
                earliest = track.eventSteps[bad];
                voice = v;
            }
        }
        if (voice >= 0) {
            const int t = segment.tracks[static_cast<std::size_t>(voice)];
            trackEvent(score.tracks()[static_cast<std::size_t>(t)], events.firstBad(t), voice); // throws, naming it
        }
    }
}

// Writes through a buffer, so the sink sees large pieces.
class Buffered {
public:
    explicit Buffered(ByteSink& out) : m_out(out) {}
    void put(const std::uint8_t* data, std::size_t size)
    {
        if (m_used + size > sizeof m_buffer)
            flush();
        std::memcpy(m_buffer + m_used, data, size);
        m_used += size;
    }
    void repeat(std::uint8_t byte, std::uint64_t count)
    {
        while (count > 0) {
            if (m_used == sizeof m_buffer)
                flush();
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof m_buffer - m_used));
            std::memset(m_buffer + m_used, byte, n);
            m_used += n;
            count -= n;
        }
    }
    void flush()
    {
        if (m_used > 0)
            m_out.write(m_buffer, m_used);
        m_used = 0;
    }

private:
    ByteSink& m_out;
    std::uint8_t m_buffer[1 << 16];
    std::size_t m_used = 0;
};

} // namespace

namespace {

// Whether the score holds plain notes only: no exact tempo, no noise, no instrument. Every byte of
// its stream is then known from its note events, each of six bytes, and its frames.
bool plainNotes(const Score& score, const Tempo& tempo)
{
    if (tempo.exact)
        return false;
    for (const Score::Segment& segment : score.segments())
        if (segment.tracks[kNoiseVoice] >= 0)
            return false;
    for (const Score::Track& track : score.tracks())
        for (const std::uint32_t line : track.eventLines)
            if (line != Score::kLeadingRest && track.lines[line].find('/') != std::string::npos)
                return false;
    return true;
}

// Where line `step` of a segment sounds, in frames from the segment's start: with an exact tempo
// on the line's first frame; in steps, at the end of the line's wait block, as the editor's
// renderings have always placed it.
std::uint64_t eventFrame(std::uint64_t step, const Tempo& tempo, std::uint64_t stepFrames)
{
    return tempo.exact ? LineStartFrame(step, tempo) : (step + 1) * stepFrames;
}

// The frames of a step without the exact tempo; the tempo is checked only when there is a step.
std::uint64_t stepFramesOf(const Score& score, const Tempo& tempo)
{
    if (tempo.exact)
        return 0;
    for (const Score::Segment& segment : score.segments())
        if (segment.steps > 0)
            return static_cast<std::uint64_t>(std::max(StepFrames(tempo), 0L));
    return 0;
}

std::uint64_t segmentFrames(const Score::Segment& segment, const Tempo& tempo, std::uint64_t stepFrames)
{
    return tempo.exact ? LineStartFrame(segment.steps, tempo) : segment.steps * stepFrames;
}

// Where the writes of a rendering go: into the stream, or only counted when there is none.
class StreamOut {
public:
    StreamOut(Buffered* stream, bool pal) : m_stream(stream), m_wait(VgmFrameWait(pal)) {}
    void put(const std::uint8_t* data, std::size_t size)
    {
        if (m_stream)
            m_stream->put(data, size);
        else
            bytes += size;
    }
    // One chip write.
    void write(std::uint8_t byte)
    {
        const std::uint8_t command[] = {kVgmPsgWrite, byte};
        put(command, sizeof command);
    }
    void wait(std::uint64_t count)
    {
        if (m_stream) {
            m_stream->repeat(m_wait, count);
        } else {
            frames += count;
            bytes += count;
        }
    }
    std::uint64_t frames = 0, bytes = 0;

private:
    Buffered* m_stream;
    std::uint8_t m_wait;
};

// One voice of one segment at a time, frame by frame: its note events, the attenuation steps of
// their instruments (cut by the next note, as the BIOS loads it), and with an exact tempo the
// silence when the track ends, as the end byte gives it.
class VoiceWalk {
public:
    VoiceWalk(const Score& score, const ScoreEvents& events, int voice, const Tempo& tempo, std::uint64_t stepFrames)
        : m_score(score), m_events(events), m_voice(voice), m_tempo(tempo), m_stepFrames(stepFrames)
    {
    }
    // Starts track `track` of a segment of `segmentFrames` frames.
    void begin(int track, std::uint64_t segmentFrames)
    {
        const Score::Track& played = m_score.tracks()[static_cast<std::size_t>(track)];
        m_steps = played.eventSteps.data();
        m_eventIndices = m_events.indices(track, m_voice);
        m_stepsEnd = m_steps + played.eventSteps.size();
        m_next = 0;
        m_segmentFrames = segmentFrames;
        m_effects = false;
        m_endFrame = m_tempo.exact ? LineStartFrame(played.steps, m_tempo) : UINT64_MAX;
        m_noteFrame = m_nextFrame = noteFrame();
    }
    // The frame of the voice's next write; UINT64_MAX when it has none left.
    std::uint64_t nextFrame() const { return m_nextFrame; }
    // The step of the voice's next note; UINT64_MAX when it has none left.
    std::uint64_t nextStep() const { return m_steps + m_next < m_stepsEnd ? m_steps[m_next] : UINT64_MAX; }
    // Writes what falls on `frame`.
    void write(std::uint64_t frame, int& noiseControl, StreamOut& out)
    {
        if (m_noteFrame == frame)
            writeNote(frame, noiseControl, out);
        else
            writeEffect(frame, out);
        m_nextFrame = m_effects ? effectFrame() : m_noteFrame;
    }

private:
    // The frame of the next note, else of the track's end with an exact tempo; UINT64_MAX for none.
    std::uint64_t noteFrame() const
    {
        return m_steps + m_next < m_stepsEnd ? eventFrame(m_steps[m_next], m_tempo, m_stepFrames) : m_endFrame;
    }
    // The next note's frame or an earlier one of the sweep, the decay's end or the glide.
    std::uint64_t effectFrame() const
    {
        std::uint64_t frame = m_noteFrame;
        if (m_sweep.changes > 0)
            frame = std::min(frame, m_sweepFrame);
        if (m_silentFrame > 0)
            frame = std::min(frame, m_silentFrame);
        if (m_glide.changes > 0)
            frame = std::min(frame, m_glideFrame);
        return frame;
    }
    // A note cuts what the one before still had to write.
    void writeNote(std::uint64_t frame, int& noiseControl, StreamOut& out)
    {
        m_effects = false;
        if (m_steps + m_next >= m_stepsEnd) { // the end of the track
            out.write(chip::AttenuationLatch(m_voice, chip::kSilent));
            m_endFrame = m_noteFrame = UINT64_MAX;
            return;
        }
        const NoteEvent& event = m_events.distinct()[m_eventIndices[m_next++]];
        m_noteFrame = noteFrame();
        out.put(event.data(), event.size);
        if (event.plain)
            return;
        if (event.control >= 0 && event.control != noiseControl) {
            // Written only when it changes, as the BIOS does: each write restarts the noise.
            noiseControl = event.control;
            out.write(chip::NoiseLatch(noiseControl));
        }
        m_effects = true;
        m_sweep = event.sweep;
        m_attenuation = event.sweep.start;
        m_sweepFrame = frame + static_cast<std::uint64_t>(m_sweep.period);
        m_silentFrame = m_sweep.silentAt > 0 ? frame + static_cast<std::uint64_t>(m_sweep.silentAt) : 0;
        m_glide.changes = 0;
        // A glissando lasts what the note lasts, up to the next note or the end.
        if (event.instrument) {
            const std::uint64_t until = effectFrame();
            const std::uint64_t length = (until == UINT64_MAX ? m_segmentFrames : until) - frame;
            m_glide = GlideOf(*event.instrument, event.period, length);
            m_period = event.period;
            m_glideFrame = frame + static_cast<std::uint64_t>(m_glide.every);
        }
    }
    void writeEffect(std::uint64_t frame, StreamOut& out)
    {
        if (m_glide.changes > 0 && m_glideFrame == frame) {
            m_period += m_glide.step;
            --m_glide.changes;
            m_glideFrame += static_cast<std::uint64_t>(m_glide.every);
            out.write(chip::PeriodLatch(m_voice, m_period));
            out.write(chip::PeriodData(m_period));
        } else if (m_sweep.changes > 0 && m_sweepFrame == frame) {
            m_attenuation += m_sweep.step;
            --m_sweep.changes;
            m_sweepFrame += static_cast<std::uint64_t>(m_sweep.period);
            out.write(chip::AttenuationLatch(m_voice, m_attenuation));
        } else if (m_silentFrame == frame) {
            // A decay that stops short of 15: the note ends there, as its sound data ends it.
            m_silentFrame = 0;
            out.write(chip::AttenuationLatch(m_voice, chip::kSilent));
        }
    }

    const Score& m_score;
    const ScoreEvents& m_events;
    int m_voice;
    const Tempo& m_tempo;
    std::uint64_t m_stepFrames;
    const std::uint32_t* m_steps = nullptr; // the steps of the track's note events ...
    const std::uint32_t* m_eventIndices = nullptr; // ... and their events in m_events.distinct()
    const std::uint32_t* m_stepsEnd = nullptr;
    std::size_t m_next = 0;
    std::uint64_t m_segmentFrames = 0;
    std::uint64_t m_nextFrame = UINT64_MAX, m_noteFrame = UINT64_MAX, m_endFrame = UINT64_MAX;
    bool m_effects = false; // a sweep, a decay's end or a glide may still write
    AttenuationSweep m_sweep;
    int m_attenuation = 0;
    std::uint64_t m_sweepFrame = 0;
    std::uint64_t m_silentFrame = 0; // where a decay that stops short of 15 ends; 0: none
    FrequencySweep m_glide;
    int m_period = 0;
    std::uint64_t m_glideFrame = 0;
};

struct FrameCount {
    std::uint64_t frames = 0, bytes = 0;
    std::uint64_t loopAt = 0, loopFrame = 0; // the loop point's byte in the file and its frame
};

// The segment a rendering loops back to, -1 for none: a loop that would last no frame is none.
int loopSegment(const Score& score, const Tempo& tempo, std::uint64_t stepFrames)
{
    const int loop = score.loopSegment();
    if (loop < 0)
        return -1;
    for (std::size_t s = static_cast<std::size_t>(loop); s < score.segments().size(); ++s)
        if (segmentFrames(score.segments()[s], tempo, stepFrames) > 0)
            return loop;
    return -1;
}

// The steps of a segment that starts on frame `start`, into `timeline`: each heard from the frame
// its lines are written on, each voice at the line its track plays there.
void recordSteps(const Score& score, const Score::Segment& segment, const Tempo& tempo, std::uint64_t stepFrames,
                 std::uint64_t start, Timeline& timeline)
{
    std::array<std::optional<StepLines>, kVoiceLists> lines;
    TimelineStep step;
    step.row = segment.row;
    for (std::size_t v = 0; v < kVoiceLists; ++v)
        if (const int t = segment.tracks[v]; t >= 0) {
            const Score::Track& track = score.tracks()[static_cast<std::size_t>(t)];
            lines[v].emplace(track);
            step.voices[v].list = track.list;
        }
    const std::uint64_t frameSamples = VgmFrameSamples(tempo.pal);
    timeline.steps.reserve(timeline.steps.size() + static_cast<std::size_t>(segment.steps));
    for (std::uint64_t k = 0; k < segment.steps; ++k) {
        step.sample = (start + eventFrame(k, tempo, stepFrames)) * frameSamples;
        for (std::size_t v = 0; v < kVoiceLists; ++v)
            if (lines[v])
                step.voices[v].line = lines[v]->next();
        timeline.steps.push_back(step);
    }
}

// The stream after the header, frame by frame, into `stream`; counted instead when it is null
// (the count stays empty while it writes). With an exact tempo it opens with the four writes of
// the console's SOUND_INIT.
FrameCount writeFrames(const Score& score, const ScoreEvents& events, const Tempo& tempo, Buffered* stream,
                       Timeline* timeline = nullptr)
{
    StreamOut out(stream, tempo.pal);
    FrameCount count;
    if (tempo.exact)
        for (const std::uint8_t off : chip::kAllOff)
            out.write(off);
    const std::uint64_t stepFrames = stepFramesOf(score, tempo);
    int noiseControl = -1;
    const int loop = loopSegment(score, tempo, stepFrames);
    const bool stepByStep = stepFrames == 0 && plainNotes(score, tempo);
    std::array<VoiceWalk, kVoiceLists> voices{{{score, events, 0, tempo, stepFrames},
                                               {score, events, 1, tempo, stepFrames},
                                               {score, events, 2, tempo, stepFrames},
                                               {score, events, 3, tempo, stepFrames}}};
    std::uint64_t start = 0; // the segment's first frame
    for (const Score::Segment& segment : score.segments()) {
        // A player goes on at the loop point with the chip as the end left it, as if the loop's
        // rows came after the last: each write there holds whatever came before, but for the
        // noise control, written only when it changes. The next noise note writes its own.
        if (&segment - score.segments().data() == loop) {
            count.loopAt = kVgmHeaderSize + out.bytes;
            count.loopFrame = out.frames;
            noiseControl = -1;
        }
        const std::uint64_t length = segmentFrames(segment, tempo, stepFrames);
        if (timeline)
            recordSteps(score, segment, tempo, stepFrames, start, *timeline);
        start += length;
        // The voices that play a track in this segment, in voice order.
        std::array<VoiceWalk*, kVoiceLists> playing{};
        std::size_t playingCount = 0;
        std::uint64_t frame = UINT64_MAX;
        for (int v = 0; v < kVoiceLists; ++v)
            if (const int t = segment.tracks[static_cast<std::size_t>(v)]; t >= 0) {
                VoiceWalk& voice = voices[static_cast<std::size_t>(v)];
                voice.begin(t, length);
                playing[playingCount++] = &voice;
                frame = std::min(frame, voice.nextFrame());
            }
        std::uint64_t waited = 0;
        // Each pass writes one thing of each voice that has one on the frame; the next pass is
        // at the earliest frame left, which may be the same one.
        while (frame <= length) { // what comes later belongs to no frame of the segment
            out.wait(frame - waited);
            waited = frame;
            // Plain notes are written step by step: when a step lasts no frame, the notes of a
            // step still come after those of the steps before it.
            std::uint64_t step = UINT64_MAX;
            if (stepByStep)
                for (std::size_t i = 0; i < playingCount; ++i)
                    step = std::min(step, playing[i]->nextStep());
            std::uint64_t next = UINT64_MAX;
            for (std::size_t i = 0; i < playingCount; ++i) {
                VoiceWalk& voice = *playing[i];
                if (voice.nextFrame() == frame && (!stepByStep || voice.nextStep() == step))
                    voice.write(frame, noiseControl, out);
                next = std::min(next, voice.nextFrame());
            }
            frame = next;
        }
        out.wait(length - waited);
    }
    count.frames = out.frames;
    count.bytes = out.bytes;
    if (timeline)
        timeline->samples = start * VgmFrameSamples(tempo.pal);
    return count;
}

// The size of the rendering of `score`, its lines checked: CheckRendering with the events read.
// The frames, and the bytes known from them and from the plain notes, are counted before a line
// is read, so that an endless length is refused first; only a stream of more than plain notes
// (the writes of sweeps, glides, decays, the noise's control and the exact tempo's silences) is
// walked to count its bytes.
RenderingSize checkRendering(const Score& score, const ScoreEvents& events, const Tempo& tempo)
{
    RenderingSize size;
    for (const Score::Segment& segment : score.segments())
        size.steps += segment.steps;
    const bool plain = plainNotes(score, tempo);
    const std::uint64_t stepFrames = stepFramesOf(score, tempo);
    const int loop = loopSegment(score, tempo, stepFrames);
    // Every figure stays far below 2^64 before it is compared: steps below 2^62, frames a step
    // below 2^5; with the exact tempo, frames below 2^62 too.
    std::uint64_t frames = 0, notes = 0, loopFrames = 0, loopNotes = 0;
    for (const Score::Segment& segment : score.segments()) {
        if (&segment - score.segments().data() == loop) {
            loopFrames = frames;
            loopNotes = notes;
        }
        frames += segmentFrames(segment, tempo, stepFrames);
        if (plain)
            for (const int t : segment.tracks)
                if (t >= 0)
                    notes += eventsIn(score.tracks()[static_cast<std::size_t>(t)], segment.steps);
    }
    const unsigned long long perWait = VgmFrameSamples(tempo.pal);
    const long double samples = static_cast<long double>(frames) * perWait;
    const long double known = kVgmHeaderSize + static_cast<long double>(frames) + 6.0L * notes;
    if (samples > kVgmLargest || known > kVgmLargest)
        throw RenderingTooLongError(static_cast<unsigned long long>(samples), static_cast<unsigned long long>(known));
    checkLines(score, events);
    size.samples = frames * perWait;
    if (plain) {
        // Every note event sets its channel whole: the loop point needs no writes of its own.
        size.bytes = kVgmHeaderSize + frames + 6 * notes;
        if (loop >= 0) {
            size.loopAt = kVgmHeaderSize + loopFrames + 6 * loopNotes;
            size.loopSamples = (frames - loopFrames) * perWait;
        }
    } else {
        const FrameCount count = writeFrames(score, events, tempo, nullptr);
        if (kVgmHeaderSize + count.bytes > kVgmLargest)
            throw RenderingTooLongError(size.samples, kVgmHeaderSize + count.bytes);
        size.bytes = kVgmHeaderSize + count.bytes;
        size.loopAt = count.loopAt;
        size.loopSamples = count.loopAt ? (count.frames - count.loopFrame) * perWait : 0;
    }
    size.bytes += size.loopAt ? 1 : 0; // the end command, where players turn back
    return size;
}

// Writes a checked score: nothing here can fail but the sink. A stream that loops ends with the
// end command, where a player goes back to the loop point; one that does not ends with its last
// wait, as it always has.
void writeScore(const Score& score, const ScoreEvents& events, const Tempo& tempo, const RenderingSize& size,
                ByteSink& out, Timeline* timeline)
{
    VgmHeaderBytes header = VgmHeader(size.bytes, size.samples);
    if (size.loopAt)
        VgmSetLoop(header, size.loopAt, size.loopSamples);
    Buffered stream(out);
    stream.put(header.data(), header.size());
    writeFrames(score, events, tempo, &stream, timeline);
    if (size.loopAt) {
        const std::uint8_t end = kVgmEnd;
        stream.put(&end, 1);
    }
    stream.flush();
}

} // namespace

RenderingSize CheckRendering(const Score& score, const Tempo& tempo)
{
    return checkRendering(score, ScoreEvents(score), tempo);
}

std::uint64_t RenderScore(const Score& score, const Tempo& tempo, ByteSink& out, Timeline* timeline)
{
    const ScoreEvents events(score);
    const RenderingSize size = checkRendering(score, events, tempo);
    if (timeline)
        *timeline = {};
    writeScore(score, events, tempo, size, out, timeline);
    return size.samples;
}

std::uint64_t RenderPattern(const Document& doc, ByteSink& out, Timeline* timeline)
{
    return GuardMemory([&] { return RenderScore(PatternScore(doc), doc.tempo, out, timeline); });
}

std::uint64_t RenderMelody(const Document& doc, ByteSink& out, Timeline* timeline)
{
    return GuardMemory([&] { return RenderScore(MelodyScore(doc), doc.tempo, out, timeline); });
}

Bytes UnrollLoop(const Bytes& vgm, int passes)
{
    const std::uint32_t loop = VgmRead32(vgm.data() + kVgmLoopOffsetField);
    if (loop == 0 || passes < 1)
        return vgm;
    // The stream ends with the end command: it stays once, at the very end.
    const std::size_t at = kVgmLoopOffsetField + loop, end = vgm.size() - 1;
    const std::uint64_t loopSamples = VgmRead32(vgm.data() + kVgmLoopSamplesField);
    const std::uint64_t samples = VgmRead32(vgm.data() + kVgmSamplesField) + (passes - 1) * loopSamples;
    const std::uint64_t bytes = vgm.size() + static_cast<std::uint64_t>(passes - 1) * (end - at);
    if (samples > kVgmLargest || bytes > kVgmLargest)
        throw RenderingTooLongError(samples, bytes);
    Bytes out;
    out.reserve(static_cast<std::size_t>(bytes));
    out.assign(vgm.begin(), vgm.begin() + static_cast<long>(end));
    VgmPut32(out.data() + kVgmEndOffsetField, static_cast<std::uint32_t>(bytes - kVgmEndOffsetField));
    VgmPut32(out.data() + kVgmSamplesField, static_cast<std::uint32_t>(samples));
    VgmPut32(out.data() + kVgmLoopOffsetField, 0);
    VgmPut32(out.data() + kVgmLoopSamplesField, 0);
    for (int pass = 1; pass < passes; ++pass)
        out.insert(out.end(), vgm.begin() + static_cast<long>(at), vgm.begin() + static_cast<long>(end));
    out.push_back(kVgmEnd);
    return out;
}

void GenerateVGM(const LineList& voice1, const LineList& voice2, const LineList& voice3,
                 const Tempo& tempo, const std::string& path)
{
    GuardMemory([&] {
        VgmFile file(path, WriteFailure::Io);
        RenderScore(Score(voice1, voice2, voice3, tempo.exact), tempo, file);
        file.commit();
    });
}

VgmFile::VgmFile(std::string path, WriteFailure failure) : m_path(std::move(path)), m_failure(failure) {}

VgmFile::~VgmFile() = default;

void VgmFile::write(const std::uint8_t* data, std::size_t size)
{
    if (!m_file)
        m_file = std::make_unique<FileWriter>(m_path, m_failure);
    m_file->write(data, size);
}

void VgmFile::commit()
{
    if (!m_file)
        m_file = std::make_unique<FileWriter>(m_path, m_failure);
    m_file->commit();
}

} // namespace sonorak
