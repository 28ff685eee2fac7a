#include "module_size.h"

#include "module.h"
#include "module_image.h"

namespace sonorak {

std::size_t ModuleBytes(const Document& doc)
{
    // Counted a piece at a time as the slots' lines come, so the count never holds a long
    // song's whole module.
    std::size_t bytes = 0;
    TextLines module;
    WriteModule(doc, module, [&](TextLines& piece) {
        bytes += ModuleTextBytes(piece);
        piece.clear();
    });
    return bytes + ModuleTextBytes(module);
}

} // namespace sonorak
