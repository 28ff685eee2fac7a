/*
 * Turns a bank of songs and sound effects into line-based text and back, and resolves what the
 * bank refers to. Saving goes through BankText and a replacing write; loading reads the bytes and
 * hands them to ParseBankText, which walks the lines once, keeping track of the entry being filled
 * and the keys it has had. A parsed bank still holds only the paths of its songs: LoadBank is the
 * later step that opens each song file. The remaining functions make paths relative to the bank's
 * folder and find names that no song or effect has yet.
 */
#include "bank_file.h"

#include "os/output_file.h"
#include "song_file.h"
#include "text_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace sonorak {
namespace {

constexpr std::string_view kMagic = "BANQUE SONORAK 1";

// "KEY=value": the value when `line` begins with `key` and "=".
bool valueOf(std::string_view line, std::string_view key, std::string_view& value)
{
    // The size test comes first so that line[key.size()] exists. "RAM=" passes with an empty
    // value, while "RAM" alone does not.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != '=')
        return false;
    value = line.substr(key.size() + 1);
    return true;
}

// The whole text must be digits of `base`. Signs and a leading space are refused by hand because
// strtol would accept them. On failure `value` may already have been overwritten.
bool parseNumber(std::string_view text, int base, long& value)
{
    const std::string copy(text);
    if (copy.empty() || copy[0] == '-' || copy[0] == '+' || copy[0] == ' ')
        return false;
    // strtol sets errno on overflow but never clears it, so an error left by an earlier call would
    // make a good number fail.
    errno = 0;
    char* end = nullptr;
    value = std::strtol(copy.c_str(), &end, base);
    return errno == 0 && *end == '\0';
}

// "120", "120 PAL", "140 PAL PRECIS", "90 PRECIS".
bool parseTempo(std::string_view text, Tempo& tempo)
{
    // Starts from the defaults, so PAL and PRECIS are set only when this text has them. "140 PAL
    // PRECIS" gives 140, then "PAL PRECIS", then "PRECIS" once PAL and its space are removed; "120
    // PALX" fails because something other than a space follows PAL.
    tempo = Tempo{};
    const std::size_t space = text.find(' ');
    if (!parseNumber(text.substr(0, space), 10, tempo.bpm) || tempo.bpm > INT_MAX)
        return false;
    std::string_view rest = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    if (rest.substr(0, 3) == "PAL") {
        tempo.pal = true;
        rest = rest.substr(3);
        if (!rest.empty() && rest[0] == ' ')
            rest = rest.substr(1);
        else if (!rest.empty())
            return false;
    }
    if (rest == "PRECIS")
        tempo.exact = true;
    else if (!rest.empty())
        return false;
    return true;
}

// Writes the words in the one order parseTempo takes: PAL before PRECIS.
std::string tempoText(const Tempo& tempo)
{
    return std::to_string(tempo.bpm) + (tempo.pal ? " PAL" : "") + (tempo.exact ? " PRECIS" : "");
}

} // namespace

BankFileError::BankFileError(const std::string& name, long line, const std::string& why)
    : Error(QuotePath(name) + ", ligne " + std::to_string(line) + " : " + why)
{
}

// Voices count from 0 in memory and from 1 in the file: "1" gives 0 and "3" gives 2. ChannelName
// is the inverse.
int ParseChannel(std::string_view text)
{
    if (text == "1" || text == "2" || text == "3")
        return text[0] - '1';
    if (text == "bruit")
        return kNoiseVoice;
    return -1;
}

std::string ChannelName(int voice)
{
    return voice == kNoiseVoice ? "bruit" : std::to_string(voice + 1);
}

// Songs are written before effects, and RAM before both, because ParseBankText refuses any other
// order.
std::string BankText(const BankFile& bank)
{
    std::string text;
    AppendLine(text, kMagic);
    AppendLine(text, "RAM=" + AddressText(bank.ramBase));
    for (const BankFileSong& song : bank.songs) {
        AppendLine(text, "CHANSON=" + song.name);
        AppendLine(text, "TEMPO=" + tempoText(song.tempo));
        AppendLine(text, "FICHIER=" + song.path);
    }
    for (const BankEffect& effect : bank.effects) {
        AppendLine(text, "EFFET=" + effect.name);
        AppendLine(text, "CANAL=" + ChannelName(effect.voice));
        AppendLine(text, "TEMPO=" + tempoText(effect.tempo));
        // The count lets the reader take the effect's lines without looking at them, so a line
        // that resembles a key cannot end the effect early.
        AppendLine(text, "LIGNES=" + std::to_string(effect.lines.count()));
        for (const std::string_view line : effect.lines.lines())
            AppendLine(text, line);
    }
    return text;
}

