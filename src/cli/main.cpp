// sonorak-export: the module, the code view, the VGM renderings, the sound of a song and its
// CVBasic music rows, without a window.
#include "audio/audio_export.h"
#include "codegen/bank.h"
#include "codegen/console_drift.h"
#include "codegen/misread_rows.h"
#include "codegen/module.h"
#include "editor/unplayable_notes.h"
#include "export/cvbasic.h"
#include "files/bank_file.h"
#include "files/song_file.h"
#include "files/text_file.h"
#include "files/voice_file.h"
#include "model/duration.h"
#include "model/errors.h"
#include "model/tempo.h"
#include "os/output_file.h"
#include "render/console_render.h"
#include "render/tune_render.h"
#include "vgm/vgm_writer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace sonorak;

namespace {

// Printed whole on standard error after each usage error, and handed to PrintHelp for --help. The
// limits in it are typed by hand, while the checks use constants such as kMostAudioLoops and
// kExactTempoMin, so a change of a constant or of a rule in parseArguments needs the same change
// here.
constexpr const char* kUsage =
    "usage : sonorak-export module  CHANSON.mus [--bpm N] [--pal] [--exact-tempo]\n"
    "                       [--loop N|--no-loop] [-o FICHIER]\n"
    "        sonorak-export code    CHANSON.mus [--bpm N] [--pal] [--exact-tempo]\n"
    "                       [-o FICHIER]\n"
    "        sonorak-export pattern CHANSON.mus [--bpm N] [--pal] [--exact-tempo]\n"
    "                       [--console] -o FICHIER.vgm\n"
    "        sonorak-export melody  CHANSON.mus [--bpm N] [--pal] [--exact-tempo]\n"
    "                       [--console] [--loop N|--no-loop] -o FICHIER.vgm\n"
    "        sonorak-export pattern|melody CHANSON.mus [...]\n"
    "                       --audio FICHIER.wav|.flac|.ogg\n"
    "        sonorak-export cvbasic CHANSON.mus [--bpm N] [--pal] [--exact-tempo]\n"
    "                       [--loop N|--no-loop|--pattern] [--label NOM]\n"
    "                       [-o FICHIER.bas]\n"
    "        sonorak-export bank    BANQUE [--ram ADRESSE] [-o FICHIER.s]\n"
    "                       [--header FICHIER.h]\n"
    "        sonorak-export bank    --song NOM=CHANSON.mus ...\n"
    "                       --effect NOM=VOIX.voi:CANAL ... [--bpm N] [--pal]\n"
    "                       [--exact-tempo] [--ram ADRESSE] [-o FICHIER.s]\n"
    "                       [--header FICHIER.h]\n"
    "        sonorak-export bank    BANQUE|--song ...|--effect ... --vgm NOM\n"
    "                       [--at TRAME:EFFET ...] -o FICHIER.vgm\n"
    "\n"
    "  module   le module assembleur de la chanson (_snd_table, _Melodie)\n"
    "  code     les données sonores des trois listes de voix\n"
    "  pattern  les listes de voix rendues en fichier VGM\n"
    "  melody   la mélodie arrangée rendue en fichier VGM\n"
    "  cvbasic  la mélodie en lignes MUSIC de CVBasic ; ce qu'elles ne peuvent\n"
    "           dire, sur la sortie d'erreur\n"
    "  bank     le module d'une banque de sons : ses chansons et ses effets dans\n"
    "           une _snd_table, une table de mélodie par chanson ; la taille de\n"
    "           chaque son sur la sortie d'erreur\n"
    "\n"
    "  --bpm N  le tempo en battements par minute (120 par défaut, au moins 31 ;\n"
    "           de 1 à 900 avec --exact-tempo, 750 avec --pal)\n"
    "  --pal    50 trames par seconde au lieu de 60\n"
    "  --exact-tempo\n"
    "           « Tempo précis » : chaque temps dure 60/N s à la trame près, dans\n"
    "           les données sonores comme dans les rendus\n"
    "  --console\n"
    "           avec pattern ou melody : rend les données sonores comme la\n"
    "           console les joue\n"
    "  --loop N avec module, melody ou cvbasic : après sa dernière ligne, la\n"
    "           mélodie reprend à la ligne N (comptée depuis 1), ce qui précède\n"
    "           ne se joue qu'une fois ; à la place de ce que dit la chanson\n"
    "  --no-loop\n"
    "           avec module, melody ou cvbasic : la mélodie se joue une fois et\n"
    "           s'arrête\n"
    "  --pattern\n"
    "           avec cvbasic : les listes de voix au lieu de la mélodie\n"
    "  --label NOM\n"
    "           avec cvbasic : le nom que PLAY donne à la musique (musique par\n"
    "           défaut)\n"
    "  -o FICHIER\n"
    "           écrit dans FICHIER au lieu de la sortie standard (commandes\n"
    "           texte) ; « - » pour la sortie standard\n"
    "  --audio FICHIER\n"
    "           le rendu en son, 44,1 kHz 16 bits stéréo : WAV, FLAC ou Ogg\n"
    "           Vorbis selon l'extension de FICHIER (.wav, .flac, .ogg)\n"
    "  --loops N\n"
    "           avec melody --audio, une mélodie qui boucle : sa boucle jouée N\n"
    "           fois après l'introduction (2 par défaut, de 1 à 99)\n"
    "  --fade S avec melody --audio, une mélodie qui boucle : les S dernières\n"
    "           secondes en fondu vers le silence, au plus le dernier passage\n"
    "           (5 par défaut, de 0 à 600)\n"
    "  --song NOM=CHANSON.mus\n"
    "           avec bank : une chanson de la banque, sa table _Melodie_NOM\n"
    "  --effect NOM=VOIX.voi:CANAL\n"
    "           avec bank : un effet sonore, les lignes d'un fichier de voix\n"
    "           jouées sur le canal CANAL (1, 2, 3 ou bruit)\n"
    "  --ram ADRESSE\n"
    "           avec bank : la première zone de son en RAM, de 0x7000 à 0x73ff\n"
    "           (0x702b par défaut)\n"
    "  --header FICHIER.h\n"
    "           avec bank : l'en-tête C des numéros des sons et des tables de\n"
    "           mélodie\n"
    "  --vgm NOM\n"
    "           avec bank : la chanson ou l'effet NOM comme la console le joue,\n"
    "           en fichier VGM\n"
    "  --at TRAME:EFFET\n"
    "           avec --vgm : l'effet EFFET part à la trame TRAME (comptée de 0)\n"
    "  --help   affiche cette aide\n";

// What the command line asks, filled by parseArguments and only read after it. An empty string, an
// empty list or an unset optional means the option was not given. The checks between options rest
// on that, which is why empty values for -o, --audio, --header and --vgm are refused as they are
// read.
struct Options {
    std::string command;
    // The second bare argument: the song's file, or the bank's file when the command is bank. It
    // stays empty when a bank is given by its parts, and the bank functions tell the two cases
    // apart by that.
    std::string song;
    std::string output;
    std::string audio;
    Tempo tempo;
    // Set by --bpm, --pal and --exact-tempo. The tempo has defaults, so its value alone cannot
    // tell a tempo typed from none; the difference counts only for a bank file, whose sounds carry
    // their own tempos.
    bool tempoGiven = false;
    bool console = false;
    // bank
    struct SongPart {
        std::string name, path;
    };
    struct EffectPart {
        std::string name, path;
        int voice = 0;
    };
    std::vector<SongPart> songs;       // --song NAME=path
    std::vector<EffectPart> effects;   // --effect NAME=path:CHANNEL
    std::string header;
    std::optional<unsigned> ramBase;   // --ram
    std::string vgm;                   // bank --vgm: the song or effect rendered
    // The effect's name can be checked only against a bank that is loaded, long after the
    // arguments are read, so the text as typed is kept for the message exportBankVgm may have to
    // give.
    struct TriggerPart {
        os7::BankTrigger trigger;
        std::string text; // as typed
    };
    std::vector<TriggerPart> triggers; // bank --at FRAME:EFFECT
    // Unset leaves the song's own ending in place. Being set is also how a second --loop or
    // --no-loop is noticed.
    std::optional<MelodyEnding> ending; // --loop or --no-loop, over the song's own
    // cvbasic
    std::optional<std::string> label;
    bool pattern = false;
    AudioLoops loops;                   // --loops and --fade
    // True once --loops or --fade is read, even with its default value, so that either can be
    // refused where no looping melody is written as sound.
    bool loopsGiven = false;
};

// Returns the exit code so that a caller can refuse in one statement, "return usageError(...)".
// The code is 2 for a command line that cannot be followed, against 1 for a command that failed
// while running.
int usageError(const std::string& why)
{
    std::fprintf(stderr, "sonorak-export : %s\n%s", why.c_str(), kUsage);
    return 2;
}

// A usage error that shows only once the bank is read: a --vgm or --at name it does not hold.
struct LateUsageError {
    // The type does not derive from std::exception, so main needs its own handler for it; that
    // handler passes the text to usageError, and the exit code is 2 as for an error found while
    // parsing.
    std::string why;
};

// How a text given for a whole number (--bpm, --loop, --loops, --fade) reads: a whole number an int holds, one
// too large or too small for it, or no whole number at all.
enum class WholeText { Good, OutOfRange, NotANumber };
// Writes `number` only when the answer is Good, so a refused text leaves the caller's value as it
// was. As strtol does, it takes leading blanks and a sign: "+5" reads as 5.
WholeText parseWhole(const char* text, long& number)
{
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number look out of range.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The form is judged before the size: "" and "12x" are no numbers, and neither is a run of
    // thirty digits with a letter after it, though strtol reports an overflow there too.
    if (end == text || *end != '\0')
        return WholeText::NotANumber;
    // A long can be wider than an int, so 3000000000 may pass strtol without an error. The bounds
    // of int are tested here because callers cast the result to int without testing again.
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return WholeText::OutOfRange;
    number = value;
    return WholeText::Good;
}

// "NAME=rest": false when there is no "=" or either side is empty.
bool splitPart(const std::string& part, std::string& name, std::string& rest)
{
    // The first "=" ends the name, so the rest may hold others: "air=a=b.mus" gives the name "air"
    // and the path "a=b.mus". `name` and `rest` are written only when the whole form is good.
    const std::size_t equals = part.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == part.size())
        return false;
    name = part.substr(0, equals);
    rest = part.substr(equals + 1);
    return true;
}

