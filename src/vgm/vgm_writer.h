#pragma once
// VGM 1.50 files for an SN76489 at 3,579,545 Hz, one wait block and up to three note events
// a time step.
#include "model/line_list.h"
#include "model/tempo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sonorak {

using Bytes = std::vector<std::uint8_t>;

// The total number of samples (1/44100 s) of a rendering of `steps` time steps, as the header
// gives it when it fits its 32 bits. Throws like the step frames when there are steps and the
// tempo has no beat.
std::uint64_t RenderedSampleCount(int steps, const Tempo& tempo);

// The whole file for three step lists; the first list sets the number of steps, the others
// read as "-" beyond their end. Throws like the sound data on a bad tempo or note line.
Bytes RenderVGM(const LineList& voice1, const LineList& voice2, const LineList& voice3,
                const Tempo& tempo);
// The same into `file`, whose storage is reused.
void RenderVGM(const LineList& voice1, const LineList& voice2, const LineList& voice3,
               const Tempo& tempo, Bytes& file);

// Renders the three lists and writes the file at `path` through a temporary file renamed over
// it, so a failure leaves an existing file whole. Throws IoError when it cannot be written.
void GenerateVGM(const LineList& voice1, const LineList& voice2, const LineList& voice3,
                 const Tempo& tempo, const std::string& path);

} // namespace sonorak