BankFile ParseBankText(std::string_view text, const std::string& name)
{
    const std::vector<std::string> lines = SplitLines(SkipByteOrderMark(text));
    if (lines.empty() || lines[0] != kMagic)
        throw BankFileError(name, 1, "ce n'est pas un fichier de banque (il commence par « " + std::string(kMagic) + " »)");
    BankFile bank;
    // What the keys of the song or effect being read have set: each is given once, none missing.
    enum : unsigned { kTempo = 1, kFile = 2, kChannel = 4, kLines = 8 };
    constexpr unsigned kSongKeys = kTempo | kFile, kEffectKeys = kChannel | kTempo | kLines;
    enum class Reading { Nothing, Song, Effect } reading = Reading::Nothing;
    unsigned given = 0;
    bool ramGiven = false;
    long at = 1; // the line being read, from 1
    auto fail = [&](const std::string& why) { throw BankFileError(name, at, why); };
    // Checks that the entry being left had all its keys: a song needs 1 | 2 = 3, an effect 4 | 1 |
    // 8 = 13. It must run before a new entry is added, since it names the last one, and once more
    // after the loop for the final entry. The error carries the line where the gap was noticed,
    // not where the entry began.
    auto finish = [&] {
        if (reading == Reading::Song && given != kSongKeys)
            fail("la chanson « " + QuoteText(bank.songs.back().name) + " » n'a pas de TEMPO= ou de FICHIER=");
        if (reading == Reading::Effect && given != kEffectKeys)
            fail("l'effet « " + QuoteText(bank.effects.back().name) + " » n'a pas de CANAL=, de TEMPO= ou de LIGNES=");
    };
    for (std::size_t i = 1; i < lines.size(); ++i) {
        at = static_cast<long>(i) + 1;
        const std::string_view line = lines[i];
        std::string_view value;
        // A key of the song or effect being read (`of` Nothing: of either), given once.
        auto key = [&](const char* text, unsigned bit, Reading of) {
            // Before the first CHANSON= or EFFET= nothing is being read, so every such key is
            // refused; this also keeps back() from being called on an empty list.
            const bool belongs = of == Reading::Nothing ? reading != Reading::Nothing : reading == of;
            if (!belongs || !valueOf(line, text, value))
                return false;
            // `given` restarts at 0 with each entry, so the same key may come again in the next
            // one.
            if (given & bit)
                fail(std::string(text) + "= est donné deux fois");
            given |= bit;
            return true;
        };
        if (valueOf(line, "RAM", value)) {
            long base = 0;
            if (ramGiven || reading != Reading::Nothing)
                fail("RAM= vient une fois, avant les chansons et les effets");
            if (value.substr(0, 2) != "0x" || !parseNumber(value.substr(2), 16, base) || base > 0xFFFF)
                fail("adresse de RAM incorrecte : « " + QuoteText(std::string(value)) + " »");
            bank.ramBase = static_cast<unsigned>(base);
            ramGiven = true;
        } else if (valueOf(line, "CHANSON", value)) {
            finish();
            if (reading == Reading::Effect)
                fail("les chansons viennent avant les effets");
            bank.songs.push_back({std::string(value), {}, {}});
            reading = Reading::Song;
            given = 0;
        } else if (valueOf(line, "EFFET", value)) {
            finish();
            bank.effects.emplace_back();
            bank.effects.back().name = value;
            reading = Reading::Effect;
            given = 0;
        } else if (key("TEMPO", kTempo, Reading::Nothing)) {
            Tempo& tempo = reading == Reading::Effect ? bank.effects.back().tempo : bank.songs.back().tempo;
            if (!parseTempo(value, tempo))
                fail("tempo incorrect : « " + QuoteText(std::string(value)) + " » (BPM, puis PAL, puis PRECIS)");
        } else if (key("FICHIER", kFile, Reading::Song)) {
            bank.songs.back().path = value;
        } else if (key("CANAL", kChannel, Reading::Effect)) {
            bank.effects.back().voice = ParseChannel(value);
            if (bank.effects.back().voice < 0)
                fail("canal incorrect : « " + QuoteText(std::string(value)) + " » (1, 2, 3 ou bruit)");
        } else if (key("LIGNES", kLines, Reading::Effect)) {
            long count = 0;
            // The count is held to the lines left, which keeps the iterators below inside the
            // vector: with 10 lines and LIGNES= at i = 6, at most 3 are accepted.
            if (!parseNumber(value, 10, count) || count > static_cast<long>(lines.size() - i - 1))
                fail("nombre de lignes incorrect : « " + QuoteText(std::string(value)) + " »");
            const auto first = lines.begin() + static_cast<long>(i) + 1;
            bank.effects.back().lines.assign(std::vector<std::string>(first, first + count));
            // Steps over the effect's lines; the loop's own increment then lands on the line after
            // them. Further keys of the same effect may follow there.
            i += static_cast<std::size_t>(count);
        } else {
            fail("ligne incomprise : « " + QuoteText(std::string(line)) + " »");
        }
    }
    at = static_cast<long>(lines.size());
    finish();
    return bank;
}

