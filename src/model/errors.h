#pragma once
// The errors a command can end with. Each carries the French text the user sees;
// the window shows it in its error box, the exporter prints it.
#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sonorak {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    // Where the error happened, as "VOIX1, ligne 12"; empty when no line is to blame.
    const std::string& place() const { return m_place; }
    // Sets the place unless an inner call already did.
    void setPlace(std::string place)
    {
        if (m_place.empty())
            m_place = std::move(place);
    }

private:
    std::string m_place;
};

// At most 80 bytes of `text`, with control characters and bytes above 126 shown as \xNN,
// so that a message quoting a line stays short and never drives the terminal.
std::string QuoteText(std::string_view text);
// A path as a message in a terminal quotes it: at most 80 characters (UTF-8 sequences kept
// whole), control characters and bytes that are no UTF-8 shown as \xNN, "…" when cut.
std::string QuotePath(const std::string& path);
// What the system says of an errno value, in French: "le dossier n'existe pas".
std::string SystemReason(int code);
// What a program says, before writing or opening `path`, of a backup that an interrupted write of
// it left: where the old bytes are.
std::string LeftBackupText(const std::string& path, const std::string& backup);
// "VOIX1, ligne 12": line `index` (from 0) of the list named `list`.
std::string LinePlace(const std::string& list, long index);

// "'%s' n'est pas une valeur entière correcte": text that is no number.
class ConversionError : public Error {
public:
    explicit ConversionError(const std::string& text);
};

// "Index de liste hors limites (%d)": a line the list does not hold.
class ListIndexError : public Error {
public:
    explicit ListIndexError(long index);
};

// "Division flottante par zéro": a tempo whose beat count is 0.
class DivisionByZeroError : public Error {
public:
    DivisionByZeroError();
};

// A tempo whose beat count is negative: no frame count can be made of it.
class TempoError : public Error {
public:
    explicit TempoError(long bpm);
};

// A tempo that "Tempo précis" cannot play: below 1 BPM, or so fast that a line lasts less than
// a frame.
class ExactTempoError : public Error {
public:
    ExactTempoError(long bpm, long largest);
};

// A line that reads as a note line but has no tone period, duration or volume we can render.
class InvalidLineError : public Error {
public:
    explicit InvalidLineError(std::string_view line);
};

// A file error that knows its path and the system's reason (errno, 0 when none), so a program
// in a terminal can say why with the path quoted short.
class PathError : public Error {
public:
    PathError(const std::string& text, const std::string& path, int code);
    const std::string& path() const { return m_path; }
    int code() const { return m_code; }
    // Why, in the system's words (SystemReason), or as set; empty when nothing is known.
    std::string reason() const;
    // Says why in other words than the code's, where the code alone misleads (a dangling link).
    void setReason(std::string reason) { m_reason = std::move(reason); }
    // "<lead> <path quoted short> : <reason>".
    std::string terminalText() const;
    // The text as it stands, and the reason on a second line, for the window's error box.
    std::string windowText() const;

private:
    std::string m_lead;
    std::string m_path;
    int m_code;
    std::string m_reason;
};

// "Ne peut créer le fichier %s".
class FileCreateError : public PathError {
public:
    explicit FileCreateError(const std::string& path, int code = 0);
};

// "Ne peut ouvrir le fichier %s".
class FileOpenError : public PathError {
public:
    explicit FileOpenError(const std::string& path, int code = 0);
};

// Memory ran out: the command ends, the document stays as far as it got.
class OutOfMemoryError : public Error {
public:
    OutOfMemoryError();
};

// What a command-line program prints, before it exits 1, for the exception it is handling: the
// French text of one of our errors (a path error's path shown for a terminal with
// `terminalPaths`), "Mémoire insuffisante" when memory ran out, "<program> : <text>" for any
// other. Call it only inside a catch block.
std::string CommandFailureText(const char* program, bool terminalPaths);
// Writes `text`, a program's --help, on standard output and gives the exit code: 0 when it all
// went out; 1 when it could not (a full disk, a closed output), said on standard error as the
// program tells a failed output, after its `prefix`: "sortie standard : disque plein".
int PrintHelp(const char* text, const char* prefix = "");

// Runs `run` and gives what it gives, turning memory that ran out into OutOfMemoryError.
template <typename Run>
auto GuardMemory(Run run) -> decltype(run())
{
    try {
        return run();
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError();
    }
}

// An input/output error while writing: "Accès au fichier refusé", "Disque plein", "Erreur E/S %d".
class IoError : public Error {
public:
    explicit IoError(int errnoValue);
    // The errno value, for a terminal's message in the system's words (SystemReason).
    int code() const { return m_code; }

private:
    int m_code;
};

} // namespace sonorak

