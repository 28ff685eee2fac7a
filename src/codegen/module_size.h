#pragma once
// The bytes the assembled module of "Generer le code" takes in the cartridge, counted from the
// document without writing the module.
#include "editor/document.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace sonorak {

// The bytes of the module for these slots and melody lists: four a note line, one an end byte,
// the silent sound, the sound table, and each melody row's length word and voice bytes. A
// melody list shorter than the others counts as "-" rows, as the generator pads it.
std::size_t ModuleBytes(const std::array<std::vector<std::string>, kSlots>& patterns,
                        const std::array<std::vector<std::string>, kVoices>& melody);

// The same for the document's slots and melody lists.
std::size_t ModuleBytes(const Document& doc);

// The bytes a cartridge holds.
inline constexpr std::size_t kCartridgeBytes = 32768;

} // namespace sonorak
