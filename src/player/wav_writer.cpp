/*
 * Writes a 44-byte RIFF header, then the samples, all low byte first whatever the host's own
 * order. The header's sizes come from the frame count given to the constructor, so the caller must
 * write exactly that many frames before finish().
 */
#include "wav_writer.h"

#include <algorithm>
#include <stdexcept>

namespace {

void put16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

} // namespace

WavWriter::WavWriter(const std::string& path, int sampleRate, std::uint64_t frames)
    : m_file(path), m_expected(frames * 4)
{
    const std::uint16_t channels = 2;
    const std::uint16_t bits = 16;
    // Fits 32 bits only up to kMostFrames, which is not checked here.
    const auto dataBytes = static_cast<std::uint32_t>(m_expected);
    unsigned char h[44];
    std::copy_n("RIFF", 4, h);
    // Counts what follows the first 8 bytes: 1000 frames make 4000 bytes of data and 4036 here.
    put32(h + 4, 36 + dataBytes);
    std::copy_n("WAVEfmt ", 8, h + 8);
    put32(h + 16, 16);
    put16(h + 20, 1); // PCM
    put16(h + 22, channels);
    put32(h + 24, static_cast<std::uint32_t>(sampleRate));
    put32(h + 28, static_cast<std::uint32_t>(sampleRate) * channels * bits / 8);
    put16(h + 32, channels * bits / 8);
    put16(h + 34, bits);
    std::copy_n("data", 4, h + 36);
    put32(h + 40, dataBytes);
    m_file.write(h, sizeof h);
}

void WavWriter::write(const std::int16_t* samples, std::size_t count)
{
    unsigned char bytes[4096];
    while (count > 0) {
        // count is in single samples, not frames: 5000 go out as 2048, 2048 and 904.
        const std::size_t n = std::min<std::size_t>(count, sizeof bytes / 2);
        for (std::size_t i = 0; i < n; ++i)
            put16(bytes + 2 * i, static_cast<std::uint16_t>(samples[i]));
        m_file.write(bytes, n * 2);
        samples += n;
        count -= n;
        m_written += n * 2;
    }
}

void WavWriter::finish()
{
    // Checked before the commit, so a file whose header is wrong never takes its place.
    if (m_written != m_expected)
        throw std::logic_error("WAV length differs from its header");
    m_file.commit();
}
