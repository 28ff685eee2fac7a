#pragma once
// The engine's sound going out through SDL2's audio device, pulled on SDL's audio thread in
// blocks of 1024 frames (23 ms at 44.1 kHz).
#include "engine.h"

#include <string>

namespace sonorak {

inline constexpr int kOutputBlockFrames = 1024;

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Starts pulling `engine`; an empty text when it runs, else why no sound can go out (French).
    virtual std::string open(Engine& engine) = 0;
};

class SdlOutput : public AudioOutput {
public:
    SdlOutput() = default;
    ~SdlOutput() override;
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;
    std::string open(Engine& engine) override;

private:
    unsigned m_device = 0;
    bool m_initialised = false;
};

} // namespace sonorak
