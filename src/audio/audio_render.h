#pragma once
// VGM files decoded on the project's own SN76489 to 44.1 kHz 16-bit stereo, and written by
// libsndfile as WAV, FLAC or Ogg Vorbis.
#include "model/errors.h"
#include "vgm/vgm_format.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sonorak {

// A sound file that cannot be made: an unknown extension, a rendering too long for its format,
// a VGM the decoder refuses. Carries its French text.
class AudioError : public Error {
public:
    using Error::Error;
};

// A WAV file past the 4 GiB that the RIFF header counts.
class WavTooLongError : public AudioError {
public:
    explicit WavTooLongError(unsigned long long frames);
};

enum class AudioFormat { Wav, Flac, Ogg };

// Told the fraction done (0 to 1) after every block; returning false cancels the rendering.
using AudioProgress = std::function<bool(double fraction)>;
// Receives each decoded block: `frames` pairs of left/right samples.
using AudioSink = std::function<void(const std::int16_t* samples, std::size_t frames)>;

// The format named by the extension of `path`: ".wav", ".flac" or ".ogg", in any case.
// Throws AudioError for any other.
AudioFormat AudioFormatOf(const std::string& path);
// The same, `otherwise` when the name has none of the three extensions.
AudioFormat AudioFormatOf(const std::string& path, AudioFormat otherwise);
// The format's name as a user knows it: "WAV", "FLAC", "Ogg Vorbis".
const char* AudioFormatName(AudioFormat format);

// The length of the decoded audio in stereo frames: the sum of the stream's waits (what the header
// says of the length is not believed). Throws AudioError when `vgm` is refused (see CheckVgm).
std::uint64_t AudioFrameCount(const std::vector<std::uint8_t>& vgm);

// Checks `vgm`, then decodes it block by block into `sink`, exactly AudioFrameCount frames.
// False when `progress` cancelled; throws AudioError.
bool DecodeVGM(const std::vector<std::uint8_t>& vgm, const AudioSink& sink,
               const AudioProgress& progress = {});

// Decodes `vgm` and writes it at `path` in the format of its extension, in one pass straight into
// a temporary file beside it, made once the stream has passed its checks and renamed at the end:
// a failed or cancelled rendering leaves no new file and an existing one whole; a link is written
// through, a FIFO or a device written into. The length is checked against the format before
// anything is decoded (WavTooLongError past the 4 GiB of a WAV file).
// The last `fadeFrames` frames fade out, the sound's level falling in a straight line to nothing
// at the end. False when cancelled; throws AudioError, FileCreateError or IoError.
bool RenderAudio(const std::vector<std::uint8_t>& vgm, const std::string& path,
                 const AudioProgress& progress = {}, std::uint64_t fadeFrames = 0);
// The same in `format`, whatever the name's extension ("-" or a FIFO for VGMPLAY --wav).
bool RenderAudio(const std::vector<std::uint8_t>& vgm, const std::string& path, AudioFormat format,
                 const AudioProgress& progress = {}, std::uint64_t fadeFrames = 0);

} // namespace sonorak
