#include "module_size.h"

#include "module.h"
#include "os7/module_image.h"

namespace sonorak {

std::size_t ModuleBytes(const Document& doc)
{
    Document copy;
    copy.patterns = doc.patterns;
    copy.melody = doc.melody;
    copy.noisePatterns = doc.noisePatterns;
    copy.noiseMelody = doc.noiseMelody;
    copy.tempo = doc.tempo;
    TextLines module;
    GenerateModule(copy, module);
    return os7::AssembleModule(module, 0).bytes.size();
}

} // namespace sonorak