void SaveBankFile(const BankFile& bank, const std::string& path)
{
    GuardMemory([&] { WriteFileReplacing(path, BankText(bank), WriteFailure::Create); });
}

BankFile LoadBankFile(const std::string& path, FileKinds kinds)
{
    return GuardMemory([&] { return ParseBankText(ReadFileBytes(path, kinds), path); });
}

std::string BankSongPath(const std::string& bankPath, const std::string& songPath)
{
    if (!songPath.empty() && songPath[0] == '/')
        return songPath;
    // The slash is kept: "/jeux/a.txt" and "x.txt" give "/jeux/x.txt". A bank path without a slash
    // leaves the song path as it is.
    const std::size_t slash = bankPath.find_last_of('/');
    return slash == std::string::npos ? songPath : bankPath.substr(0, slash + 1) + songPath;
}

std::string BankRelativeSongPath(const std::string& bankPath, const std::string& songPath)
{
    // Works on the text of the paths alone, without following symbolic links. Both are normalized
    // first because they are compared element by element: bank "/jeux/a/b.txt" and song
    // "/jeux/s/x.txt" give "../s/x.txt".
    const std::filesystem::path folder = std::filesystem::path(bankPath).lexically_normal().parent_path();
    return std::filesystem::path(songPath).lexically_normal().lexically_relative(folder).string();
}

BankEffect EffectFromVoice(const Document& doc, int voice, std::string name)
{
    return BankEffect(std::move(name), voice, doc.voiceList(voice).lines(), doc.tempo);
}

// `except` is compared by address, so it must point into bank.effects; a copy of the effect would
// still count as taking its own name.
bool BankNameTaken(const BankFile& bank, const std::string& name, const BankEffect* except)
{
    return std::any_of(bank.songs.begin(), bank.songs.end(), [&](const BankFileSong& s) { return s.name == name; }) ||
           std::any_of(bank.effects.begin(), bank.effects.end(),
                       [&](const BankEffect& e) { return &e != except && e.name == name; });
}

namespace {

// `stem`, or `stem` and the first number after it that makes a free name.
std::string freeName(const BankFile& bank, const std::string& stem, bool numberAlways)
{
    if (!numberAlways && !BankNameTaken(bank, stem))
        return stem;
    // Ends because the bank has finitely many names. With "theme" and "theme1" taken, the result
    // is "theme2".
    for (int n = 1;; ++n)
        if (const std::string name = stem + std::to_string(n); !BankNameTaken(bank, name))
            return name;
}

} // namespace

std::string NewEffectName(const BankFile& bank)
{
    return freeName(bank, "effet", true);
}

std::string NewSongName(const BankFile& bank, const std::string& path)
{
    // Without a slash, npos + 1 wraps to 0 and the whole path is kept.
    std::string stem = path.substr(path.find_last_of('/') + 1);
    stem = stem.substr(0, stem.rfind('.'));
    std::string name;
    for (const char c : stem) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 128 up are dropped before isalnum, whose answer for them depends on the
        // locale. "01_Thème 2" becomes "01_Thme2" here and "Thme2" after the loop below, which
        // removes characters until a letter comes first.
        if (u < 128 && (std::isalnum(u) || c == '_'))
            name += c;
    }
    while (!name.empty() && !std::isalpha(static_cast<unsigned char>(name[0])))
        name.erase(0, 1);
    // The cut comes before freeName, so a number added there can make the name longer than 36.
    name = name.substr(0, 36);
    return freeName(bank, name.empty() ? "chanson" : name, false);
}

Bank LoadBank(const BankFile& file, const std::string& bankPath)
{
    Bank bank;
    bank.ramBase = file.ramBase;
    for (const BankFileSong& song : file.songs) {
        BankSong loaded{song.name, {}};
        const std::string path = BankSongPath(bankPath, song.path);
        if (os::SameFile(path, bankPath))
            throw Error(QuotePath(bankPath) + " : la chanson « " + QuoteText(song.name) + " » est le fichier de banque lui-même");
        // A song the bank names is read only from a regular file: a FIFO would wait for a writer.
        LoadSong(loaded.doc, path, FileKinds::RegularOnly);
        // Loading a song's text sets its lists and ending but no tempo, so the tempo comes from
        // the bank's entry.
        loaded.doc.tempo = song.tempo;
        bank.songs.push_back(std::move(loaded));
    }
    bank.effects = file.effects;
    return bank;
}

} // namespace sonorak