// The bank's parts, their effects' starts and its RAM address as typed: false when `value` is
// not of the form its option asks for.
bool parseBankValue(const std::string& option, const std::string& value, Options& options)
{
    if (option == "--song") {
        Options::SongPart song;
        if (!splitPart(value, song.name, song.path))
            return false;
        options.songs.push_back(std::move(song));
    } else if (option == "--effect") {
        Options::EffectPart effect;
        std::string rest;
        // The last colon starts the channel, so a path may hold colons of its own. It must stand
        // at least two places after the "=", which leaves the path one character or more: "tir=:2"
        // is refused. splitPart is tested first, so the "=" is known to exist when its place is
        // used.
        const std::size_t colon = value.rfind(':');
        if (!splitPart(value, effect.name, rest) || colon == std::string::npos || colon < value.find('=') + 2 ||
            (effect.voice = ParseChannel(std::string_view(value).substr(colon + 1))) < 0)
            return false;
        // Cuts the colon and the channel off the end of `rest`. For "tir=fx.voi:2" the value has
        // 12 characters with the colon at 10, so 2 are dropped from the 8 of "fx.voi:2" and
        // "fx.voi" is left.
        effect.path = rest.substr(0, rest.size() - (value.size() - colon));
        options.effects.push_back(std::move(effect));
    } else if (option == "--at") {
        // Here the first colon splits, since a frame number holds none: "12:tir" starts the effect
        // "tir" at frame 12. Frame 0 is allowed; a negative frame or an empty effect name is not.
        const std::size_t colon = value.find(':');
        long frame = 0;
        if (colon == std::string::npos || colon + 1 == value.size() ||
            parseWhole(value.substr(0, colon).c_str(), frame) != WholeText::Good || frame < 0)
            return false;
        options.triggers.push_back({{static_cast<std::uint64_t>(frame), value.substr(colon + 1)}, value});
    } else { // --ram
        char* end = nullptr;
        errno = 0;
        // strtoul in base 16 would also take blanks, a sign or digits with no prefix, so the test
        // below asks for a lower-case "0x" followed at once by a hexadecimal digit. kRamStart is
        // accepted and kRamEnd is not, being the first address past the range.
        const unsigned long base = std::strtoul(value.c_str(), &end, 16);
        if (value.rfind("0x", 0) != 0 || value.size() == 2 || !std::isxdigit(static_cast<unsigned char>(value[2])) ||
            errno != 0 || *end != '\0' || base < kRamStart || base >= kRamEnd)
            return false;
        options.ramBase = static_cast<unsigned>(base);
    }
    return true;
}

