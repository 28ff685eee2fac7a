#include "midi_file.h"

#include "model/errors.h"

#include <glib.h>
#include <smf.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace sonorak {
namespace {

const char* const kNotMidi = "Ce fichier n'est pas un fichier MIDI";
const char* const kTruncated = "Le fichier MIDI est tronqué";
const char* const kDamaged = "Le fichier MIDI est abîmé : une de ses pistes est illisible";

unsigned readBig(std::string_view bytes, std::size_t at, int width)
{
    unsigned value = 0;
    for (int i = 0; i < width; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The header and the chunk lengths, checked before the library sees the bytes: the library
// reads what it can of a short file and carries on, where an import must refuse it.
int checkStructure(std::string_view bytes)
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
    if (division & 0x8000)
        throw MidiFileError("Les fichiers MIDI dont le temps est compté en images SMPTE ne sont "
                            "pas pris en charge");
    if (division == 0)
        throw MidiFileError(kNotMidi);
    std::size_t at = 8 + headerLength;
    for (unsigned found = 0; found < tracks;) {
        if (bytes.size() - at < 8)
            throw MidiFileError(kTruncated);
        const std::size_t length = readBig(bytes, at + 4, 4);
        if (bytes.size() - at - 8 < length)
            throw MidiFileError(kTruncated);
        if (bytes.substr(at, 4) == "MTrk")
            ++found;
        at += 8 + length;
    }
    return static_cast<int>(tracks);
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

MidiFile ReadMidiFile(std::string_view bytes)
{
    if (bytes.size() > kMaxMidiFileBytes)
        throw MidiFileError("Le fichier MIDI est trop grand (plus de " +
                            std::to_string(kMaxMidiFileBytes >> 20) + " Mio)");
    const int tracks = checkStructure(bytes);

    LibraryLog log;
    std::unique_ptr<smf_t, SmfDeleter> smf(
        smf_load_from_memory(bytes.data(), static_cast<int>(bytes.size())));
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
