#include "midi_file.h"

#include "model/errors.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonorak {
namespace {

const char* const kNotMidi = "Ce fichier n'est pas un fichier MIDI";
const char* const kTruncated = "Le fichier MIDI est tronqué";
const char* const kDamaged = "Le fichier MIDI est abîmé : une de ses pistes est illisible";
const char* const kNoNotes = "Le fichier MIDI ne contient aucune note";

unsigned readBig(std::string_view bytes, std::size_t at, int width)
{
    unsigned value = 0;
    for (int i = 0; i < width; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// Reads a variable-length quantity of at most four bytes at `at`; false when there is none.
bool readVarLength(std::string_view data, std::size_t& at, std::uint32_t& value)
{
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (at >= data.size())
            return false;
        const auto byte = static_cast<unsigned char>(data[at++]);
        value = value << 7 | (byte & 0x7Fu);
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// The latest tick the import reads. One delta time holds at most 0x0FFFFFFF, but deltas add up:
// a valid file may go past that; past this, the ticks would not fit the events' 32 bits.
constexpr std::int64_t kLastTick = std::numeric_limits<std::int32_t>::max();

// Where the reading of one track stands. Every track is read twice the same way: once to check
// it and count its events, once to hand its events out in time order among the other tracks'.
struct TrackReader {
    std::string_view data;
    std::size_t at = 0;
    unsigned running = 0;
    std::int64_t tick = 0;
    bool ended = false;

    // Reads up to the next event the import keeps into `event`: note, controller and pitch bend
    // messages, the tempo and the loop's marks; false at the end of the track. Throws MidiFileError where the data
    // is not a well-formed event list: an event past the chunk's end, running status with none to
    // run, a data byte of 0x80 or more, a system message, a tempo not of three bytes, no
    // end-of-track event last; and, as a limit, a tick past kLastTick. A tempo of 0 is skipped.
    bool next(MidiEvent& event)
    {
        while (!ended) {
            if (at >= data.size())
                throw MidiFileError(kDamaged); // no end-of-track event
            std::uint32_t delta = 0;
            if (!readVarLength(data, at, delta) || at >= data.size())
                throw MidiFileError(kDamaged);
            tick += delta;
            if (tick > kLastTick)
                throw MidiFileError("Le fichier MIDI dure trop longtemps pour l'import : un de ses événements vient "
                                    "après le tick " + std::to_string(kLastTick));
            unsigned status = static_cast<unsigned char>(data[at]);
            if (status & 0x80)
                ++at;
            else if (running == 0)
                throw MidiFileError(kDamaged);
            else
                status = running;
            if (status < 0xF0) {
                const std::size_t dataBytes = (status & 0xE0) == 0xC0 ? 1 : 2; // program, pressure: 1
                if (data.size() - at < dataBytes)
                    throw MidiFileError(kDamaged);
                for (std::size_t i = 0; i < dataBytes; ++i)
                    if (static_cast<unsigned char>(data[at + i]) & 0x80)
                        throw MidiFileError(kDamaged);
                const auto first = static_cast<unsigned char>(data[at]);
                const auto second = dataBytes > 1 ? static_cast<unsigned char>(data[at + 1]) : 0;
                at += dataBytes;
                running = status;
                event.tick = static_cast<std::int32_t>(tick);
                event.channel = static_cast<std::uint8_t>(status & 0x0F);
                event.a = first;
                event.b = static_cast<std::uint8_t>(second);
                switch (status & 0xF0) {
                case 0x90:
                    event.kind = second == 0 ? MidiEventKind::NoteOff : MidiEventKind::NoteOn;
                    return true;
                case 0x80:
                    event.kind = MidiEventKind::NoteOff;
                    return true;
                case 0xB0:
                    event.kind = MidiEventKind::Controller;
                    return true;
                case 0xE0:
                    event.kind = MidiEventKind::PitchBend;
                    return true;
                default:
                    continue; // key and channel pressure, program change
                }
            }
            running = 0; // meta and system exclusive events end running status
            unsigned type = 0;
            if (status == 0xFF) {
                if (at >= data.size())
                    throw MidiFileError(kDamaged);
                type = static_cast<unsigned char>(data[at++]);
            } else if (status != 0xF0 && status != 0xF7) {
                throw MidiFileError(kDamaged); // no other system message belongs in a file
            }
            std::uint32_t length = 0;
            if (!readVarLength(data, at, length) || length > data.size() - at)
                throw MidiFileError(kDamaged);
            const std::string_view body = data.substr(at, length);
            at += length;
            if (status != 0xFF)
                continue;
            if (type == 0x51) {
                if (length != 3)
                    throw MidiFileError(kDamaged);
                const unsigned microseconds = readBig(body, 0, 3);
                if (microseconds == 0)
                    continue; // a quarter note of no time: no tempo can be made of it, the last one holds
                event = {};
                event.tick = static_cast<std::int32_t>(tick);
                event.kind = MidiEventKind::Tempo;
                event.a = static_cast<std::int32_t>(microseconds);
                return true;
            }
            // Text (0x01) and marker (0x06) events that mark the loop.
            if ((type == 0x01 || type == 0x06) && (length == 9 || length == 7)) {
                std::string text(body);
                for (char& c : text)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (text == "loopstart" || text == "loopend") {
                    event = {};
                    event.tick = static_cast<std::int32_t>(tick);
                    event.kind = MidiEventKind::LoopMark;
                    event.a = text == "loopend";
                    return true;
                }
            }
            if (type == 0x2F) {
                if (length != 0 || at != data.size())
                    throw MidiFileError(kDamaged);
                ended = true;
            }
        }
        return false;
    }
};

// The header checked, and the tracks' data in file order; other chunk types are skipped, as
// the format asks.
std::vector<std::string_view> findTracks(std::string_view bytes, int& ticksPerQuarter)
{
    if (bytes.size() < 8 || bytes.substr(0, 4) != "MThd")
        throw MidiFileError(kNotMidi);
    const std::size_t headerLength = readBig(bytes, 4, 4);
    if (headerLength < 6)
        throw MidiFileError(kNotMidi);
    if (bytes.size() - 8 < headerLength)
        throw MidiFileError(kTruncated);
    const unsigned format = readBig(bytes, 8, 2);
    const unsigned tracks = readBig(bytes, 10, 2);
    const unsigned division = readBig(bytes, 12, 2);
    if (format == 2)
        throw MidiFileError("Les fichiers MIDI de format 2 (pistes indépendantes) ne sont pas "
                            "pris en charge");
    if (format > 2)
        throw MidiFileError(kNotMidi);
    if (format == 0 && tracks > 1)
        throw MidiFileError(kDamaged);
    if (division & 0x8000)
        throw MidiFileError("Les fichiers MIDI dont le temps est compté en images SMPTE ne sont "
                            "pas pris en charge");
    if (division == 0)
        throw MidiFileError(kNotMidi);
    if (tracks == 0)
        throw MidiFileError(kNoNotes);
    ticksPerQuarter = static_cast<int>(division);

    std::vector<std::string_view> found;
    std::size_t at = 8 + headerLength;
    while (found.size() < tracks) {
        if (bytes.size() - at < 8)
            throw MidiFileError(kTruncated);
        const std::size_t length = readBig(bytes, at + 4, 4);
        if (bytes.size() - at - 8 < length)
            throw MidiFileError(kTruncated);
        if (bytes.substr(at, 4) == "MTrk")
            found.push_back(bytes.substr(at + 8, length));
        at += 8 + length;
    }
    return found;
}

std::string tooLarge()
{
    return "Le fichier MIDI est trop grand (plus de " + std::to_string(kMaxMidiFileBytes >> 20) + " Mio)";
}

} // namespace

std::string ReadMidiStream(std::FILE* in, const std::string& name)
{
    std::string bytes;
    ReadMidiStream(in, name, bytes);
    return bytes;
}

void ReadMidiStream(std::FILE* in, const std::string& name, std::string& bytes)
{
    char buffer[65536];
    std::size_t n = 0;
    while (bytes.size() <= kMaxMidiFileBytes && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        bytes.append(buffer, n);
    if (std::ferror(in))
        throw FileOpenError(name, errno);
}

std::string ReadMidiBytes(const std::string& path)
{
    // Opening a FIFO for reading waits for a writer: open without waiting, then look at what
    // was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw FileOpenError(path, errno);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(::fdopen(fd, "rb"), std::fclose);
    if (!in) {
        const int code = errno;
        ::close(fd);
        throw FileOpenError(path, code);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throw FileOpenError(path, errno);
    if (!S_ISREG(info.st_mode))
        throw FileOpenError(path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    if (static_cast<unsigned long long>(info.st_size) > kMaxMidiFileBytes)
        throw MidiFileError(tooLarge());
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        throw FileOpenError(path, errno);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size) + 1);
    ReadMidiStream(in.get(), path, bytes);
    return bytes;
}

MidiFile ReadMidiFile(std::string_view bytes)
{
    if (bytes.size() > kMaxMidiFileBytes)
        throw MidiFileError(tooLarge());
    MidiFile file;
    const std::vector<std::string_view> tracks = findTracks(bytes, file.ticksPerQuarter);

    // First reading: every track checked whole, before any event is kept, and its events
    // counted, so the list is made once at its size.
    std::size_t count = 0;
    for (const std::string_view data : tracks) {
        TrackReader reader{data};
        MidiEvent event;
        while (reader.next(event)) {
            ++count;
            file.noteOns += event.kind == MidiEventKind::NoteOn;
        }
        file.endTick = std::max(file.endTick, reader.tick);
    }

    // Second reading: the tracks merged by tick, the earlier track first within a tick.
    std::vector<TrackReader> readers;
    readers.reserve(tracks.size());
    std::vector<MidiEvent> heads(tracks.size());
    using Entry = std::pair<std::int32_t, std::size_t>; // (tick, track)
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> order;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        readers.push_back(TrackReader{tracks[t]});
        if (readers[t].next(heads[t]))
            order.push({heads[t].tick, t});
    }
    file.events.reserve(count);
    while (!order.empty()) {
        const std::size_t t = order.top().second;
        order.pop();
        file.events.push_back(heads[t]);
        if (readers[t].next(heads[t]))
            order.push({heads[t].tick, t});
    }
    return file;
}

} // namespace sonorak