// Why the tempo cannot be played, or empty: the beat count (BPM / 60, rounded) must be at least
// 1, and an exact tempo must give every line a frame at least.
std::string tempoRefusal(const Tempo& tempo)
{
    const std::string bpm = "tempo hors limites : " + std::to_string(tempo.bpm) + " BPM";
    if (tempo.exact) {
        // The largest exact tempo depends on the frame rate. The help gives 900 BPM at 60 frames a
        // second and 750 at 50, and both leave a beat 4 frames: 60 x 60 / 900 and 50 x 60 / 750.
        const long largest = ExactTempoMax(tempo.pal);
        if (tempo.bpm < kExactTempoMin || tempo.bpm > largest)
            return bpm + " (de " + std::to_string(kExactTempoMin) + " à " + std::to_string(largest) +
                   " BPM avec --exact-tempo)";
        return {};
    }
    // 31 BPM is 0.52 beats a second, which rounds to 1 and passes; 29 is 0.48 and rounds to 0.
    // There is no upper limit on this side: a tempo too fast for some durations is played, and
    // warnSilentDurations tells of it.
    if (BeatCount(tempo.bpm) < 1)
        return bpm + " (au moins 31 BPM : un temps par seconde, arrondi)";
    return {};
}

// 0 when the arguments are good, -1 after --help written, else the exit code.
int parseArguments(int argc, char** argv, Options& options)
{
    // Options and bare words come in any order, the first bare word being the command and the
    // second the file. The command may thus come last, so the loop judges each value by itself,
    // and the rules between options wait until the loop is over. The first error met ends the
    // parsing.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            // Help is given as soon as it is reached, so the arguments after it are not looked at,
            // while an error before it is told instead. The -1 keeps main from going on to run a
            // command; main turns it into exit code 0.
            return PrintHelp(kUsage) == 0 ? -1 : 1;
        }
        if (arg == "--pal") {
            options.tempo.pal = true;
            options.tempoGiven = true;
        } else if (arg == "--exact-tempo") {
            options.tempo.exact = true;
            options.tempoGiven = true;
        } else if (arg == "--console") {
            options.console = true;
        } else if (arg == "--pattern") {
            options.pattern = true;
        } else if (arg == "--no-loop") {
            // One field holds both options, so this refuses a second --no-loop as well as one
            // after --loop; --loop makes the same test.
            if (options.ending)
                return usageError("--loop et --no-loop se donnent une fois, l'un ou l'autre");
            options.ending = MelodyEnding::stop();
        } else if (arg == "--bpm" || arg == "-o" || arg == "--audio" || arg == "--song" || arg == "--effect" ||
                   arg == "--header" || arg == "--ram" || arg == "--loop" || arg == "--label" || arg == "--vgm" ||
                   arg == "--at" || arg == "--loops" || arg == "--fade") {
            // The next argument is the value whatever it looks like, a leading dash included: "-o
            // -" needs that, and "--bpm -5" is refused later for its tempo rather than as an
            // unknown option.
            if (i + 1 >= argc)
                return usageError(arg + " demande une valeur");
            const char* value = argv[++i];
            if (arg == "--song" || arg == "--effect" || arg == "--at" || arg == "--ram") {
                if (!parseBankValue(arg, value, options))
                    return usageError(arg + " " + (arg == "--song" || arg == "--effect" ? QuotePath(value) : QuoteText(value)) + " : " +
                                      (arg == "--song"     ? "donnez NOM=CHANSON.mus"
                                       : arg == "--effect" ? "donnez NOM=VOIX.voi:CANAL, CANAL 1, 2, 3 ou bruit"
                                       : arg == "--at"     ? "donnez TRAME:EFFET, la trame comptée de 0"
                                                           : "une adresse hexadécimale de la RAM de la console, de 0x7000 à "
                                                             "0x73ff, 0x702b par exemple"));
                // A name the module's labels cannot be made of is refused as typed, before any file is read.
                const std::string* name = arg == "--song"     ? &options.songs.back().name
                                          : arg == "--effect" ? &options.effects.back().name
                                                              : nullptr;
                // `name` points into the part parseBankValue has just added to the end of its
                // list. It is null for --at and --ram, which have no name to test at this stage.
                if (name && !IsSoundName(*name))
                    return usageError(arg + " " + QuotePath(value) + " : " + SoundNameRefusal(*name));
                continue;
            }
            if (arg == "--label") {
                // Kept even when empty: the optional then counts as given, and the text goes
                // through the label check like any other.
                options.label = value;
                continue;
            }
            if (arg == "--header" || arg == "--vgm") {
                if (*value == '\0')
                    return usageError(arg + " demande une valeur");
                (arg == "--header" ? options.header : options.vgm) = value;
                continue;
            }
            // The options that reach this line are --bpm, -o, --audio, --loops, --fade and --loop,
            // and only the first of them says anything about the tempo.
            options.tempoGiven |= arg == "--bpm";
            if (arg == "-o" && *value == '\0')
                return usageError("-o demande un nom de fichier (« - » pour la sortie standard)");
            if (arg == "--audio" && *value == '\0')
                return usageError("--audio demande un nom de fichier");
            if (arg == "--loops" || arg == "--fade") {
                long number = 0;
                const bool loops = arg == "--loops";
                // Zero is a good fade, which means none, but a loop has to be played at least
                // once. The largest values are included.
                if (parseWhole(value, number) != WholeText::Good || number < (loops ? 1 : 0) ||
                    number > (loops ? kMostAudioLoops : kLongestAudioFade))
                    return usageError(loops ? "nombre de boucles incorrect : « " + QuotePath(value) + " » (de 1 à " +
                                                  std::to_string(kMostAudioLoops) + ")"
                                            : "fondu incorrect : « " + QuotePath(value) + " » (de 0 à " +
                                                  std::to_string(kLongestAudioFade) + " secondes)");
                (loops ? options.loops.loops : options.loops.fadeSeconds) = static_cast<int>(number);
                options.loopsGiven = true;
                continue;
            }
            if (arg == "--loop") {
                long row = 0;
                if (options.ending)
                    return usageError("--loop et --no-loop se donnent une fois, l'un ou l'autre");
                if (parseWhole(value, row) != WholeText::Good || row < 1)
                    return usageError("ligne de boucle incorrecte : « " + QuotePath(value) +
                                      " » (le numéro d'une ligne de la mélodie, compté depuis 1)");
                // Rows are typed from 1 and kept from 0: "--loop 1" gives row 0, the start of the
                // melody. Whether the melody has such a row is not known before the song is
                // loaded; warnLoopPastTheEnd looks at it then.
                options.ending = MelodyEnding::loopAt(static_cast<int>(row - 1));
            } else if (arg == "-o")
                options.output = value;
            else if (arg == "--audio")
                options.audio = value;
            else if (const WholeText read = parseWhole(value, options.tempo.bpm); read == WholeText::NotANumber)
                return usageError("tempo incorrect : « " + QuotePath(value) + " » (un nombre entier de BPM)");
            else if (read == WholeText::OutOfRange)
                return usageError("tempo hors limites : " + QuotePath(value) + " BPM (" +
                                  (value[0] == '-' ? "au moins " + std::to_string(INT_MIN)
                                                   : "au plus " + std::to_string(INT_MAX)) +
                                  ")");
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short to count as an option, so it goes on to the branches below
            // as a bare word.
            return usageError("option inconnue " + QuotePath(arg));
        } else if (options.command.empty()) {
            options.command = arg;
        } else if (options.song.empty()) {
            options.song = arg;
        } else {
            return usageError("argument en trop : " + QuotePath(arg));
        }
    }
    const std::string& c = options.command;
    if (c != "module" && c != "code" && c != "pattern" && c != "melody" && c != "bank" && c != "cvbasic")
        return usageError(c.empty() ? "aucune commande donnée" : "commande inconnue " + QuoteText(c));
    // True when the bank is described by --song or --effect on the command line instead of by a
    // file.
    const bool parts = !options.songs.empty() || !options.effects.empty();
    if (c != "cvbasic" && (options.label || options.pattern))
        return usageError("--label et --pattern vont avec cvbasic");
    if (c == "cvbasic" && options.label && !IsCvbasicLabel(*options.label))
        return usageError("nom incorrect : « " + QuoteText(*options.label) +
                          " » (une lettre ou « _ », puis des lettres, des chiffres ou « _ »)");
    if (c != "bank" && (parts || !options.header.empty() || options.ramBase))
        return usageError("--song, --effect, --header et --ram vont avec bank");
    if (c != "bank" && (!options.vgm.empty() || !options.triggers.empty()))
        return usageError("--vgm et --at vont avec bank");
    // The rules of bank stand together here and end with their own return, so the checks further
    // down are for the other commands alone. A rule meant for every command has to come before
    // this block.
    if (c == "bank") {
        if (options.ending || options.loopsGiven)
            return usageError("chaque chanson de la banque finit comme elle le dit : --loop, --no-loop, --loops et "
                              "--fade ne vont pas avec bank");
        // Exactly one source is wanted. The two sides are equal both when nothing is given (true,
        // true) and when a file and parts are given together (false, false); `parts` then picks
        // the message.
        if (options.song.empty() == !parts)
            return usageError(parts ? "donnez une banque ou ses parties (--song, --effect), pas les deux"
                                    : "aucune banque donnée (un fichier, ou --song et --effect)");
        if (options.header == "-")
            return usageError("--header demande un fichier : le module seul va sur la sortie standard");
        if (!parts && options.tempoGiven)
            return usageError("le tempo de chaque son est dans la banque : --bpm, --pal et --exact-tempo vont avec --song et --effect");
        if (!options.audio.empty() || options.console)
            return usageError("bank écrit un module : ni --audio ni --console");
        if (!options.triggers.empty() && options.vgm.empty())
            return usageError("--at va avec --vgm");
        if (!options.vgm.empty() && !options.header.empty())
            return usageError("--vgm écrit un fichier VGM, sans en-tête : --header va sans --vgm");
        if (!options.vgm.empty() && options.output.empty())
            return usageError("--vgm écrit un fichier binaire : donnez-le avec -o FICHIER.vgm");
        // Only parts take the tempo of the command line. The tempos written in a bank file are put
        // to the same test by bankOf, once the file is read.
        if (parts)
            if (const std::string why = tempoRefusal(options.tempo); !why.empty())
                return usageError(why);
        return 0;
    }
    if (options.song.empty())
        return usageError("aucun fichier de chanson donné");
    const bool rendering = c == "pattern" || c == "melody";
    if (rendering && options.output.empty() && options.audio.empty())
        return usageError(c + " écrit un fichier binaire : donnez-le avec -o FICHIER.vgm ou --audio FICHIER.wav");
    if (!rendering && !options.audio.empty())
        return usageError("--audio va avec pattern ou melody");
    if (!rendering && options.console)
        return usageError("--console va avec pattern ou melody");
    // Both options shape a loop that is played out a number of times and then faded, which happens
    // only where the melody becomes a sound file; a VGM rendering of the melody refuses them.
    if (options.loopsGiven && (c != "melody" || options.audio.empty()))
        return usageError("--loops et --fade vont avec melody --audio");
    if (options.ending && c != "module" && c != "melody" && c != "cvbasic")
        return usageError(std::string(options.ending->kind == MelodyEnding::Kind::Stop ? "--no-loop" : "--loop") +
                          " va avec module, melody ou cvbasic");
    if (options.ending && options.pattern)
        return usageError("--loop et --no-loop disent où va la mélodie : ils ne vont pas avec --pattern");
    if (!options.output.empty() && !options.audio.empty())
        return usageError("donnez -o ou --audio, pas les deux"); // so a failure still writes nothing
    // Comes before the look at the extension, so that "-" gets a message about standard output and
    // not one about an unknown format.
    if (options.audio == "-")
        return usageError("--audio écrit un fichier .wav, .flac ou .ogg, pas la sortie standard");
    if (!options.audio.empty()) {
        try {
            // Called only for the exception it throws on an unknown extension. The name is thus
            // refused as a usage error before the song is loaded; the format itself is not kept.
            AudioFormatOf(options.audio);
        } catch (const AudioError&) {
            return usageError("format audio inconnu : « " + QuotePath(options.audio) +
                              " » (un nom qui finit par .wav, .flac ou .ogg)");
        }
    }
    if (const std::string why = tempoRefusal(options.tempo); !why.empty())
        return usageError(why);
    return 0;
}

