#include "vgm_writer.h"

#include "files/text_file.h"
#include "model/errors.h"
#include "model/note_line.h"
#include "model/tone_table.h"

#include <algorithm>

namespace sonorak {
namespace {

constexpr std::size_t kHeaderSize = 0x40;
constexpr std::uint32_t kVersion = 0x150;
constexpr std::uint32_t kSn76489Clock = 3579545;
constexpr std::uint32_t kRate = 60;
constexpr std::uint16_t kFeedback = 0x0003;
constexpr std::uint8_t kShiftWidth = 15;
constexpr std::uint32_t kDataOffset = 0x0C; // relative to 0x34: the stream starts at 0x40

constexpr std::uint8_t kWaitNtsc = 0x62; // 735 samples, 1/60 s
constexpr std::uint8_t kWaitPal = 0x63;  // 882 samples, 1/50 s
constexpr std::uint8_t kPsgWrite = 0x50;

// Latch bytes of the three tone channels: attenuation and tone period.
constexpr std::uint8_t kAttenuationLatch[] = {0x90, 0xB0, 0xD0};
constexpr std::uint8_t kToneLatch[] = {0x80, 0xA0, 0xC0};

void put32(Bytes& file, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The three chip writes of a note line on channel `voice`. Every byte is kept within its own
// channel: a data byte with bit 7 set, or an attenuation above 15, would latch another register.
void appendNoteEvent(Bytes& file, const std::string& line, int voice)
{
    const int octave = ParseOctave(line);
    const long volume = HexToInt(TrimControl(ParseVolume(line)));
    const int period = TonePeriod(ParseNoteName(line), octave);
    if (period < 0)
        throw InvalidLineError(line);
    const std::uint8_t bytes[] = {
        kPsgWrite, static_cast<std::uint8_t>(kAttenuationLatch[voice] | std::min(volume, 15L)),
        kPsgWrite, static_cast<std::uint8_t>(kToneLatch[voice] | (period & 0x0F)),
        kPsgWrite, static_cast<std::uint8_t>((period >> 4) & 0x7F),
    };
    file.insert(file.end(), std::begin(bytes), std::end(bytes));
}

const std::string& stepLine(const LineList& list, int step)
{
    static const std::string kEmpty(kEmptyLine);
    return step < list.count() ? list.at(step) : kEmpty;
}

} // namespace

std::uint64_t RenderedSampleCount(int steps, const Tempo& tempo)
{
    if (steps <= 0)
        return 0;
    const std::uint64_t waits = static_cast<std::uint64_t>(std::max(StepFrames(tempo), 0L));
    return static_cast<std::uint64_t>(steps) * waits * (tempo.pal ? 882u : 735u);
}

Bytes RenderVGM(const LineList& voice1, const LineList& voice2, const LineList& voice3,
                const Tempo& tempo)
{
    Bytes file;
    RenderVGM(voice1, voice2, voice3, tempo, file);
    return file;
}

void RenderVGM(const LineList& voice1, const LineList& voice2, const LineList& voice3,
               const Tempo& tempo, Bytes& file)
{
    file.assign(kHeaderSize, 0);
    file[0] = 'V';
    file[1] = 'g';
    file[2] = 'm';
    file[3] = ' ';
    put32(file, 0x08, kVersion);
    put32(file, 0x0C, kSn76489Clock);
    put32(file, 0x24, kRate);
    file[0x28] = static_cast<std::uint8_t>(kFeedback & 0xFF);
    file[0x29] = static_cast<std::uint8_t>(kFeedback >> 8);
    file[0x2A] = kShiftWidth;
    put32(file, 0x34, kDataOffset);

    const LineList* voices[] = {&voice1, &voice2, &voice3};
    const int steps = voice1.count();
    const long waits = steps > 0 ? std::max(StepFrames(tempo), 0L) : 0;
    const std::uint8_t wait = tempo.pal ? kWaitPal : kWaitNtsc;
    file.reserve(kHeaderSize + static_cast<std::size_t>(steps) * (static_cast<std::size_t>(waits) + 6));

    for (int step = 0; step < steps; ++step) {
        file.insert(file.end(), static_cast<std::size_t>(waits), wait);
        for (int v = 0; v < 3; ++v) {
            const std::string& line = stepLine(*voices[v], step);
            if (TrimControl(line).empty() || ReadsAsEmptyLine(line) || ReadsAsContinuationLine(line))
                continue;
            appendNoteEvent(file, line, v);
        }
    }
    put32(file, 0x04, static_cast<std::uint32_t>(file.size() - 4));
    put32(file, 0x18, static_cast<std::uint32_t>(RenderedSampleCount(steps, tempo)));
}

void GenerateVGM(const LineList& voice1, const LineList& voice2, const LineList& voice3,
                 const Tempo& tempo, const std::string& path)
{
    // One work buffer for every rendering: long tunes touch no fresh memory the second time.
    static Bytes file;
    RenderVGM(voice1, voice2, voice3, tempo, file);
    WriteFileReplacing(path, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()),
                       WriteFailure::Io);
}

} // namespace sonorak
