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
#include <string_view>
#include <unordered_map>

namespace sonorak {
namespace {

// The chip writes of a note line: the attenuation, then the tone period (tone voices), as
// stream bytes; a noise note also needs its noise control, written when it changes.
struct NoteEvent {
    std::array<std::uint8_t, 6> bytes{};
    std::size_t size = 0;
    int control = -1;       // the noise control, for a noise note
    AttenuationSweep sweep; // its instrument's, from the attenuation written
    const Instrument* instrument = nullptr; // for a tone note's glissando
    int period = 0;
    const std::uint8_t* data() const { return bytes.data(); }
};

// The chip writes of a note line on channel `voice`. Every byte is kept within its own channel:
// a data byte with bit 7 set, or an attenuation above 15, would latch another register.
NoteEvent noteEvent(const std::string& whole, int voice)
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
    static const std::string kRest = kSilentRestLine;
    try {
        return noteEvent(line == Score::kLeadingRest ? kRest : (*track.lines)[line], voice);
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
        static const std::string kRest = kSilentRestLine;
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
                    const std::string& text = line == Score::kLeadingRest ? kRest : (*track.lines)[line];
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
    // Event `index` of track `track`, played by `voice`; only events before firstBad(track).
    const NoteEvent& event(int track, std::size_t index, int voice) const
    {
        assert(m_voice[static_cast<std::size_t>(track)] == voice);
        (void)voice;
        return m_distinct[m_events[static_cast<std::size_t>(track)][index]];
    }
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

// Whether the score renders as a wait block a line and note events between, as it always has:
// no exact tempo, no noise, no instrument. Everything else is written frame by frame.
bool linesApart(const Score& score, const Tempo& tempo)
{
    if (tempo.exact)
        return false;
    for (const Score::Segment& segment : score.segments())
        if (segment.tracks[kNoiseVoice] >= 0)
            return false;
    for (const Score::Track& track : score.tracks())
        for (const std::uint32_t line : track.eventLines)
            if (line != Score::kLeadingRest && (*track.lines)[line].find('/') != std::string::npos)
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

std::uint64_t segmentFrames(const Score::Segment& segment, const Tempo& tempo, std::uint64_t stepFrames)
{
    return tempo.exact ? LineStartFrame(segment.steps, tempo) : segment.steps * stepFrames;
}

// One voice of one segment, frame by frame: its note events, the attenuation steps of their
// instruments (cut by the next note, as the BIOS loads it), and with an exact tempo the silence
// when the track ends, as the end byte gives it.
class VoiceWalk {
public:
    VoiceWalk(const Score& score, const ScoreEvents& events, int track, int voice, const Tempo& tempo,
              std::uint64_t stepFrames, std::uint64_t segmentFrames)
        : m_track(track < 0 ? nullptr : &score.tracks()[static_cast<std::size_t>(track)]), m_events(events),
          m_trackIndex(track), m_voice(voice), m_tempo(tempo), m_stepFrames(stepFrames), m_segmentFrames(segmentFrames),
          m_ended(track < 0)
    {
    }
    // The frame of the voice's next write; UINT64_MAX when it has none left.
    std::uint64_t nextFrame() const
    {
        if (m_ended)
            return UINT64_MAX;
        std::uint64_t frame = UINT64_MAX;
        if (m_next < m_track->eventSteps.size())
            frame = eventFrame(m_track->eventSteps[m_next], m_tempo, m_stepFrames);
        else if (m_tempo.exact)
            frame = LineStartFrame(m_track->steps, m_tempo);
        if (m_sweep.changes > 0)
            frame = std::min(frame, m_sweepFrame);
        if (m_silentFrame > 0)
            frame = std::min(frame, m_silentFrame);
        if (m_glide.changes > 0)
            frame = std::min(frame, m_glideFrame);
        return frame;
    }
    // Writes what falls on `frame`.
    template <typename Put>
    void write(std::uint64_t frame, int& noiseControl, Put put)
    {
        const bool note = m_next < m_track->eventSteps.size() &&
                          eventFrame(m_track->eventSteps[m_next], m_tempo, m_stepFrames) == frame;
        const bool end = !note && m_next >= m_track->eventSteps.size() && m_tempo.exact &&
                         LineStartFrame(m_track->steps, m_tempo) == frame;
        if (note || end) {
            m_sweep.changes = 0;
            m_silentFrame = 0;
            m_glide.changes = 0;
        } else if (m_glide.changes > 0 && m_glideFrame == frame) {
            m_period += m_glide.step;
            --m_glide.changes;
            m_glideFrame += static_cast<std::uint64_t>(m_glide.every);
            put({kVgmPsgWrite, chip::PeriodLatch(m_voice, m_period), kVgmPsgWrite, chip::PeriodData(m_period)});
            return;
        } else if (m_sweep.changes > 0 && m_sweepFrame == frame) {
            m_attenuation += m_sweep.step;
            --m_sweep.changes;
            m_sweepFrame += static_cast<std::uint64_t>(m_sweep.period);
            put({kVgmPsgWrite, chip::AttenuationLatch(m_voice, m_attenuation)});
            return;
        } else if (m_silentFrame == frame) {
            // A decay that stops short of 15: the note ends there, as its sound data ends it.
            m_silentFrame = 0;
            put({kVgmPsgWrite, chip::AttenuationLatch(m_voice, chip::kSilent)});
            return;
        }
        if (end) {
            put({kVgmPsgWrite, chip::AttenuationLatch(m_voice, chip::kSilent)});
            m_ended = true;
        } else if (note) {
            const NoteEvent& event = m_events.event(m_trackIndex, m_next++, m_voice);
            put(std::basic_string<std::uint8_t>(event.data(), event.size));
            if (event.control >= 0 && event.control != noiseControl) {
                // Written only when it changes, as the BIOS does: each write restarts the noise.
                noiseControl = event.control;
                put({kVgmPsgWrite, chip::NoiseLatch(noiseControl)});
            }
            m_sweep = event.sweep;
            m_attenuation = event.sweep.start;
            m_sweepFrame = frame + static_cast<std::uint64_t>(m_sweep.period);
            m_silentFrame = m_sweep.silentAt > 0 ? frame + static_cast<std::uint64_t>(m_sweep.silentAt) : 0;
            // A glissando lasts what the note lasts, up to the next note or the end.
            if (event.instrument) {
                const std::uint64_t until = nextFrame();
                const std::uint64_t length = (until == UINT64_MAX ? m_segmentFrames : until) - frame;
                m_glide = GlideOf(*event.instrument, event.period, length);
                m_period = event.period;
                m_glideFrame = frame + static_cast<std::uint64_t>(m_glide.every);
            }
        }
    }

private:
    const Score::Track* m_track;
    const ScoreEvents& m_events;
    int m_trackIndex;
    int m_voice;
    const Tempo& m_tempo;
    std::uint64_t m_stepFrames;
    std::uint64_t m_segmentFrames;
    bool m_ended;
    std::size_t m_next = 0;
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

// The stream after the header, frame by frame, into `stream`, or only counted when it is null.
// With an exact tempo it opens with the four writes of the console's SOUND_INIT.
FrameCount writeFrames(const Score& score, const ScoreEvents& events, const Tempo& tempo, Buffered* stream)
{
    FrameCount count;
    auto put = [&](const std::basic_string<std::uint8_t>& bytes) {
        count.bytes += bytes.size();
        if (stream)
            stream->put(bytes.data(), bytes.size());
    };
    const std::uint8_t wait = VgmFrameWait(tempo.pal);
    auto waitFor = [&](std::uint64_t frames) {
        count.frames += frames;
        count.bytes += frames;
        if (stream)
            stream->repeat(wait, frames);
    };
    if (tempo.exact)
        for (const std::uint8_t off : chip::kAllOff)
            put({kVgmPsgWrite, off});
    const std::uint64_t stepFrames = tempo.exact ? 0 : static_cast<std::uint64_t>(std::max(StepFrames(tempo), 0L));
    int noiseControl = -1;
    const int loop = loopSegment(score, tempo, stepFrames);
    for (const Score::Segment& segment : score.segments()) {
        // A player goes on at the loop point with the chip as the end left it, as if the loop's
        // rows came after the last: each write there holds whatever came before, but for the
        // noise control, written only when it changes. The next noise note writes its own.
        if (&segment - score.segments().data() == loop) {
            count.loopAt = kVgmHeaderSize + count.bytes;
            count.loopFrame = count.frames;
            noiseControl = -1;
        }
        const std::uint64_t length = segmentFrames(segment, tempo, stepFrames);
        std::vector<VoiceWalk> voices;
        for (int v = 0; v < kVoiceLists; ++v) {
            const int t = segment.tracks[static_cast<std::size_t>(v)];
            voices.emplace_back(score, events, t, v, tempo, stepFrames, length);
        }
        std::uint64_t waited = 0;
        for (;;) {
            std::uint64_t frame = UINT64_MAX;
            for (const VoiceWalk& voice : voices)
                frame = std::min(frame, voice.nextFrame());
            if (frame > length) // what comes later belongs to no frame of the segment
                break;
            waitFor(frame - waited);
            waited = frame;
            for (VoiceWalk& voice : voices)
                if (voice.nextFrame() == frame)
                    voice.write(frame, noiseControl, put);
        }
        waitFor(length - waited);
    }
    return count;
}

// The size of a rendering written frame by frame: its frames counted first, so that an endless
// length is refused before the stream is walked to count its bytes.
RenderingSize checkFrames(const Score& score, const ScoreEvents& events, const Tempo& tempo)
{
    RenderingSize size;
    const std::uint64_t stepFrames = tempo.exact || score.segments().empty()
                                         ? 0 : static_cast<std::uint64_t>(std::max(StepFrames(tempo), 0L));
    long double frames = 0;
    for (const Score::Segment& segment : score.segments()) {
        size.steps += segment.steps;
        frames += static_cast<long double>(segmentFrames(segment, tempo, stepFrames));
    }
    const unsigned long long perWait = VgmFrameSamples(tempo.pal);
    if (frames * perWait > kVgmLargest || kVgmHeaderSize + frames > kVgmLargest)
        throw RenderingTooLongError(static_cast<unsigned long long>(frames * perWait),
                                    static_cast<unsigned long long>(kVgmHeaderSize + frames));
    checkLines(score, events);
    const FrameCount count = writeFrames(score, events, tempo, nullptr);
    if (count.frames * perWait > kVgmLargest || kVgmHeaderSize + count.bytes > kVgmLargest)
        throw RenderingTooLongError(count.frames * perWait, kVgmHeaderSize + count.bytes);
    size.samples = count.frames * perWait;
    size.bytes = kVgmHeaderSize + count.bytes;
    size.loopAt = count.loopAt;
    size.loopSamples = count.loopAt ? (count.frames - count.loopFrame) * perWait : 0;
    size.bytes += size.loopAt ? 1 : 0; // the end command, where players turn back
    return size;
}

// The size of the rendering of `score`, its lines checked: CheckRendering with the events read.
RenderingSize checkRendering(const Score& score, const ScoreEvents& events, const Tempo& tempo)
{
    if (!linesApart(score, tempo))
        return checkFrames(score, events, tempo);
    RenderingSize size;
    for (const Score::Segment& segment : score.segments())
        size.steps += segment.steps;
    const std::uint64_t waits = size.steps > 0 ? static_cast<std::uint64_t>(std::max(StepFrames(tempo), 0L)) : 0;
    std::uint64_t notes = 0;
    for (const Score::Segment& segment : score.segments())
        for (const int t : segment.tracks)
            if (t >= 0)
                notes += eventsIn(score.tracks()[static_cast<std::size_t>(t)], segment.steps);
    // Every figure stays far below 2^64 before it is compared: steps below 2^62, waits below 2^5.
    const unsigned long long perWait = VgmFrameSamples(tempo.pal);
    const long double samples = static_cast<long double>(size.steps) * waits * perWait;
    const long double bytes = kVgmHeaderSize + static_cast<long double>(size.steps) * waits + 6.0L * notes;
    if (samples > kVgmLargest || bytes > kVgmLargest)
        throw RenderingTooLongError(static_cast<unsigned long long>(samples), static_cast<unsigned long long>(bytes));
    size.samples = size.steps * waits * perWait;
    size.bytes = kVgmHeaderSize + size.steps * waits + 6 * notes;
    checkLines(score, events);
    if (const int loop = loopSegment(score, tempo, waits); loop >= 0) {
        std::uint64_t steps = 0, before = 0;
        for (int s = 0; s < loop; ++s) {
            const Score::Segment& segment = score.segments()[static_cast<std::size_t>(s)];
            steps += segment.steps;
            for (const int t : segment.tracks)
                if (t >= 0)
                    before += eventsIn(score.tracks()[static_cast<std::size_t>(t)], segment.steps);
        }
        // Every note event sets its channel whole: the loop point needs no writes of its own.
        size.loopAt = kVgmHeaderSize + steps * waits + 6 * before;
        size.loopSamples = size.samples - steps * waits * perWait;
        size.bytes += 1; // the end command, where players turn back
    }
    return size;
}

// A stream that loops ends with the end command, where a player goes back to the loop point;
// one that does not ends with its last wait, as it always has.
void endStream(const RenderingSize& size, Buffered& stream)
{
    if (size.loopAt) {
        const std::uint8_t end = kVgmEnd;
        stream.put(&end, 1);
    }
    stream.flush();
}

// Writes a checked score: nothing here can fail but the sink.
void writeScore(const Score& score, const ScoreEvents& events, const Tempo& tempo, const RenderingSize& size,
                ByteSink& out)
{
    VgmHeaderBytes header = VgmHeader(size.bytes, size.samples);
    if (size.loopAt)
        VgmSetLoop(header, size.loopAt, size.loopSamples);
    if (!linesApart(score, tempo)) {
        Buffered stream(out);
        stream.put(header.data(), header.size());
        writeFrames(score, events, tempo, &stream);
        endStream(size, stream);
        return;
    }
    const std::uint64_t waits = size.steps > 0 ? static_cast<std::uint64_t>(std::max(StepFrames(tempo), 0L)) : 0;
    Buffered stream(out);
    stream.put(header.data(), header.size());
    const std::uint8_t wait = VgmFrameWait(tempo.pal);
    for (const Score::Segment& segment : score.segments()) {
        // Steps between note events are wait blocks only: written as one run.
        std::array<std::size_t, kVoices> next{};
        std::uint64_t waited = 0; // steps whose wait block is written
        for (;;) {
            std::uint64_t step = segment.steps;
            for (int v = 0; v < kVoices; ++v) {
                const int t = segment.tracks[static_cast<std::size_t>(v)];
                if (t < 0)
                    continue;
                const auto& events = score.tracks()[static_cast<std::size_t>(t)].eventSteps;
                if (next[static_cast<std::size_t>(v)] < events.size())
                    step = std::min<std::uint64_t>(step, events[next[static_cast<std::size_t>(v)]]);
            }
            if (step >= segment.steps)
                break;
            stream.repeat(wait, (step + 1 - waited) * waits);
            waited = step + 1;
            for (int v = 0; v < kVoices; ++v) {
                const int t = segment.tracks[static_cast<std::size_t>(v)];
                if (t < 0)
                    continue;
                const Score::Track& track = score.tracks()[static_cast<std::size_t>(t)];
                std::size_t& i = next[static_cast<std::size_t>(v)];
                if (i < track.eventSteps.size() && track.eventSteps[i] == step) {
                    const NoteEvent& event = events.event(t, i, v);
                    stream.put(event.data(), event.size);
                    ++i;
                }
            }
        }
        stream.repeat(wait, (segment.steps - waited) * waits);
    }
    endStream(size, stream);
}

} // namespace

RenderingSize CheckRendering(const Score& score, const Tempo& tempo)
{
    return checkRendering(score, ScoreEvents(score), tempo);
}

std::uint64_t RenderScore(const Score& score, const Tempo& tempo, ByteSink& out)
{
    const ScoreEvents events(score);
    const RenderingSize size = checkRendering(score, events, tempo);
    writeScore(score, events, tempo, size, out);
    return size.samples;
}

std::uint64_t RenderPattern(const Document& doc, ByteSink& out)
{
    return GuardMemory([&] { return RenderScore(PatternScore(doc), doc.tempo, out); });
}

std::uint64_t RenderMelody(const Document& doc, ByteSink& out)
{
    return GuardMemory([&] { return RenderScore(MelodyScore(doc), doc.tempo, out); });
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