// One line on standard error for each list the command renders that holds notes the chip
// cannot play. The outputs stay as they are.
void warnUnplayableNotes(const Document& doc, const std::string& command)
{
    // The module and the melody play the slots the melody arranges, while the other commands read
    // the voice lists, so each is warned only about notes that it really puts out.
    const NoteScope scope = command == "module" || command == "melody" ? NoteScope::Slots : NoteScope::Voices;
    for (const std::string& warning : UnplayableNotesWarnings(doc, scope))
        std::fprintf(stderr, "%s\n", warning.c_str());
}

// How far the voices drift apart on the console without the exact tempo, and the rows it
// misreads, for the module and the melody. The outputs stay as they are.
void warnConsoleDrift(const Document& doc, const std::string& command)
{
    if (command != "module" && command != "melody")
        return;
    if (const std::string warning = ConsoleDriftWarning(doc, NoteScope::Slots); !warning.empty())
        std::fprintf(stderr, "%s\n", warning.c_str());
    if (const std::string warning = MisreadRowsWarning(doc); !warning.empty())
        std::fprintf(stderr, "%s\n", warning.c_str());
}

// A tempo so fast that notes last no frame is played as asked, with a warning: which duration
// codes of the Note group come out at 0 frames (the separator, half a step, is not told).
void warnSilentDurations(const Tempo& tempo)
{
    if (tempo.exact)
        return; // every line lasts a frame at least within the exact tempos
    std::vector<std::string> silent;
    // Goes through the note durations in the order of kDurations, which is also the order in which
    // the warning lists them.
    for (int i = 0; i < kNoteDurations; ++i)
        if (FrameCount(kDurations[i].code, tempo) == 0)
            silent.push_back(kDurations[i].code);
    if (silent.empty())
        return;
    std::string list;
    // Joins the codes as a French list: nothing before the first, " et " before the last, commas
    // between. Three codes a, b and c give "a, b et c", and two give "a et b".
    for (std::size_t i = 0; i < silent.size(); ++i)
        list += (i == 0 ? "" : i + 1 == silent.size() ? " et " : ", ") + silent[i];
    const bool one = silent.size() == 1;
    std::fprintf(stderr, "Attention, tempo de %ld BPM : %s %s %s 0 trame, %s\n", tempo.bpm,
                 one ? "la durée" : "les durées", list.c_str(), one ? "vaut" : "valent",
                 one ? "ses notes ne sonnent pas" : "leurs notes ne sonnent pas");
}

