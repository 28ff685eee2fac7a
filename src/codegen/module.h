#pragma once
// The code views: the sound data of the three voices, and the assembler module of the tune.
#include "editor/document.h"
#include "model/errors.h"
#include "sound_data.h"

namespace sonorak {

// The longest melody row, in frames: the module gives its length in a 16-bit word (.dw).
inline constexpr long kLongestMelodyRowFrames = 0xFFFF;

// A melody row longer than the 16-bit word that gives its length in the module.
class MelodyRowTooLongError : public Error {
public:
    MelodyRowTooLongError(long row, long frames);
};

// The console RAM of the BIOS's sound areas: 10 bytes each from 0x702b, as the sound table
// names them. SoundArea gives the address of area `area` (from 0) as the table writes it:
// "0x702b", "0x702b+10", ...
inline constexpr unsigned kDefaultRamBase = 0x702b;
// The console's 1 KiB of RAM, [kRamStart, kRamEnd): the sound areas must stay inside it.
inline constexpr unsigned kRamStart = 0x7000, kRamEnd = 0x7400;
inline constexpr int kSoundAreaBytes = 10;
std::string SoundArea(int area);
// The same for areas from `ramBase` on: "0x7100+20".
std::string SoundArea(int area, unsigned ramBase);

// "Generer Code": replaces `memo` with the blocks voix1:, voix2:, voix3:; `handOver`, when
// given, takes the lines as they come, and `memo` keeps only those it has not taken.
// On an error `memo` keeps the lines written before it.
void GeneratePatternCode(const Document& doc, TextLines& memo, const HandOver& handOver = {});

// "Generer le code": replaces `memo` with the module exporting _snd_table and _Melodie.
// Pads the melody lists to equal length (the one change to the document).
// On an error `memo` keeps the lines written before it.
void GenerateModule(Document& doc, TextLines& memo);
// The same module from `doc` as it stands, its melody read as the padding would make it: what
// the size count and the console's rendering are made of, and what the window shows once it has
// padded the melody. `handOver`, when given, takes the lines as they come, the slots' and the
// melody's, and `memo` keeps only those it has not taken.
void WriteModule(const Document& doc, TextLines& memo, const HandOver& handOver = {});

// The pieces a module and a sound bank share.

// A slot's or an effect's block: "name:", the sound data of its lines for voice 1..4, and its
// end byte once; `handOver`, when given, takes the lines as they come.
void AppendSoundBlock(const std::string& name, const LineList& list, int voice, const Tempo& tempo, TextLines& memo,
                      const HandOver& handOver = {});
// Where a melody table of `rows` rows goes after its last row, as `ending` says. Before each row
// `row`, AppendMelodyLoopLabel writes the label `label`_boucle when the ending loops to that row,
// so that it names the first row the table writes from there on. AppendMelodyTableEnd writes the
// end word, the address the console routine goes on at: `label` for a song without a mark, the
// loop row's label (put on the end word itself when no row follows it: a loop of nothing ends),
// or for a tune that ends the label `label`_fin on the end word naming itself, which the routine
// reads as nothing more to play.
void AppendMelodyLoopLabel(const std::string& label, const MelodyEnding& ending, int row, int rows, TextLines& memo);
void AppendMelodyTableEnd(const std::string& label, const MelodyEnding& ending, int rows, TextLines& memo);
// Throws MelodyRowTooLongError for a row (from 0) longer than its .dw holds.
void CheckMelodyRowFrames(int row, long frames);
// Two lower-case hexadecimal digits.
std::string LowerHexByte(int value);
// An address as the module and the bank file write it: "0x702b".
std::string AddressText(unsigned address);

} // namespace sonorak
