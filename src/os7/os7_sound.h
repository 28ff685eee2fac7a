#pragma once
// A model of the console BIOS's sound routines (OS7): SOUND_INIT, PLAY_IT, SOUND_MAN and
// PLAY_SONGS over the song table and the 10-byte song data areas in console memory, giving the
// bytes PLAY_SONGS sends to the SN76489 each frame. It follows the routines' documented
// behaviour step for step, so that what the editor plays can be checked against what the
// console plays, frame by frame.
//
// Points the documents leave open, and what is chosen here:
// - The game's NMI calls PLAY_SONGS, then SOUND_MAN (most cartridges do), then the melody
//   routine: frame() below does the first two.
// - A special-effect note (a Z80 routine of the game's) cannot be run: it ends the song here.
// - A data byte with bit 7 set is sent as it is; what the chip makes of it is the chip model's
//   business (chip::Registers).
// - The chip before SOUND_INIT: periods 0, every channel silent.
#include <array>
#include <cstdint>
#include <vector>

namespace sonorak::os7 {

// Console memory: the cartridge, the 1 KiB of RAM and the rest, as one 64 KiB space.
using Memory = std::array<std::uint8_t, 0x10000>;

// The BIOS's sound entry points, as a console program calls them.
inline constexpr std::uint16_t kPlaySongs = 0x1F61;
inline constexpr std::uint16_t kSoundInit = 0x1FEE;
inline constexpr std::uint16_t kPlayIt = 0x1FF1;
inline constexpr std::uint16_t kSoundMan = 0x1FF4;

// Told what the routines do to the song data areas, for a player that follows the notes.
class NoteListener {
public:
    virtual ~NoteListener() = default;
    // PLAY_IT starts song `song` in `area`; its first note is loaded next.
    virtual void started(std::uint16_t area, int song) = 0;
    // LOAD_NEXT_NOTE has read the area's next note, or its end.
    virtual void loaded(std::uint16_t area) = 0;
    // The melody routine begins its next row; the row's sounds start next.
    virtual void rowBegun() {}
};

class Os7Sound {
public:
    explicit Os7Sound(Memory& memory) : m_memory(memory) {}

    // Tells `listener` (none when null) of the songs started and the notes loaded from now on.
    void listen(NoteListener* listener) { m_listener = listener; }
    NoteListener* listener() const { return m_listener; }

    // SOUND_INIT: `table` is the song table, `areas` the number of 10-byte song data areas laid
    // out from song 1's area on. Marks them inactive and sends the four "off" bytes.
    void soundInit(std::uint16_t table, int areas, std::vector<std::uint8_t>& sent);
    // PLAY_IT: starts song `song` (1..61) unless it is the one its area plays already.
    void playIt(int song);
    // SOUND_MAN: one frame of every active area: sweeps, durations, next notes.
    void soundMan();
    // PLAY_SONGS: appends to `sent` what the four channels send this frame.
    void playSongs(std::vector<std::uint8_t>& sent);

    // Whether any area is still playing a song.
    bool playing() const;

private:
    std::uint8_t& at(std::uint32_t address) { return m_memory[address & 0xFFFF]; }
    std::uint16_t word(std::uint32_t address) const;
    std::uint16_t firstArea() const { return word(m_table + 2u); }
    void loadNextNote(std::uint16_t area);
    void processArea(std::uint16_t area);
    void updateChannelPointers();

    Memory& m_memory;
    NoteListener* m_listener = nullptr;
    std::uint16_t m_table = 0;
    // The area each channel sounds (0 noise, 1..3 tone 1..3), 0 for none.
    std::array<std::uint16_t, 4> m_channel{};
    std::uint8_t m_savedNoise = 0xFF;
};

} // namespace sonorak::os7