// A loop row past the melody's last row loops to nothing: the tune ends, as the outputs say.
void warnLoopPastTheEnd(const Document& doc, const std::string& command)
{
    if ((command != "module" && command != "melody" && command != "cvbasic") || doc.ending.kind != MelodyEnding::Kind::Loop)
        return;
    // The melody is as long as its longest voice list; a loop row that only one voice reaches is
    // still inside it.
    int rows = 0;
    for (int v = 0; v < kVoiceLists; ++v)
        rows = std::max(rows, doc.melodyList(v).count());
    // The row counts from 0, so it is past the end as soon as it equals the count. With 8 rows,
    // "--loop 8" is row 7 and says nothing, while "--loop 9" is row 8 and is told, as 9 again. A
    // loop row set by the song itself is tested in the same way.
    if (doc.ending.row >= rows)
        std::fprintf(stderr, "Attention, ligne de boucle %d : la mélodie n'a que %d ligne%s, elle se joue une fois et "
                             "s'arrête\n",
                     doc.ending.row + 1, rows, rows > 1 ? "s" : "");
}

// A text that is no song, or lines that no list takes, are told; the outputs stay as they are.
void warnSongShape(const SongReport& report, const std::string& song)
{
    const std::string name = QuotePath(song);
    // Without a single header every line would count as stray, so this one message takes the place
    // of the two below.
    if (!report.anyHeader) {
        std::fprintf(stderr,
                     "Attention, %s : aucun en-tête de section (VOIX1:, V1P1:, ListMelodieV1: …), ce n'est pas "
                     "une chanson ; la sortie est celle d'une chanson vide\n",
                     name.c_str());
        return;
    }
    if (report.strayLines > 0)
        std::fprintf(stderr, "Attention, %s : %zu %s avant le premier en-tête de section, ignorée%s, la première à la "
                             "ligne %zu : '%s'\n",
                     name.c_str(), report.strayLines, report.strayLines == 1 ? "ligne" : "lignes",
                     report.strayLines == 1 ? "" : "s", report.firstStray, QuoteText(report.firstStrayText).c_str());
    if (report.markedHeaders > 0)
        std::fprintf(stderr, "Attention, %s : une marque d'ordre des octets (BOM) ailleurs qu'au début du fichier, "
                             "devant un en-tête de section à la ligne %zu ; cet en-tête ne compte pas\n",
                     name.c_str(), report.firstMarked);
}

