#pragma once
// A sound bank: a game's songs and sound effects in one module for the BIOS sound routines, one
// _snd_table for every sound, a melody table per song, and a C header that names them.
#include "editor/document.h"
#include "model/errors.h"
#include "model/text_lines.h"
#include "module.h"

#include <cstddef>
#include <string>
#include <vector>

namespace sonorak {

// The BIOS takes sound numbers 1 to 61 (62 and 63 mean an effect routine running, an idle area).
inline constexpr int kLargestSoundNumber = 61;

// A song of the bank: its slots, melody lists and tempo.
struct BankSong {
    std::string name;
    Document doc;
};

// A sound effect: lines written as a voice's, played on one channel (0..2 the tone voices,
// kNoiseVoice the noise).
struct BankEffect {
    BankEffect() = default;
    BankEffect(std::string name, int voice, std::vector<std::string> lines, const Tempo& tempo = {})
        : name(std::move(name)), voice(voice), tempo(tempo)
    {
        this->lines.assign(std::move(lines));
    }
    BankEffect(std::string name, int voice, LineRange lines, const Tempo& tempo = {})
        : name(std::move(name)), voice(voice), tempo(tempo)
    {
        this->lines.assign(lines);
    }

    std::string name;
    int voice = 0;
    LineList lines;
    Tempo tempo;
};

struct Bank {
    std::vector<BankSong> songs;
    std::vector<BankEffect> effects;
    unsigned ramBase = kDefaultRamBase;
};

// A sound of the table, for the sizes the exporter prints.
struct BankSound {
    int number = 0;          // its place in _snd_table, from 1
    std::string label;       // the label of its note list
    std::string owner;       // the song and slot ("titre V1P1") or the effect it plays
    std::size_t bytes = 0;   // its note list's bytes; 0 when it shares an earlier sound's list
};

struct BankModule {
    TextLines module;
    TextLines header;
    std::vector<BankSound> sounds;
    std::vector<std::string> melodies; // each song's melody table, in the bank's order
    int areas = 0;            // the song data areas SOUND_INIT must be given
    std::size_t bytes = 0;    // the assembled module's bytes
};

// Why a bank cannot be made into a module: a name, the count of its sounds.
class BankError : public Error {
public:
    using Error::Error;
};

// Whether `name` can name a song or an effect: a C identifier of a letter, then letters, digits
// and "_", at most 40 characters (the module's labels are made of it).
bool IsSoundName(const std::string& name);
// Why `name` cannot name a song or an effect: the French text of the refusal.
std::string SoundNameRefusal(const std::string& name);

// The module and its header. A bank of one song and no effect at the default RAM base gives the
// song's own module ("Generer le code"), with _Melodie; otherwise the songs' melody tables are
// _Melodie_<name>, rows of six-bit sound numbers, and the effects' areas follow the music's, so
// that an effect takes its channel from the music. `guard` is the header's include guard.
// Throws BankError for a bank the BIOS cannot play, and as "Generer le code" does for a song.
BankModule GenerateBank(const Bank& bank, const std::string& guard);
// The sound number of effect `name` in `module`, 0 for none.
int EffectSound(const BankModule& module, const Bank& bank, const std::string& name);

// The header's include guard for a file name: "sounds.h" gives "SOUNDS_H".
std::string HeaderGuard(const std::string& fileName);

} // namespace sonorak
