#pragma once
// The errors a command can end with. Each carries the French text the user sees;
// the window shows it in its error box, the exporter prints it.
#include <stdexcept>
#include <string>

namespace sonorak {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

// A line that reads as a note line but has no tone period, duration or volume we can render.
class InvalidLineError : public Error {
public:
    explicit InvalidLineError(const std::string& line);
};

// "Ne peut créer le fichier %s".
class FileCreateError : public Error {
public:
    explicit FileCreateError(const std::string& path);
};

// "Ne peut ouvrir le fichier %s".
class FileOpenError : public Error {
public:
    explicit FileOpenError(const std::string& path);
};

// An input/output error while writing: "Accès au fichier refusé", "Disque plein", "Erreur E/S %d".
class IoError : public Error {
public:
    explicit IoError(int errnoValue);
};

// A MIDI file that cannot be imported: not a MIDI file, truncated, of a kind not read, no notes.
class MidiFileError : public Error {
public:
    using Error::Error;
};

} // namespace sonorak

namespace sonorak {

// A sound file that cannot be made: an unknown extension, a rendering too long for its format,
// a VGM the decoder refuses. Carries its French text.
class AudioError : public Error {
public:
    using Error::Error;
};

} // namespace sonorak
