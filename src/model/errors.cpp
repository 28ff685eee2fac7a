/*
 * Builds the French messages that the program's errors carry and turns a caught exception or an
 * errno value into text for the user. Text taken from input passes through one escaping helper
 * before it is quoted, either byte by byte or with UTF-8 characters kept whole. A path error
 * stores its lead, path and code separately, so the terminal and window forms can be composed
 * later from the same parts. The command-line helpers at the end pick among these forms and report
 * a failed standard output.
 */
#include "errors.h"

#include <cerrno>
#include <cstdio>

namespace sonorak {

namespace {

// At most 80 characters of `text`, each byte that is not one shown as \xNN, "…" when cut. A
// character is a printable ASCII byte, or a whole well-formed UTF-8 sequence when `utf8`.
std::string quote(std::string_view text, bool utf8)
{
    // Counts units read from the text, not characters written: an escape is four characters long
    // but counts as one.
    constexpr std::size_t kLongest = 80;
    static const char digits[] = "0123456789ABCDEF";
    std::string quoted;
    std::size_t shown = 0, i = 0;
    while (i < text.size() && shown < kLongest) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The length of a well-formed UTF-8 sequence starting here, 0 when there is none.
        std::size_t length = byte < 0x80 ? 1
                             : !utf8     ? 0
                             : byte >= 0xC2 && byte <= 0xDF ? 2
                             : byte >= 0xE0 && byte <= 0xEF ? 3
                             : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                            : 0;
        // A sequence cut off by the end of the text counts as invalid, which also keeps the loop
        // below from reading past the end.
        if (length > text.size() - i)
            length = 0;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                length = 0;
        // Only the first byte of a bad sequence is escaped, and the next one is examined afresh:
        // C3 41 gives \xC3 and then A. With `utf8` false, é (C3 A9) gives \xC3\xA9; with it true,
        // it is copied whole and counts once.
        if (length == 0 || byte < 32 || byte == 127) {
            quoted += "\\x";
            quoted += digits[byte >> 4];
            quoted += digits[byte & 15];
            length = 1;
        } else {
            quoted.append(text, i, length);
        }
        i += length;
        ++shown;
    }
    // Bytes remain only when the limit stopped the loop, so a text of exactly 80 units gets no
    // ellipsis.
    if (i < text.size())
        quoted += "…";
    return quoted;
}

} // namespace

std::string QuoteText(std::string_view text) { return quote(text, false); }

std::string QuotePath(const std::string& path) { return quote(path, true); }

std::string SystemReason(int code)
{
    switch (code) {
    case ENOENT:
        return "le fichier ou un dossier du chemin n'existe pas";
    case ENOTDIR:
        return "un élément du chemin n'est pas un dossier";
    case EISDIR:
        return "c'est un dossier";
    case ELOOP:
        return "trop de liens symboliques (une boucle ?)";
    case ENAMETOOLONG:
        return "nom trop long";
    case EACCES:
    case EPERM:
        return "accès refusé";
    case EROFS:
        return "système de fichiers en lecture seule";
    case ENOSPC:
    case EDQUOT:
        return "disque plein";
    case EINVAL:
        return "ce n'est pas un fichier ordinaire";
    case EMFILE:
    case ENFILE:
        return "trop de fichiers ouverts";
    case ENXIO:
        return "pas de lecteur au bout de la FIFO";
    case EFBIG:
        return "fichier trop grand";
    case EIO:
        return "erreur d'entrée-sortie du disque";
    case EBADF:
        return "le descripteur de fichier n'est pas ouvert";
    case EPIPE:
        return "le lecteur du tube s'est arrêté";
    default:
        return "erreur système " + std::to_string(code);
    }
}

std::string LeftBackupText(const std::string& path, const std::string& backup)
{
    return "Attention : une écriture interrompue de " + QuotePath(path) + " a laissé l'ancien contenu du fichier dans " +
           QuotePath(backup) + " ; effacez cette copie quand vous n'en avez plus besoin";
}

std::string LinePlace(const std::string& list, long index)
{
    return list + ", ligne " + std::to_string(index + 1);
}

