#include "module_size.h"

#include "module.h"
#include "module_image.h"

namespace sonorak {

std::size_t ModuleBytes(const Document& doc)
{
    TextLines module;
    WriteModule(doc, module);
    return AssembleModule(module, 0).bytes.size();
}

} // namespace sonorak
