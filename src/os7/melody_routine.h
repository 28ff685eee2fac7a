#pragma once
// The console's sound routine, as shipped in console/sonorak_sound.c (and, for a one-song
// module, console/sonorak_melody.c over it), modelled on the BIOS model: it walks a song's melody
// table row by row, starts each sound of a row with PLAY_IT and waits the row's frames, and plays
// and stops sounds by their number. The two are the same logic, function for function; change
// them together.
#include "os7_sound.h"

namespace sonorak::os7 {

class MelodyRoutine {
public:
    MelodyRoutine(Os7Sound& sound, Memory& memory, std::uint16_t sndTable, std::uint16_t melodie)
        : m_sound(sound), m_memory(memory), m_sndTable(sndTable), m_melodie(melodie) {}

    // melody_start: song_start of the module's _Melodie.
    void start() { startSong(m_melodie); }
    // song_start: the song playing stops, the first row's sounds of `table` start now, heard
    // from the next PLAY_SONGS.
    void startSong(std::uint16_t table);
    // song_frame: called once a frame, after SOUND_MAN.
    void frame();
    // melody_stop: no further row starts; the sounds playing end on their own.
    void stop() { m_playing = false; }
    // song_stop: no further row starts, and the song's sounds stop now.
    void stopSong();
    bool playing() const { return m_playing; }
    // sound_play, sound_stop, sound_playing: a sound by its number.
    void playSound(std::uint8_t sound) { startSound(sound); }
    void stopSound(std::uint8_t sound);
    bool soundPlaying(std::uint8_t sound) const;
    // Rows begun so far, the first one included.
    long rowsBegun() const { return m_rowsBegun; }

private:
    std::uint8_t byte(std::uint16_t address) const { return m_memory[address]; }
    std::uint16_t word(std::uint16_t address) const;
    std::uint16_t areaOf(std::uint8_t sound) const;
    void startSound(std::uint8_t sound);
    void freeSound(std::uint8_t sound);
    void updateOwners() { m_sound.playIt(1); }
    // is_table_end: the end word is the one address within the table at or before itself.
    bool isTableEnd(std::uint16_t word, std::uint16_t at) const { return word >= m_table && word <= at; }
    void beginRow();

    Os7Sound& m_sound;
    Memory& m_memory;
    std::uint16_t m_sndTable;
    std::uint16_t m_melodie;
    std::uint16_t m_table = 0;
    std::uint16_t m_row = 0;
    std::uint16_t m_left = 0;
    bool m_playing = false;
    long m_rowsBegun = 0;
};

} // namespace sonorak::os7