ConversionError::ConversionError(const std::string& text)
    : Error("'" + QuoteText(text) + "' n'est pas une valeur entière correcte") {}

ListIndexError::ListIndexError(long index)
    : Error("Index de liste hors limites (" + std::to_string(index) + ")") {}

DivisionByZeroError::DivisionByZeroError() : Error("Division flottante par zéro") {}

TempoError::TempoError(long bpm)
    : Error("Tempo de " + std::to_string(bpm) +
            " BPM impossible : le tempo doit valoir au moins 31 BPM") {}

ExactTempoError::ExactTempoError(long bpm, long largest)
    : Error("Tempo de " + std::to_string(bpm) + " BPM impossible avec « Tempo précis » : de 1 à " +
            std::to_string(largest) + " BPM, pour qu'une ligne dure au moins une trame") {}

InvalidLineError::InvalidLineError(std::string_view line)
    : Error("La ligne '" + QuoteText(line) + "' n'est pas une note valide") {}

// what() holds the path unescaped and in full; the lead is kept apart so that terminalText() can
// rebuild the message with the path quoted.
PathError::PathError(const std::string& lead, const std::string& path, int code)
    : Error(lead + " " + path), m_lead(lead), m_path(path), m_code(code) {}

// A reason set by setReason() wins over the code; code 0 without one gives an empty string, which
// both text forms take as nothing to add.
std::string PathError::reason() const
{
    if (!m_reason.empty())
        return m_reason;
    return m_code != 0 ? SystemReason(m_code) : std::string();
}

std::string PathError::terminalText() const
{
    std::string text = m_lead + " " + QuotePath(m_path);
    if (const std::string why = reason(); !why.empty())
        text += " : " + why;
    return text;
}

std::string PathError::windowText() const
{
    std::string why = reason();
    if (why.empty())
        return what();
    // Raises an ASCII letter only, since the reason now opens its own line; any other first byte
    // is left as it is.
    if (why[0] >= 'a' && why[0] <= 'z') // every reason starts with a plain letter
        why[0] = static_cast<char>(why[0] - 'a' + 'A');
    return std::string(what()) + "\n" + why;
}

FileCreateError::FileCreateError(const std::string& path, int code)
    : PathError("Ne peut créer le fichier", path, code) {}

FileOpenError::FileOpenError(const std::string& path, int code)
    : PathError("Ne peut ouvrir le fichier", path, code) {}

OutOfMemoryError::OutOfMemoryError() : Error("Mémoire insuffisante") {}

std::string CommandFailureText(const char* program, bool terminalPaths)
{
    try {
        // Rethrows the exception being handled so its type can select a clause. Derived types must
        // come first: after Error, the PathError clause would never be reached, nor bad_alloc
        // after std::exception. With no exception in flight, this ends the program.
        throw;
    } catch (const PathError& error) {
        return terminalPaths ? error.terminalText() : error.what();
    } catch (const Error& error) {
        return error.what();
    } catch (const std::bad_alloc&) {
        return OutOfMemoryError().what();
    } catch (const std::exception& error) {
        return std::string(program) + " : " + error.what();
    }
}

int PrintHelp(const char* text, const char* prefix)
{
    // The flush forces buffered text out, so a full disk shows up here rather than at exit, after
    // success was returned.
    if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0)
        return 0;
    // Saved at once, because the calls that print the message may change errno.
    const int code = errno;
    std::fprintf(stderr, "%ssortie standard : %s\n", prefix, SystemReason(code).c_str());
    return 1;
}

// Coarser than SystemReason(): a read-only file system reads as refused access here. IoError keeps
// the code, so the finer wording stays available.
static std::string ioText(int code)
{
    switch (code) {
    case EACCES:
    case EPERM:
    case EROFS:
        return "Accès au fichier refusé";
    case ENOSPC:
    case EDQUOT:
        return "Disque plein";
    default:
        return "Erreur E/S " + std::to_string(code);
    }
}

IoError::IoError(int errnoValue) : Error(ioText(errnoValue)), m_code(errnoValue) {}

} // namespace sonorak
