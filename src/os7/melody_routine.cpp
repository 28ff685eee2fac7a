#include "melody_routine.h"

namespace sonorak::os7 {

std::uint16_t MelodyRoutine::word(std::uint16_t address) const
{
    return static_cast<std::uint16_t>(byte(address) | byte(static_cast<std::uint16_t>(address + 1)) << 8);
}

// area_of: the sound's 10-byte song data area, from its entry in _snd_table.
std::uint16_t MelodyRoutine::areaOf(std::uint8_t sound) const
{
    return word(static_cast<std::uint16_t>(m_sndTable + 4 * (sound - 1) + 2));
}

// start_sound: the sound's area is marked free first, so that PLAY_IT starts the sound again
// even when its last run has not ended (the BIOS ignores PLAY_IT of a song still playing).
void MelodyRoutine::startSound(std::uint8_t sound)
{
    if (sound == 0)
        return; // no such sound: a row naming a line that is no slot
    m_memory[areaOf(sound)] = 0xFF;
    m_sound.playIt(sound);
}

// free_sound: a sound still in its area stops. The BIOS does not see it: the channel keeps
// pointing at the freed area, and is silent, until the channel owners are worked out again
// (update_owners: PLAY_IT of "vide", an end byte alone, which ends as it starts).
void MelodyRoutine::freeSound(std::uint8_t sound)
{
    const std::uint16_t area = areaOf(sound);
    if (sound != 0 && (byte(area) & 0x3F) == sound)
        m_memory[area] = 0xFF;
}

// begin_row: a row is a frame count word, then a byte with the number of sounds less one in
// bits 7-6 and the first sound in bits 5-0, then one byte for each further sound. The table ends
// with an address within it, at or before the end word: the first row's, the loop row's, or the
// end word's own when the tune ends. Rows of 0 frames start their sounds and go on at once; a
// pass that reaches the end word twice without a row to wait on stops.
void MelodyRoutine::beginRow()
{
    bool wrapped = false;
    for (;;) {
        const std::uint16_t frames = word(m_row);
        if (isTableEnd(frames, m_row)) {
            m_row = frames;
            if (wrapped) {
                m_playing = false;
                return;
            }
            wrapped = true;
            continue;
        }
        m_row = static_cast<std::uint16_t>(m_row + 2);
        if (NoteListener* listener = m_sound.listener())
            listener->rowBegun();
        const std::uint8_t first = byte(m_row++);
        const int sounds = (first >> 6) + 1;
        startSound(first & 0x3F);
        for (int i = 1; i < sounds; ++i)
            startSound(byte(m_row++));
        ++m_rowsBegun;
        if (frames != 0) {
            m_left = frames;
            return;
        }
    }
}

// song_stop: every sound the table names is freed, then the owners worked out again.
void MelodyRoutine::stopSong()
{
    std::uint16_t p = m_table;
    m_playing = false;
    if (p == 0)
        return;
    while (!isTableEnd(word(p), p)) {
        const std::uint8_t first = byte(static_cast<std::uint16_t>(p + 2));
        const int sounds = (first >> 6) + 1;
        freeSound(first & 0x3F);
        p = static_cast<std::uint16_t>(p + 3);
        for (int i = 1; i < sounds; ++i)
            freeSound(byte(p++));
    }
    updateOwners();
}

void MelodyRoutine::startSong(std::uint16_t table)
{
    stopSong();
    m_table = table;
    m_row = table;
    m_playing = true;
    m_rowsBegun = 0;
    beginRow();
}

void MelodyRoutine::frame()
{
    if (m_playing && --m_left == 0)
        beginRow();
}

void MelodyRoutine::stopSound(std::uint8_t sound)
{
    freeSound(sound);
    updateOwners();
}

bool MelodyRoutine::soundPlaying(std::uint8_t sound) const
{
    return (byte(areaOf(sound)) & 0x3F) == sound;
}

} // namespace sonorak::os7
