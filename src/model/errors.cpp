#include "errors.h"

#include <cerrno>

namespace sonorak {

ConversionError::ConversionError(const std::string& text)
    : Error("'" + text + "' n'est pas une valeur entière correcte") {}

ListIndexError::ListIndexError(long index)
    : Error("Index de liste hors limites (" + std::to_string(index) + ")") {}

DivisionByZeroError::DivisionByZeroError() : Error("Division flottante par zéro") {}

TempoError::TempoError(long bpm)
    : Error("Tempo de " + std::to_string(bpm) +
            " BPM impossible : le tempo doit valoir au moins 31 BPM") {}

InvalidLineError::InvalidLineError(const std::string& line)
    : Error("La ligne '" + line + "' n'est pas une note valide") {}

FileCreateError::FileCreateError(const std::string& path)
    : Error("Ne peut créer le fichier " + path) {}

FileOpenError::FileOpenError(const std::string& path)
    : Error("Ne peut ouvrir le fichier " + path) {}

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

IoError::IoError(int errnoValue) : Error(ioText(errnoValue)) {}

} // namespace sonorak
