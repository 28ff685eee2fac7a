/*
 * Passes each libFuzzer input, unchanged, to FuzzBank, which aborts when a check fails.
 */
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzBank(data, size);
    return 0;
}
