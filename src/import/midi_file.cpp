#include "midi_file.h"

#include "model/errors.h"

#include <glib.h>
#include <smf.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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

void appendVarLength(std::string& out, std::uint32_t value)
{
    char bytes[4];
    int n = 0;
    do {
        bytes[n++] = static_cast<char>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1)
        out += static_cast<char>(bytes[--n] | 0x80);
    out += bytes[0];
}

void appendBig(std::string& out, std::uint32_t value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
}

// The latest tick a file may use: what four bytes of variable length hold.
constexpr std::int64_t kLastTick = 0x0FFFFFFF;

// Checks one track chunk's data and appends to `out` the events the import reads: note, controller
// and pitch bend messages, each with its status byte, the tempo, and the end of the track, with
// the times of the events left out added to the next one kept. False when the data is not a
// well-formed event list: an event past the chunk's end, running status with none to run, a data
// byte of 0x80 or more, a system message, a tempo not of three bytes, no end-of-track event last.
bool copyTrack(std::string_view data, std::string& out)
{
    std::size_t at = 0;
    unsigned running = 0;
    std::int64_t tick = 0;
    std::int64_t written = 0;
    const auto keep = [&](std::string_view event) {
        appendVarLength(out, static_cast<std::uint32_t>(tick - written));
        written = tick;
        out += event;
    };
    while (at < data.size()) {
        std::uint32_t delta = 0;
        if (!readVarLength(data, at, delta) || at >= data.size())
            return false;
        tick += delta;
        if (tick > kLastTick)
            return false;
        unsigned status = static_cast<unsigned char>(data[at]);
        if (status & 0x80)
            ++at;
        else if (running == 0)
            return false;
        else
            status = running;
        if (status < 0xF0) {
            const std::size_t dataBytes = (status & 0xE0) == 0xC0 ? 1 : 2; // program, pressure: 1
            if (data.size() - at < dataBytes)
                return false;
            for (std::size_t i = 0; i < dataBytes; ++i)
                if (static_cast<unsigned char>(data[at + i]) & 0x80)
                    return false;
            const unsigned kind = status & 0xF0;
            if (kind == 0x80 || kind == 0x90 || kind == 0xB0 || kind == 0xE0)
                keep(std::string(1, static_cast<char>(status)) + std::string(data.substr(at, dataBytes)));
            at += dataBytes;
            running = status;
            continue;
        }
        running = 0; // meta and system exclusive events end running status
        unsigned type = 0;
        if (status == 0xFF) {
            if (at >= data.size())
                return false;
            type = static_cast<unsigned char>(data[at++]);
        } else if (status != 0xF0 && status != 0xF7) {
            return false; // no other system message belongs in a file
        }
        std::uint32_t length = 0;
        if (!readVarLength(data, at, length) || length > data.size() - at)
            return false;
        const std::string_view body = data.substr(at, length);
        at += length;
        if (status != 0xFF)
            continue;
        if (type == 0x51) {
            if (length != 3)
                return false;
            keep(std::string("\xFF\x51\x03", 3) + std::string(body));
        } else if (type == 0x2F) {
            if (length != 0 || at != data.size())
                return false;
            keep(std::string("\xFF\x2F\x00", 3));
            return true;
        }
    }
    return false; // no end-of-track event
}

// Checks the header, the chunks and every track's events, and gives back the file again with
// only what the import reads. The library stops the whole program on an assertion where an
// event runs past its track or a system exclusive message starts with 0xF7, and reads what it
// can of a short file, where an import must refuse it; so it only ever sees this clean copy.
std::string cleanCopy(std::string_view bytes)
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

    std::string copy("MThd", 4);
    appendBig(copy, 6, 4);
    appendBig(copy, format, 2);
    appendBig(copy, tracks, 2);
    appendBig(copy, division, 2);
    std::size_t at = 8 + headerLength;
    for (unsigned found = 0; found < tracks;) {
        if (bytes.size() - at < 8)
            throw MidiFileError(kTruncated);
        const std::size_t length = readBig(bytes, at + 4, 4);
        if (bytes.size() - at - 8 < length)
            throw MidiFileError(kTruncated);
        if (bytes.substr(at, 4) == "MTrk") { // other chunk types are skipped, as the format asks
            std::string events;
            if (!copyTrack(bytes.substr(at + 8, length), events))
                throw MidiFileError(kDamaged);
            copy += "MTrk";
            appendBig(copy, static_cast<std::uint32_t>(events.size()), 4);
            copy += events;
            ++found;
        }
        at += 8 + length;
    }
    return copy;
}

