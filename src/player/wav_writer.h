#pragma once
// A 16-bit stereo PCM WAV file written as the samples come.
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <string>

class WavWriter {
public:
    // Opens `path` for writing; ok() tells whether it could.
    WavWriter(const std::string& path, int sampleRate);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool ok() const { return m_file != nullptr && !m_failed; }
    // Appends interleaved left/right samples.
    void write(const std::int16_t* samples, std::size_t count);
    // Fills in the sizes and closes the file; false when anything failed.
    bool finish();

private:
    std::FILE* m_file = nullptr;
    std::uint32_t m_dataBytes = 0;
    int m_rate;
    bool m_failed = false;
};
