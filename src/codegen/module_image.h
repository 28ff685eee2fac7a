#pragma once
// The assembler module as the console holds it: the ".db" and ".dw" lines of a generated module
// (or of the pattern code view) laid out in memory from an origin, labels resolved, so the model
// of the BIOS sound routine reads the very bytes a cartridge would hold.
#include "model/text_lines.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sonorak {

struct ModuleImage {
    std::uint16_t origin = 0;
    std::vector<std::uint8_t> bytes;              // from `origin` on
    std::map<std::string, std::uint16_t> labels;  // "V1P1", "_snd_table", "_Melodie", ...
};

// Lays out `lines` from `origin`: "label:" lines, ".db" bytes, ".dw" words (a number, a label
// with or without "#", or a number plus a decimal offset as in "0x702b+10"); ".module", ".globl"
// and ".area" lines are passed over. Throws InvalidLineError on anything else.
ModuleImage AssembleModule(const TextLines& lines, std::uint16_t origin);

// The bytes `lines` lay out, read as AssembleModule reads them but with no label resolved: a
// module's pieces can be counted one by one, a label named in one and given in another.
std::size_t ModuleTextBytes(const TextLines& lines);

} // namespace sonorak