// The library reports what it cannot read through GLib's log, in English, and reads on: an event
// cut short ends its track there. The import keeps those lines off the terminal and refuses the
// file when one of them was an error, saying so once, in French.
void noteLibraryLog(const gchar*, GLogLevelFlags level, const gchar*, gpointer failed)
{
    if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL))
        *static_cast<bool*>(failed) = true;
}

class LibraryLog {
public:
    LibraryLog()
        : m_id(g_log_set_handler("libsmf",
                                 static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL |
                                                             G_LOG_FLAG_RECURSION),
                                 noteLibraryLog, &m_failed)) {}
    ~LibraryLog() { g_log_remove_handler("libsmf", m_id); }
    LibraryLog(const LibraryLog&) = delete;
    LibraryLog& operator=(const LibraryLog&) = delete;

    // Whether the library reported an error since this was made.
    bool failed() const { return m_failed; }

private:
    bool m_failed = false;
    guint m_id;
};

// smf_delete takes each event out of its track one at a time, searching the track's array for
// it, which grows with the square of the events: 10,000 notes took a tenth of a second. The
// events are detached from their tracks first, in one step, and deleted on their own.
struct SmfDeleter {
    void operator()(smf_t* smf) const
    {
        for (int number = 1; number <= smf->number_of_tracks; ++number) {
            smf_track_t* track = smf_get_track_by_number(smf, number);
            std::vector<smf_event_t*> events;
            events.reserve(track->events_array->len);
            for (guint i = 0; i < track->events_array->len; ++i)
                events.push_back(static_cast<smf_event_t*>(g_ptr_array_index(track->events_array, i)));
            g_ptr_array_set_size(track->events_array, 0);
            track->number_of_events = 0;
            track->next_event_number = -1;
            for (smf_event_t* event : events) {
                event->track = nullptr;
                smf_event_delete(event);
            }
        }
        smf_delete(smf);
    }
};

void addEvent(MidiFile& file, const smf_event_t& event)
{
    const unsigned char* data = event.midi_buffer;
    const int length = event.midi_buffer_length;
    if (length < 1)
        return;
    MidiEvent out;
    out.tick = event.time_pulses;
    if (data[0] == 0xFF) {
        // A meta event: FF type length data; the tempo holds three bytes of microseconds.
        if (length >= 6 && data[1] == 0x51 && data[2] == 3) {
            out.kind = MidiEventKind::Tempo;
            out.a = static_cast<int>(data[3] << 16 | data[4] << 8 | data[5]);
            file.events.push_back(out);
        }
        return;
    }
    if (data[0] < 0x80 || data[0] >= 0xF0 || length < 2)
        return;
    out.channel = data[0] & 0x0F;
    out.a = data[1] & 0x7F;
    out.b = length >= 3 ? data[2] & 0x7F : 0;
    switch (data[0] & 0xF0) {
    case 0x90:
        out.kind = out.b == 0 ? MidiEventKind::NoteOff : MidiEventKind::NoteOn;
        break;
    case 0x80:
        out.kind = MidiEventKind::NoteOff;
        break;
    case 0xB0:
        out.kind = MidiEventKind::Controller;
        break;
    case 0xE0:
        out.kind = MidiEventKind::PitchBend;
        break;
    default:
        return;
    }
    if (out.kind != MidiEventKind::PitchBend && length < 3)
        return;
    file.events.push_back(out);
}

} // namespace

std::string ReadMidiStream(std::FILE* in, const std::string& name)
{
    std::string bytes;
    char buffer[65536];
    std::size_t n = 0;
    while (bytes.size() <= kMaxMidiFileBytes && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        bytes.append(buffer, n);
    if (std::ferror(in))
        throw FileOpenError(name);
    return bytes;
}

std::string ReadMidiBytes(const std::string& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!in)
        throw FileOpenError(path);
    return ReadMidiStream(in.get(), path);
}

MidiFile ReadMidiFile(std::string_view bytes)
{
    if (bytes.size() > kMaxMidiFileBytes)
        throw MidiFileError("Le fichier MIDI est trop grand (plus de " +
                            std::to_string(kMaxMidiFileBytes >> 20) + " Mio)");
    const std::string copy = cleanCopy(bytes);
    const int tracks = static_cast<int>(readBig(copy, 10, 2));

    LibraryLog log;
    std::unique_ptr<smf_t, SmfDeleter> smf(
        smf_load_from_memory(copy.data(), static_cast<int>(copy.size())));
    if (!smf || log.failed() || smf->number_of_tracks != tracks)
        throw MidiFileError(kDamaged);

    MidiFile file;
    file.ticksPerQuarter = smf->ppqn;
    file.endTick = smf_get_length_pulses(smf.get());
    smf_rewind(smf.get());
    while (const smf_event_t* event = smf_get_next_event(smf.get()))
        addEvent(file, *event);
    return file;
}

} // namespace sonorak
