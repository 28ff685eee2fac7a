#include "errors.h"

#include <cerrno>

namespace sonorak {

std::string QuoteText(const std::string& text)
{
    constexpr std::size_t kLongest = 80;
    std::string quoted;
    for (std::size_t i = 0; i < text.size() && i < kLongest; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 32 && byte < 127) {
            quoted += static_cast<char>(byte);
        } else {
            static const char digits[] = "0123456789ABCDEF";
            quoted += "\\x";
            quoted += digits[byte >> 4];
            quoted += digits[byte & 15];
        }
    }
    if (text.size() > kLongest)
        quoted += "…";
    return quoted;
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
            std::to_string(largest) + " BPM, pour qu'une ligne dure au moins une image") {}

ConsoleMemoryError::ConsoleMemoryError(std::size_t bytes)
    : Error("Le module tient " + std::to_string(bytes) +
            " octets, plus que les 32 Kio d'une cartouche : la console ne peut pas le jouer") {}

InvalidLineError::InvalidLineError(const std::string& line)
    : Error("La ligne '" + QuoteText(line) + "' n'est pas une note valide") {}

FileCreateError::FileCreateError(const std::string& path)
    : Error("Ne peut créer le fichier " + path) {}

FileOpenError::FileOpenError(const std::string& path)
    : Error("Ne peut ouvrir le fichier " + path) {}

FileTooLargeError::FileTooLargeError(const std::string& path, unsigned long long limit)
    : Error("Le fichier " + path + " dépasse " + std::to_string(limit >> 20) +
            " Mio, la taille la plus grande qu'un morceau peut avoir") {}

TooManyLinesError::TooManyLinesError(const std::string& path, unsigned long long lines, unsigned long long bytes)
    : Error("Le fichier " + path + " compte trop de lignes pour sa taille (" + std::to_string(lines) +
            " lignes en " + std::to_string(bytes) + " octets) : les charger prendrait plus de 16 fois sa taille") {}

RenderingTooLongError::RenderingTooLongError(unsigned long long samples, unsigned long long bytes)
    : Error("Rendu trop long pour un fichier VGM : " + std::to_string(samples) + " échantillons et " +
            std::to_string(bytes) + " octets, au plus 4294967295 de chaque") {}

MelodyRowTooLongError::MelodyRowTooLongError(long row, long frames)
    : Error("La ligne " + std::to_string(row + 1) + " de la mélodie dure " + std::to_string(frames) +
            " trames : sa longueur (.dw) en tient au plus 65535") {}

OutOfMemoryError::OutOfMemoryError() : Error("Mémoire insuffisante") {}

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
