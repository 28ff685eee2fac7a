#pragma once
// The console's melody routine, as shipped in console/sonorak_melody.c, modelled on the BIOS
// model: it walks a module's _Melodie row by row, starts each sound of a row with PLAY_IT and
// waits the row's frames. The two are the same logic, function for function; change them together.
#include "os7_sound.h"

namespace sonorak::os7 {

class MelodyRoutine {
public:
    MelodyRoutine(Os7Sound& sound, Memory& memory, std::uint16_t sndTable, std::uint16_t melodie)
        : m_sound(sound), m_memory(memory), m_sndTable(sndTable), m_melodie(melodie) {}

    // melody_start: the first row's sounds start now, heard from the next PLAY_SONGS.
    void start();
    // melody_frame: called once a frame, after SOUND_MAN.
    void frame();
    // melody_stop: no further row starts; the sounds playing end on their own.
    void stop() { m_playing = false; }
    bool playing() const { return m_playing; }
    // Rows begun so far, the first one included.
    long rowsBegun() const { return m_rowsBegun; }

private:
    std::uint8_t byte(std::uint16_t address) const { return m_memory[address]; }
    std::uint16_t word(std::uint16_t address) const;
    void startSound(std::uint8_t sound);
    void beginRow();

    Os7Sound& m_sound;
    Memory& m_memory;
    std::uint16_t m_sndTable;
    std::uint16_t m_melodie;
    std::uint16_t m_row = 0;
    std::uint16_t m_left = 0;
    bool m_playing = false;
    long m_rowsBegun = 0;
};

} // namespace sonorak::os7