// Writes the sound file. An ending signal removes the file being written and ends the program
// as the signal says (RemoveTemporaryFileOnSignals); the target is replaced only at the end.
void exportAudio(const Document& doc, const Options& options)
{
    const bool melody = options.command == "melody";
    // Two choices make four sources: melody or pattern, played from the document or as the console
    // plays its sound data.
    const AudioSource source = options.console ? (melody ? AudioSource::ConsoleMelody : AudioSource::ConsolePattern)
                                               : (melody ? AudioSource::Melody : AudioSource::Pattern);
    ExportAudio(doc, source, options.audio, {}, options.loops);
}

// Standard output as a sink; a failure is the input/output error.
struct StandardOutput : ByteSink {
    void write(const std::uint8_t* data, std::size_t size) override
    {
        // fwrite returns fewer bytes than asked only on an error, and errno is read at once,
        // before another call can change it.
        if (std::fwrite(data, 1, size, stdout) != size)
            throw IoError(errno);
    }
    void commit()
    {
        // fwrite may leave bytes in the buffer of stdout, so a full disk can show up only here.
        // Without the flush the failure would come at exit, after the command had reported
        // success.
        if (std::fflush(stdout) != 0)
            throw IoError(errno);
    }
};

// Where the output goes: standard output, or a file replaced only once all is written.
class Output : public ByteSink {
public:
    explicit Output(const std::string& path) : m_path(path)
    {
        // The file is opened as the object is made, and nothing is opened for standard output. A
        // null m_file is what sends write and commit to m_stdout afterwards.
        if (!toStandardOutput())
            m_file = std::make_unique<VgmFile>(path, WriteFailure::Create);
    }
    void write(const std::uint8_t* data, std::size_t size) override
    {
        if (m_file)
            m_file->write(data, size);
        else
            m_stdout.write(data, size);
    }
    void commit()
    {
        if (m_file)
            m_file->commit();
        else
            m_stdout.commit();
    }
    // No name and "-" mean the same. main and runBank make this test on the same strings before
    // any Output exists, so the three have to agree.
    bool toStandardOutput() const { return m_path.empty() || m_path == "-"; }

private:
    std::string m_path;
    std::unique_ptr<VgmFile> m_file;
    StandardOutput m_stdout;
};

// The song's own failures are told with the file and the place: "song.mus: VOIX1, ligne 12: ...".
[[noreturn]] void rethrowPlaced(const Error& error, const std::string& song)
{
    // The place goes into the text and a plain Error is thrown, so the type of the original is
    // lost. Callers therefore catch the types that must stay as they are before they call this.
    std::string text = QuotePath(song) + ": ";
    if (!error.place().empty())
        text += error.place() + ": ";
    throw Error(text + error.what());
}

// A failure of the output is told with the output's name and the system's reason: "out.wav :
// disque plein".
[[noreturn]] void rethrowOutput(const IoError& error, const std::string& output)
{
    // An empty name is standard output here as well, since -o may have been left out.
    throw Error((output.empty() || output == "-" ? std::string("sortie standard") : QuotePath(output)) + " : " +
                SystemReason(error.code()));
}

// Loads the song and writes the output the command asks for. Nothing reaches the output before
// the rendering has passed its checks; a file output is replaced only at the end.
void run(const Options& options)
{
    Document doc;
    warnSongShape(LoadSong(doc, options.song), options.song);
    // The tempo and the ending have to be in the document before the warnings below, which read
    // them from it, and before rendering. The tempo is always the command line's or its default;
    // the ending is replaced only if an option gave one.
    doc.tempo = options.tempo;
    if (options.ending)
        doc.ending = *options.ending;
    warnLoopPastTheEnd(doc, options.command);
    warnSilentDurations(options.tempo);
    if (options.command != "cvbasic") // CVBasic plays its own periods
        warnUnplayableNotes(doc, options.command);
    warnConsoleDrift(doc, options.command);
    // Sound has its own writer and does not go through Output. In both halves the handlers run
    // from the particular to the general: they are tried in order, so Error placed first would
    // blame the song for failures of the disk or of memory.
    if (!options.audio.empty()) {
        try {
            exportAudio(doc, options);
        } catch (const IoError& error) {
            rethrowOutput(error, options.audio);
        } catch (const PathError&) {
            throw;
        } catch (const OutOfMemoryError&) {
            throw; // the song is not to blame
        } catch (const AudioError&) {
            throw;
        } catch (const Error& error) {
            rethrowPlaced(error, options.song);
        }
        return;
    }
    // Made before the rendering, so an output that cannot be opened is told before that work is
    // done. If a later step throws, commit is not reached.
    Output output(options.output);
    try {
        if (options.command == "pattern" || options.command == "melody") {
            // The renderer writes straight into the output as it goes, while the text commands
            // below build all their lines first and write them in one call.
            RenderTune(doc, options.command == "melody" ? Tune::Melody : Tune::Pattern, options.console, output);
        } else if (options.command == "cvbasic") {
            CvbasicOptions cvbasic;
            cvbasic.pattern = options.pattern;
            if (options.label)
                cvbasic.label = *options.label;
            const CvbasicMusic music = ExportCvbasic(doc, cvbasic);
            for (const std::string& warning : music.warnings)
                std::fprintf(stderr, "%s\n", warning.c_str());
            const std::string text = JoinLines(music.lines);
            output.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        } else {
            TextLines memo;
            if (options.command == "module")
                GenerateModule(doc, memo);
            else
                GeneratePatternCode(doc, memo);
            const std::string text = JoinLines(memo);
            output.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        }
    } catch (const IoError& error) {
        rethrowOutput(error, options.output);
    } catch (const PathError&) {
        throw;
    } catch (const OutOfMemoryError&) {
        throw; // the song is not to blame
    } catch (const Error& error) {
        rethrowPlaced(error, options.song);
    }
    try {
        // Reached only when everything above has succeeded. It stands in its own try because a
        // failure at this point can only be the output's, and must not be told as a fault in the
        // song.
        output.commit();
    } catch (const IoError& error) {
        rethrowOutput(error, options.output);
    }
}

