#include "melody_routine.h"

namespace sonorak::os7 {

std::uint16_t MelodyRoutine::word(std::uint16_t address) const
{
    return static_cast<std::uint16_t>(byte(address) | byte(static_cast<std::uint16_t>(address + 1)) << 8);
}

// start_sound: the sound's area is marked free first, so that PLAY_IT starts the sound again
// even when its last run has not ended (the BIOS ignores PLAY_IT of a song still playing).
void MelodyRoutine::startSound(std::uint8_t sound)
{
    if (sound == 0)
        return; // no such sound: a row naming a line that is no slot
    const std::uint16_t area = word(static_cast<std::uint16_t>(m_sndTable + 4 * (sound - 1) + 2));
    m_memory[area] = 0xFF;
    m_sound.playIt(sound);
}

// begin_row: a row is a frame count word, then a byte with the number of sounds less one in
// bits 7-6 and the first sound in bits 3-0, then one byte for each further sound. The table ends
// with an address within it, at or before the end word: the first row's, the loop row's, or the
// end word's own when the tune ends. Rows of 0 frames start their sounds and go on at once; a
// pass that reaches the end word twice without a row to wait on stops.
void MelodyRoutine::beginRow()
{
    bool wrapped = false;
    for (;;) {
        const std::uint16_t frames = word(m_row);
        if (frames >= m_melodie && frames <= m_row) {
            m_row = frames;
            if (wrapped) {
                m_playing = false;
                return;
            }
            wrapped = true;
            continue;
        }
        m_row = static_cast<std::uint16_t>(m_row + 2);
        const std::uint8_t first = byte(m_row++);
        const int sounds = (first >> 6) + 1;
        startSound(first & 0x0F);
        for (int i = 1; i < sounds; ++i)
            startSound(byte(m_row++));
        ++m_rowsBegun;
        if (frames != 0) {
            m_left = frames;
            return;
        }
    }
}

void MelodyRoutine::start()
{
    m_row = m_melodie;
    m_playing = true;
    m_rowsBegun = 0;
    beginRow();
}

void MelodyRoutine::frame()
{
    if (m_playing && --m_left == 0)
        beginRow();
}

} // namespace sonorak::os7
