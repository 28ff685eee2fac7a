#pragma once
// The bytes the assembled module of "Generer le code" takes in the cartridge.
#include "editor/document.h"

#include <cstddef>

namespace sonorak {

// The bytes of the document's module at its tempo, as sdasz80 lays it out: the module is
// generated and laid out as the console holds it, so the count is the module's own.
// Throws as "Generer le code" does.
std::size_t ModuleBytes(const Document& doc);

// The bytes a cartridge holds.
inline constexpr std::size_t kCartridgeBytes = 32768;

} // namespace sonorak