// The bank the command line gives: a bank file, or its parts.
Bank bankOf(const Options& options, std::vector<std::string>& inputs)
{
    // `inputs` takes each file that is read, for the check in runBank against writing over one.
    // Its order matters too: the bank file comes first and then its songs, and rethrowBankPlaced
    // finds song i at i + 1. The effects of a bank file add nothing to it.
    if (!options.song.empty()) {
        inputs.push_back(options.song);
        const BankFile file = LoadBankFile(options.song);
        for (const BankFileSong& song : file.songs) {
            // All the tempos of the file are tested before LoadBank is called, so a bad one is
            // told with the name of its sound, ahead of any failure in loading the songs.
            if (const std::string why = tempoRefusal(song.tempo); !why.empty())
                throw Error(QuotePath(options.song) + " : chanson « " + song.name + " » : " + why);
            inputs.push_back(BankSongPath(options.song, song.path));
        }
        for (const BankEffect& effect : file.effects)
            if (const std::string why = tempoRefusal(effect.tempo); !why.empty())
                throw Error(QuotePath(options.song) + " : effet « " + effect.name + " » : " + why);
        return LoadBank(file, options.song);
    }
    Bank bank;
    // Parts are taken in the order typed, so sound i of the bank is part i of the options, which
    // is how a failure finds its file later. The one tempo of the command line goes to each of
    // them.
    for (const Options::SongPart& part : options.songs) {
        BankSong song;
        song.name = part.name;
        inputs.push_back(part.path);
        warnSongShape(LoadSong(song.doc, part.path), part.path);
        song.doc.tempo = options.tempo;
        bank.songs.push_back(std::move(song));
    }
    for (const Options::EffectPart& part : options.effects) {
        BankEffect effect;
        effect.name = part.name;
        effect.voice = part.voice;
        inputs.push_back(part.path);
        effect.lines.assign(ReadVoiceFile(part.path));
        effect.tempo = options.tempo;
        bank.effects.push_back(std::move(effect));
    }
    return bank;
}

// A failure to make the bank's sound data names the song or the effect to blame, with its file
// and its place as "module" names them: the sounds are made again one at a time until one fails
// alone. A failure of the whole bank (its names, its RAM) is thrown as it is.
[[noreturn]] void rethrowBankPlaced(const Error& error, const Bank& bank, const Options& options,
                                    const std::vector<std::string>& inputs)
{
    // Chooses where the file names come from: `inputs` or the bank file when the bank was read
    // from one, the typed parts when it was not.
    const bool fromFile = !options.song.empty();
    // The sound data of `alone`, a bank of one sound: `blame` is given its failure, if it fails.
    const auto tryAlone = [](const Bank& alone, const auto& blame) {
        // The module made here is dropped; only whether it can be made counts. A BankError is
        // swallowed, since it speaks of a bank as a whole and a bank of one sound says nothing
        // about the real one. Any other Error goes to `blame`, which throws in its turn and so
        // ends the search at the first sound that fails.
        try {
            GenerateBank(alone, "SOUNDS_H");
        } catch (const BankError&) {
        } catch (const Error& failure) {
            blame(failure);
        }
    };
    for (std::size_t i = 0; i < bank.songs.size(); ++i) {
        Bank alone;
        alone.songs = {bank.songs[i]};
        tryAlone(alone, [&](const Error& failure) {
            // The + 1 steps over the bank file, which bankOf puts first in `inputs`. It holds only
            // while bank.songs keeps the order of the file's songs.
            rethrowPlaced(failure, fromFile ? inputs[i + 1] : options.songs[i].path);
        });
    }
    for (std::size_t i = 0; i < bank.effects.size(); ++i) {
        Bank alone;
        alone.effects = {bank.effects[i]};
        tryAlone(alone, [&](const Error& failure) {
            // The place names the effect's label first ("tir_fx, ligne 2"): the effect is named instead.
            const std::string& place = failure.place();
            // Keeps the place from its first comma on: "tir_fx, ligne 2" has it at 6, so ", ligne
            // 2" follows the effect's name in the message. A place without a comma is left out
            // altogether.
            const std::size_t line = place.find(", ");
            throw Error(QuotePath(fromFile ? options.song : options.effects[i].path) + ": effet « " + bank.effects[i].name +
                        " »" + (line == std::string::npos ? "" : place.substr(line)) + ": " + failure.what());
        });
    }
    // Each sound can be made alone, or fails only with a BankError, so the failure belongs to the
    // whole and is told unchanged. This throws a copy whose type is Error, whatever type `error`
    // refers to.
    throw error;
}

// The sizes of the sounds and of the module, on standard error.
void reportBankSizes(const BankModule& bank)
{
    for (const BankSound& sound : bank.sounds) {
        // A sound of 0 bytes has no data of its own: it plays the notes found at another label,
        // and the line names that label in place of a size.
        if (sound.bytes > 0)
            std::fprintf(stderr, "son %2d  %-24s %zu %s\n", sound.number, sound.owner.c_str(), sound.bytes,
                         sound.bytes == 1 ? "octet" : "octets");
        else
            std::fprintf(stderr, "son %2d  %-24s les notes de %s\n", sound.number, sound.owner.c_str(), sound.label.c_str());
    }
    std::fprintf(stderr, "module : %zu octets, %d zones de son\n", bank.bytes, bank.areas);
}

// "sonorak-export bank --vgm": a song of the bank, or an effect alone, as the console plays it,
// with the effects of --at started at their frames.
void exportBankVgm(const Bank& bank, const Options& options, const std::vector<std::string>& inputs)
{
    const bool song = std::any_of(bank.songs.begin(), bank.songs.end(), [&](const BankSong& s) { return s.name == options.vgm; });
    const bool effect = std::any_of(bank.effects.begin(), bank.effects.end(), [&](const BankEffect& e) { return e.name == options.vgm; });
    // Both name checks come before the Output is made, so a misspelt name creates no file.
    if (!song && !effect)
        throw LateUsageError{"--vgm " + QuoteText(options.vgm) + " : la banque n'a ni chanson ni effet de ce nom"};
    std::vector<os7::BankTrigger> triggers;
    // An effect rendered alone is one started at frame 0 over no song: RenderConsoleBank then gets
    // an empty song name. The starts given with --at are added after it, in the order typed.
    if (effect)
        triggers.push_back({0, options.vgm});
    for (const Options::TriggerPart& at : options.triggers) {
        if (!std::any_of(bank.effects.begin(), bank.effects.end(), [&](const BankEffect& e) { return e.name == at.trigger.effect; }))
            throw LateUsageError{"--at " + QuoteText(at.text) + " : la banque n'a pas d'effet de ce nom"};
        triggers.push_back(at.trigger);
    }
    Output output(options.output);
    try {
        // The commit shares this try with the rendering, so an IoError from either is told with
        // the output's name, and other errors are traced to a sound by rethrowBankPlaced.
        os7::RenderConsoleBank(bank, song ? options.vgm : std::string(), triggers, output);
        output.commit();
    } catch (const IoError& error) {
        rethrowOutput(error, options.output);
    } catch (const BankError&) {
        throw;
    } catch (const PathError&) {
        throw;
    } catch (const OutOfMemoryError&) {
        throw;
    } catch (const Error& error) {
        rethrowBankPlaced(error, bank, options, inputs);
    }
}

