#pragma once
// What the player accepts: a VGM file for one SN76489, as the editor writes it. The header and
// the whole command stream are checked before a decoder sees a byte, and the decoder is
// given a copy rebuilt from the checked parts only.
#include "vgm/vgm_format.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct CheckedVgm {
    std::uint32_t clock = 0;         // SN76489 clock in Hz
    std::uint64_t samples = 0;       // sum of the stream's waits, in 1/44100 s
    std::vector<std::uint8_t> file;  // a clean VGM 1.50 file: fixed header, the checked stream, end
};

// Checks `data`: version 1.00 to 1.71, an end-of-file offset past the header (a file cut short
// ends its stream at its own end), a data offset inside the stream,
// a clock in range, and a stream of SN76489 writes (0x50), waits (0x61, 0x62, 0x63, 0x70-0x7F)
// and an optional end (0x66), every command whole. Returns why the file is refused, in French,
// or an empty text and fills `out`.
std::string CheckVgm(const std::uint8_t* data, std::size_t size, CheckedVgm& out);

// Reads up to `size` bytes into `into`; 0 at the end of the file.
using VgmReader = std::function<std::size_t(std::uint8_t* into, std::size_t size)>;

// The same check over a file read in one pass: the stream is checked as it is read, the reading
// stops at the first refused command, and only the clean copy is kept in memory.
std::string CheckVgmStream(const VgmReader& read, CheckedVgm& out);
