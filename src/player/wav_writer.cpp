#include "wav_writer.h"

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

WavWriter::WavWriter(const std::string& path, int sampleRate) : m_rate(sampleRate)
{
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file) {
        unsigned char header[44] = {};
        m_failed = std::fwrite(header, 1, sizeof header, m_file) != sizeof header;
    }
}

WavWriter::~WavWriter()
{
    if (m_file)
        std::fclose(m_file);
}

void WavWriter::write(const std::int16_t* samples, std::size_t count)
{
    if (!ok())
        return;
    unsigned char bytes[2];
    for (std::size_t i = 0; i < count; ++i) {
        put16(bytes, static_cast<std::uint16_t>(samples[i]));
        if (std::fwrite(bytes, 1, 2, m_file) != 2)
            m_failed = true;
    }
    m_dataBytes += static_cast<std::uint32_t>(count * 2);
}

bool WavWriter::finish()
{
    if (!m_file)
        return false;
    unsigned char h[44];
    const std::uint16_t channels = 2;
    const std::uint16_t bits = 16;
    std::copy_n("RIFF", 4, h);
    put32(h + 4, 36 + m_dataBytes);
    std::copy_n("WAVEfmt ", 8, h + 8);
    put32(h + 16, 16);
    put16(h + 20, 1); // PCM
    put16(h + 22, channels);
    put32(h + 24, static_cast<std::uint32_t>(m_rate));
    put32(h + 28, static_cast<std::uint32_t>(m_rate) * channels * bits / 8);
    put16(h + 32, channels * bits / 8);
    put16(h + 34, bits);
    std::copy_n("data", 4, h + 36);
    put32(h + 40, m_dataBytes);
    if (std::fseek(m_file, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, m_file) != sizeof h)
        m_failed = true;
    if (std::fclose(m_file) != 0)
        m_failed = true;
    m_file = nullptr;
    return !m_failed;
}
