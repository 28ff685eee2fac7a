#include "vgm_writer.h"

#include "files/text_file.h"
#include "model/errors.h"
#include "model/note_line.h"
#include "model/tone_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace sonorak {
namespace {

constexpr std::size_t kHeaderSize = 0x40;
constexpr std::uint32_t kVersion = 0x150;
constexpr std::uint32_t kSn76489Clock = 3579545;
constexpr std::uint32_t kRate = 60;
constexpr std::uint16_t kFeedback = 0x0003;
constexpr std::uint8_t kShiftWidth = 15;
constexpr std::uint32_t kDataOffset = 0x0C; // relative to 0x34: the stream starts at 0x40
constexpr std::uint64_t kLargest = 0xFFFFFFFFu; // the 32-bit sample count and end-of-file offset

constexpr std::uint8_t kWaitNtsc = 0x62; // 735 samples, 1/60 s
constexpr std::uint8_t kWaitPal = 0x63;  // 882 samples, 1/50 s
constexpr std::uint8_t kPsgWrite = 0x50;

// Latch bytes of the three tone channels: attenuation and tone period.
constexpr std::uint8_t kAttenuationLatch[] = {0x90, 0xB0, 0xD0};
constexpr std::uint8_t kToneLatch[] = {0x80, 0xA0, 0xC0};

using NoteEvent = std::array<std::uint8_t, 6>;

void put32(std::uint8_t* p, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The three chip writes of a note line on channel `voice`. Every byte is kept within its own
// channel: a data byte with bit 7 set, or an attenuation above 15, would latch another register.
NoteEvent noteEvent(const std::string& line, int voice)
{
    const int octave = ParseOctave(line);
    const long volume = HexToInt(TrimControl(ParseVolume(line)));
    const int period = TonePeriod(ParseNoteName(line), octave);
    if (period < 0)
        throw InvalidLineError(line);
    return {kPsgWrite, static_cast<std::uint8_t>(kAttenuationLatch[voice] | std::min(volume, 15L)),
            kPsgWrite, static_cast<std::uint8_t>(kToneLatch[voice] | (period & 0x0F)),
            kPsgWrite, static_cast<std::uint8_t>((period >> 4) & 0x7F)};
}

std::string listName(int list)
{
    return list < kVoices ? "VOIX" + std::to_string(list + 1) : SlotName(list - kVoices);
}

// The note event of event `index` of a track; a failure names the list and the line.
NoteEvent trackEvent(const Score::Track& track, std::size_t index, int voice)
{
    const std::uint32_t line = track.eventLines[index];
    try {
        return noteEvent((*track.lines)[line], voice);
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

// The first note line that cannot be rendered, in playing order: by step, then by voice.
void checkLines(const Score& score)
{
    std::vector<int> checked(score.tracks().size(), 0); // 1: every event renders; 2: one fails
    std::vector<std::size_t> firstBad(score.tracks().size(), 0);
    for (const Score::Segment& segment : score.segments()) {
        std::uint64_t earliest = UINT64_MAX;
        int voice = -1;
        for (int v = 0; v < kVoices; ++v) {
            const int t = segment.tracks[static_cast<std::size_t>(v)];
            if (t < 0)
                continue;
            const Score::Track& track = score.tracks()[static_cast<std::size_t>(t)];
            if (checked[static_cast<std::size_t>(t)] == 0) {
                checked[static_cast<std::size_t>(t)] = 1;
                for (std::size_t i = 0; i < track.eventSteps.size(); ++i) {
                    try {
                        noteEvent((*track.lines)[track.eventLines[i]], v);
                    } catch (const Error&) {
                        checked[static_cast<std::size_t>(t)] = 2;
                        firstBad[static_cast<std::size_t>(t)] = i;
                        break;
                    }
                }
            }
            if (checked[static_cast<std::size_t>(t)] == 2) {
                const std::size_t bad = firstBad[static_cast<std::size_t>(t)];
                if (track.eventSteps[bad] < segment.steps && track.eventSteps[bad] < earliest) {
                    earliest = track.eventSteps[bad];
                    voice = v;
                }
            }
        }
        if (voice >= 0) {
            const int t = segment.tracks[static_cast<std::size_t>(voice)];
            trackEvent(score.tracks()[static_cast<std::size_t>(t)], firstBad[static_cast<std::size_t>(t)], voice);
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

struct BytesSink : ByteSink {
    Bytes& file;
    explicit BytesSink(Bytes& f) : file(f) {}
    void write(const std::uint8_t* data, std::size_t size) override { file.insert(file.end(), data, data + size); }
};

} // namespace

namespace {

// With an exact tempo, each segment lasts the frames of its longest track, one wait a frame; the
// file opens with the four "off" writes the console's SOUND_INIT sends, every note event falls
// on its line's first frame, and a track that ends silences its voice, as the end byte does.
RenderingSize checkExactRendering(const Score& score, const Tempo& tempo)
{
    RenderingSize size;
    long double frames = 0, events = 0, ends = 0;
    for (const Score::Segment& segment : score.segments()) {
        size.steps += segment.steps;
        frames += static_cast<long double>(LineStartFrame(segment.steps, tempo));
        for (const int t : segment.tracks) {
            if (t < 0)
                continue;
            events += static_cast<long double>(score.tracks()[static_cast<std::size_t>(t)].eventSteps.size());
            ++ends;
        }
    }
    const unsigned long long perWait = tempo.pal ? 882 : 735;
    const long double samples = frames * perWait;
    // One wait byte a frame, six bytes a note event, two for the silence that ends a track.
    const long double bytes = kHeaderSize + 8 + frames + 6 * events + 2 * ends;
    if (samples > kLargest || bytes > kLargest)
        throw RenderingTooLongError(static_cast<unsigned long long>(samples), static_cast<unsigned long long>(bytes));
    size.samples = static_cast<std::uint64_t>(frames) * perWait;
    size.bytes = static_cast<std::uint64_t>(std::llround(bytes));
    checkLines(score);
    return size;
}

} // namespace

VgmHeaderBytes VgmHeader(std::uint64_t bytes, std::uint64_t samples)
{
    VgmHeaderBytes header{'V', 'g', 'm', ' '};
    put32(header.data() + 0x04, static_cast<std::uint32_t>(bytes - 4));
    put32(header.data() + 0x08, kVersion);
    put32(header.data() + 0x0C, kSn76489Clock);
    put32(header.data() + 0x18, static_cast<std::uint32_t>(samples));
    put32(header.data() + 0x24, kRate);
    header[0x28] = static_cast<std::uint8_t>(kFeedback & 0xFF);
    header[0x29] = static_cast<std::uint8_t>(kFeedback >> 8);
    header[0x2A] = kShiftWidth;
    put32(header.data() + 0x34, kDataOffset);
    return header;
}

RenderingSize CheckRendering(const Score& score, const Tempo& tempo)
{
    if (tempo.exact)
        return checkExactRendering(score, tempo);
    RenderingSize size;
    for (const Score::Segment& segment : score.segments())
        size.steps += segment.steps;
    const std::uint64_t waits = size.steps > 0 ? static_cast<std::uint64_t>(std::max(StepFrames(tempo), 0L)) : 0;
    std::uint64_t events = 0;
    for (const Score::Segment& segment : score.segments())
        for (const int t : segment.tracks)
            if (t >= 0)
                events += eventsIn(score.tracks()[static_cast<std::size_t>(t)], segment.steps);
    // Every figure stays far below 2^64 before it is compared: steps below 2^62, waits below 2^5.
    const unsigned long long perWait = tempo.pal ? 882 : 735;
    const long double samples = static_cast<long double>(size.steps) * waits * perWait;
    const long double bytes = kHeaderSize + static_cast<long double>(size.steps) * waits + 6.0L * events;
    if (samples > kLargest || bytes > kLargest)
        throw RenderingTooLongError(static_cast<unsigned long long>(samples), static_cast<unsigned long long>(bytes));
    size.samples = size.steps * waits * perWait;
    size.bytes = kHeaderSize + size.steps * waits + 6 * events;
    checkLines(score);
    return size;
}

namespace {

// Writes a checked score with an exact tempo (checkExactRendering says how it sounds).
void writeExactScore(const Score& score, const Tempo& tempo, const RenderingSize& size, ByteSink& out)
{
    Buffered stream(out);
    const VgmHeaderBytes header = VgmHeader(size.bytes, size.samples);
    stream.put(header.data(), header.size());
    for (const std::uint8_t off : {0x9F, 0xBF, 0xDF, 0xFF}) {
        const std::uint8_t write[] = {kPsgWrite, off};
        stream.put(write, sizeof write);
    }
    const std::uint8_t wait = tempo.pal ? kWaitPal : kWaitNtsc;
    for (const Score::Segment& segment : score.segments()) {
        std::array<std::size_t, kVoices> next{};   // the voice's next note event
        std::array<bool, kVoices> ended{};         // whether its track's end is written
        std::uint64_t waited = 0;                  // frames of the segment written
        for (;;) {
            // The earliest frame at which a voice has something to write.
            std::uint64_t frame = UINT64_MAX;
            std::array<std::uint64_t, kVoices> at{};
            for (int v = 0; v < kVoices; ++v) {
                const auto i = static_cast<std::size_t>(v);
                at[i] = UINT64_MAX;
                const int t = segment.tracks[i];
                if (t < 0 || ended[i])
                    continue;
                const Score::Track& track = score.tracks()[static_cast<std::size_t>(t)];
                at[i] = LineStartFrame(next[i] < track.eventSteps.size() ? track.eventSteps[next[i]] : track.steps, tempo);
                frame = std::min(frame, at[i]);
            }
            if (frame == UINT64_MAX)
                break;
            stream.repeat(wait, frame - waited);
            waited = frame;
            for (int v = 0; v < kVoices; ++v) {
                const auto i = static_cast<std::size_t>(v);
                if (at[i] != frame)
                    continue;
                const Score::Track& track = score.tracks()[static_cast<std::size_t>(segment.tracks[i])];
                if (next[i] < track.eventSteps.size()) {
                    const NoteEvent bytes = trackEvent(track, next[i]++, v);
                    stream.put(bytes.data(), bytes.size());
                } else {
                    const std::uint8_t silence[] = {kPsgWrite, static_cast<std::uint8_t>(kAttenuationLatch[v] | 0x0F)};
                    stream.put(silence, sizeof silence);
                    ended[i] = true;
                }
            }
        }
        stream.repeat(wait, LineStartFrame(segment.steps, tempo) - waited);
    }
    stream.flush();
}

// Writes a checked score: nothing here can fail but the sink.
void writeScore(const Score& score, const Tempo& tempo, const RenderingSize& size, ByteSink& out)
{
    if (tempo.exact) {
        writeExactScore(score, tempo, size, out);
        return;
    }
    const std::uint64_t waits = size.steps > 0 ? static_cast<std::uint64_t>(std::max(StepFrames(tempo), 0L)) : 0;
    Buffered stream(out);
    const VgmHeaderBytes header = VgmHeader(size.bytes, size.samples);
    stream.put(header.data(), header.size());
    const std::uint8_t wait = tempo.pal ? kWaitPal : kWaitNtsc;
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
                    const NoteEvent bytes = trackEvent(track, i, v);
                    stream.put(bytes.data(), bytes.size());
                    ++i;
                }
            }
        }
        stream.repeat(wait, (segment.steps - waited) * waits);
    }
    stream.flush();
}

} // namespace

void RenderScore(const Score& score, const Tempo& tempo, ByteSink& out)
{
    writeScore(score, tempo, CheckRendering(score, tempo), out);
}

void RenderPattern(const Document& doc, ByteSink& out)
{
    GuardMemory([&] {
        RenderScore(Score(doc.voices[0], doc.voices[1], doc.voices[2], doc.tempo.exact), doc.tempo, out);
    });
}

void RenderMelody(Document& doc, ByteSink& out)
{
    GuardMemory([&] { RenderScore(Score(doc, doc.tempo.exact), doc.tempo, out); });
}

Bytes RenderVGM(const LineList& voice1, const LineList& voice2, const LineList& voice3,
                const Tempo& tempo)
{
    const Score score(voice1, voice2, voice3);
    const RenderingSize size = CheckRendering(score, tempo);
    Bytes file;
    file.reserve(static_cast<std::size_t>(size.bytes));
    BytesSink sink(file);
    writeScore(score, tempo, size, sink);
    return file;
}

void GenerateVGM(const LineList& voice1, const LineList& voice2, const LineList& voice3,
                 const Tempo& tempo, const std::string& path)
{
    GuardMemory([&] {
        VgmFile file(path, WriteFailure::Io);
        RenderScore(Score(voice1, voice2, voice3), tempo, file);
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
