#pragma once
// The tune as the console plays it: the sound data the editor generates, laid out as a cartridge
// holds it, played by the model of the BIOS sound routine (and, for the melody, of the melody
// routine shipped for the console), one frame at a time, into a VGM file of the chip writes.
#include "codegen/bank.h"
#include "editor/document.h"
#include "model/errors.h"
#include "model/text_lines.h"
#include "os7/os7_sound.h"
#include "vgm/vgm_writer.h"

#include <map>
#include <memory>
#include <string>

namespace sonorak::os7 {

// Where the cartridge's code and data begin.
inline constexpr std::uint16_t kCartridge = 0x8000;
// Where a cartridge holds the module: after its 0x30 bytes of header and vectors, the compiled
// routine and the example's main (console/example, linked with --code-loc 0x8030 as
// sonorak_melody(3) shows). What lies past the module is unprogrammed ROM, which reads 0xFF.
// The routine's test links that cartridge and checks this address against the linker's map:
// a change of the routine's or the example's size moves it.
inline constexpr std::uint16_t kModuleOrigin = 0x826C;
// The bytes of the module the cartridge holds after the routine.
inline constexpr std::size_t kModuleRoom = 0x10000 - kModuleOrigin;
// The song data areas of a module, as the console routine's melody_init() gives SOUND_INIT:
// "vide", the three tone voices and the noise.
inline constexpr int kSongAreas = kVoiceLists + 1;

// A module too large for the 32 KiB of a cartridge, or for what the routine leaves of them:
// the console cannot play it.
class ConsoleMemoryError : public Error {
public:
    explicit ConsoleMemoryError(std::size_t bytes);
};

// A console running a module: the BIOS model and the melody routine over its memory.
class Console {
public:
    // Lays out `module` in the cartridge as the example cartridge holds it (from kModuleOrigin,
    // 0xFF after it) and calls SOUND_INIT with the module's _snd_table and `areas` song data
    // areas. Throws ConsoleMemoryError when it does not fit in the room after the routine.
    Console(const TextLines& module, int areas);
    ~Console();

    // The bytes SOUND_INIT sent.
    const std::vector<std::uint8_t>& initBytes() const { return m_init; }
    // Tells `listener` (none when null) of the songs started, the notes loaded and the melody
    // rows begun from now on.
    void listen(NoteListener* listener) { m_sound->listen(listener); }
    // Starts the module's _Melodie with the melody routine.
    void startMelody();
    // The address of a label of the module ("_Melodie_titre"); throws InvalidLineError for none.
    std::uint16_t address(const std::string& label) const;
    // The sound routine's song_start, song_stop, sound_play, sound_stop and sound_playing.
    void startSong(std::uint16_t table);
    void stopSong();
    void playSound(int sound);
    void stopSound(int sound);
    bool soundPlaying(int sound) const;
    // PLAY_IT of one song.
    void playIt(int song);
    // One frame of the NMI: PLAY_SONGS (its bytes appended to `sent`), SOUND_MAN, then the
    // melody routine.
    void frame(std::vector<std::uint8_t>& sent);
    // Whether a song still plays.
    bool playing() const;
    // melody_playing(): false once melody_stop() or a tune that ends has had its last row.
    bool melodyPlaying() const;
    // The frames one pass of _Melodie, or of the melody table at `table`, lasts: the sum of its
    // rows up to its end word.
    std::uint64_t melodyFrames() const { return melodyFrames(m_melodie); }
    std::uint64_t melodyFrames(std::uint16_t table) const;
    // The frames of _Melodie's rows before its loop row, where a pass goes on after the first;
    // -1 when it starts again from its first row or ends.
    std::int64_t melodyLoopFrame() const;

private:
    std::unique_ptr<Memory> m_memory;
    std::unique_ptr<Os7Sound> m_sound;
    std::unique_ptr<class MelodyRoutine> m_melody;
    std::uint16_t m_sndTable = 0, m_melodie = 0;
    std::vector<std::uint8_t> m_init;
    std::size_t m_size = 0;
    std::map<std::string, std::uint16_t> m_labels;
};

// The melody (the generated module's _Melodie, one pass) as the console plays it. Reads the
// document and changes nothing; throws as "Generer le code" does. With a `timeline` and without
// "Tempo précis", records where its lines sound as the console plays them (with it the console
// keeps the editor's timing, which RenderTune gives). Gives the length rendered.
std::uint64_t RenderConsoleMelody(const Document& doc, ByteSink& out, Timeline* timeline = nullptr);
// The three voice lists' sound data ("Generer Code"), started together, until each has ended,
// and its timeline as the melody's. Gives the length rendered.
std::uint64_t RenderConsolePattern(const Document& doc, ByteSink& out, Timeline* timeline = nullptr);

// An effect of a bank started at a frame: it starts before that frame's NMI, so it is heard from
// that frame on.
struct BankTrigger {
    std::uint64_t frame = 0;
    std::string effect;
};

// Song `song` of the bank (none when empty: the effects alone) as the console plays it from the
// bank's module, through the BIOS model and the console's sound routine, with the effects
// started at their frames: one pass of the song, longer while an effect still plays. Throws
// InvalidLineError naming a song or an effect the bank does not have, and as GenerateBank does.
// Gives the length rendered.
std::uint64_t RenderConsoleBank(const Bank& bank, const std::string& song, std::vector<BankTrigger> triggers,
                                ByteSink& out);

} // namespace sonorak::os7
