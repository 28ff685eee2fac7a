#pragma once
// The bank file: a game's songs, by the path of their song files, and its sound effects, with
// their lines, for one module (codegen/bank.h). The format is in sonorak(5).
#include "codegen/bank.h"
#include "text_file.h"

#include <string>
#include <string_view>
#include <vector>

namespace sonorak {

// A song of the bank file: its name, its song file as the bank gives it (relative to the bank's
// folder unless it begins with "/"), and the tempo its module is made at.
struct BankFileSong {
    std::string name;
    std::string path;
    Tempo tempo;
};

struct BankFile {
    unsigned ramBase = kDefaultRamBase;
    std::vector<BankFileSong> songs;
    std::vector<BankEffect> effects;
};

// A bank file that does not read: the line and what is wrong with it.
class BankFileError : public Error {
public:
    BankFileError(const std::string& name, long line, const std::string& why);
};

// The file's text, CR LF after every line.
std::string BankText(const BankFile& bank);
// Reads a bank file's text; `name` names it in the errors. Throws BankFileError.
BankFile ParseBankText(std::string_view text, const std::string& name);

// Saves to `path`, replacing the file only once it is written whole.
void SaveBankFile(const BankFile& bank, const std::string& path);
// Reads the bank file at `path`; with RegularOnly, refuses at once what is not a regular file.
BankFile LoadBankFile(const std::string& path, FileKinds kinds = FileKinds::Any);
// The path of a song of the bank file `bankPath` as the system opens it.
std::string BankSongPath(const std::string& bankPath, const std::string& songPath);
// The path the bank file at `bankPath` keeps for the song at `songPath`, both absolute: from the
// bank's folder, with "../" where the song is outside it.
std::string BankRelativeSongPath(const std::string& bankPath, const std::string& songPath);
// The bank with its songs read from their files as they are now, for GenerateBank. Throws
// FileOpenError for a song file that is not a regular file, Error for one that is the bank file.
Bank LoadBank(const BankFile& file, const std::string& bankPath);

// An effect of the lines of voice list `voice` (0..2, kNoiseVoice) at the document's tempo, on
// that voice's channel: an effect is written in a voice list, with its keys and pads.
BankEffect EffectFromVoice(const Document& doc, int voice, std::string name);
// Whether a song or an effect of the bank, effect `except` apart, is named `name`.
bool BankNameTaken(const BankFile& bank, const std::string& name, const BankEffect* except = nullptr);
// "effet1", "effet2" ...: the first that no song or effect of the bank is named.
std::string NewEffectName(const BankFile& bank);
// A name for the song of file `path`: its file name without extension, made a sound name
// (letters, digits and "_"; "chanson" when nothing is left), and not yet taken in the bank.
std::string NewSongName(const BankFile& bank, const std::string& path);

// The channel as the bank file and the exporter write it: "1", "2", "3", "bruit"; -1 for none.
int ParseChannel(std::string_view text);
std::string ChannelName(int voice);

} // namespace sonorak
