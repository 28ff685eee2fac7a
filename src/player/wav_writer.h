#pragma once
// A 16-bit stereo PCM WAV file of a length known beforehand, written as the samples come: the
// header goes first, so a FIFO or a device can take the file too. Written through a temporary
// file renamed at the end, so a failure leaves an existing file whole.
#include "os/output_file.h"

#include <cstdint>
#include <string>

class WavWriter {
public:
    // The largest number of frames a RIFF file holds: its sizes are 32-bit.
    static constexpr std::uint64_t kMostFrames = (0xFFFFFFFFu - 36) / 4;

    // Opens `path` for `frames` stereo frames (at most kMostFrames); throws os::OutputFailure.
    WavWriter(const std::string& path, int sampleRate, std::uint64_t frames);

    // Appends interleaved left/right samples; throws os::OutputFailure.
    void write(const std::int16_t* samples, std::size_t count);
    // Replaces the file at `path`; throws os::OutputFailure, or std::logic_error when the
    // frames written are not the frames announced.
    void finish();

private:
    sonorak::os::OutputFile m_file;
    std::uint64_t m_expected;
    std::uint64_t m_written = 0;
};