// "sonorak-export bank": the module and its header, written once both are made.
void runBank(const Options& options)
{
    std::vector<std::string> inputs;
    Bank bank = bankOf(options, inputs);
    // The address typed wins over the one the bank holds; without --ram the bank's own stays.
    if (options.ramBase)
        bank.ramBase = *options.ramBase;
    // GenerateBank wants an include guard even when no header is asked for, and the guard is made
    // from this name.
    const std::string headerName = options.header.empty() ? std::string("sounds.h") : options.header;
    std::vector<std::string> outputs = {options.output};
    if (!options.header.empty())
        outputs.push_back(options.header);
    // Every output is compared with every input before anything is opened for writing. Standard
    // output is compared through its descriptor, so a redirection onto a song or a voice file is
    // found as well.
    for (const std::string& output : outputs) {
        const bool toStandardOutput = output.empty() || output == "-";
        for (const std::string& input : inputs)
            if (os::SameFile(toStandardOutput ? os::FileAt(STDOUT_FILENO) : os::FileAt(output), input))
                throw Error((toStandardOutput ? std::string("La sortie standard") : "Le fichier de sortie " + QuotePath(output)) +
                            " est le fichier d'entrée " + QuotePath(input) + " : rien n'est écrit");
    }
    if (!options.header.empty() && options.header == options.output)
        throw Error("Le module et l'en-tête iraient dans le même fichier " + QuotePath(options.header));
    // Placed after the comparisons so that they cover the VGM file too. No module is written on
    // this path, and the sizes are not reported.
    if (!options.vgm.empty()) {
        exportBankVgm(bank, options, inputs);
        return;
    }
    BankModule module;
    try {
        module = GenerateBank(bank, HeaderGuard(headerName));
    } catch (const BankError&) {
        throw;
    } catch (const OutOfMemoryError&) {
        throw;
    } catch (const Error& error) {
        rethrowBankPlaced(error, bank, options, inputs);
    }
    const std::string text = JoinLines(module.module);
    // The header's bytes are out before the module is, and it replaces its file only once the
    // module is written: a module that cannot be written leaves no header naming its sounds.
    std::unique_ptr<FileWriter> header;
    if (!options.header.empty()) {
        const std::string headerText = JoinLines(module.header);
        try {
            // Opened, written and pushed inside one try, so that a failure in any of the three is
            // told with the header's name and not the module's. If the module fails afterwards,
            // `header` is destroyed without its commit.
            header = std::make_unique<FileWriter>(options.header, WriteFailure::Create);
            header->write(headerText.data(), headerText.size());
            header->push();
        } catch (const IoError& error) {
            rethrowOutput(error, options.header);
        }
    }
    Output output(options.output);
    try {
        output.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        output.commit();
    } catch (const IoError& error) {
        rethrowOutput(error, options.output);
    }
    try {
        // The last step that can fail, and it comes after the module's own commit. `header` is
        // null when --header was not given.
        if (header)
            header->commit();
    } catch (const IoError& error) {
        rethrowOutput(error, options.header);
    }
    // Comes after both commits, so sizes are printed only for a module that has been written.
    reportBankSizes(module);
}

} // namespace

// Exit codes: 0 when the output is written or help was shown, 1 when the command fails while
// running, 2 when the command line is wrong, including a name the bank turns out not to hold.
int main(int argc, char** argv)
{
    Options options;
    if (const int code = parseArguments(argc, argv, options))
        return code < 0 ? 0 : code;
    // Called before any output is opened, so there is no moment at which a signal could leave a
    // temporary file behind for want of the handler.
    os::RemoveTemporaryFileOnSignals();
    // parseArguments has refused -o together with --audio, so at most one of the two is set and
    // this finds it.
    const std::string& target = options.audio.empty() ? options.output : options.audio;
    // Standard output is compared like any path: "-o - 1<>song.mus" would write over the song.
    const bool toStandardOutput = target.empty() || target == "-";
    // Only worked out here, and thrown inside the try below so that it is told like any other
    // failure. For bank the answer is not used: options.song may be empty there, and runBank
    // compares all the files it reads.
    const bool outputIsInput =
        os::SameFile(toStandardOutput ? os::FileAt(STDOUT_FILENO) : os::FileAt(target), options.song);
    os::KeepMessagesOutOf({options.song}); // "-o /dev/stderr 2<>song.mus" is refused above, silently
    try {
        if (options.command == "bank") {
            runBank(options);
            return 0;
        }
        if (outputIsInput)
            throw Error((toStandardOutput ? std::string("La sortie standard") : "Le fichier de sortie " + QuotePath(target)) +
                        " est le fichier d'entrée " + QuotePath(options.song) + " : rien n'est écrit");
        // Only a named file is looked at, and before the run begins; standard output has no file
        // name to ask about.
        if (!toStandardOutput)
            for (const std::string& text : LeftBackupTexts(target))
                std::fprintf(stderr, "%s\n", text.c_str());
        run(options);
    } catch (const LateUsageError& error) {
        // Prints the usage text as an error found by parseArguments would, although the bank has
        // already been loaded by now.
        return usageError(error.why);
    } catch (const std::exception&) {
        std::fprintf(stderr, "%s\n", CommandFailureText("sonorak-export", true).c_str());
        return 1;
    }
    return 0;
}
