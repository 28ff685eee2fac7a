#pragma once
// VGM 1.50 files for an SN76489 at 3,579,545 Hz, written frame by frame: each note line on the
// frame it sounds from (without "Tempo précis", after its step's wait block, as the editor has
// always placed it), each step of an instrument's sweep or glide on its own frame.
#include "files/text_file.h"
#include "model/tempo.h"
#include "score.h"
#include "timeline.h"
#include "vgm_format.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sonorak {

using Bytes = std::vector<std::uint8_t>;

// Where a rendering goes, piece by piece.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void write(const std::uint8_t* data, std::size_t size) = 0;
};

// A rendering kept in memory.
struct MemorySink : ByteSink {
    Bytes bytes;
    void write(const std::uint8_t* data, std::size_t size) override { bytes.insert(bytes.end(), data, data + size); }
};

// A rendering whose bytes are let go as they come, made for its timeline alone.
struct DiscardSink : ByteSink {
    void write(const std::uint8_t*, std::size_t) override {}
};

// The size of a rendering, known before a byte of it is written.
struct RenderingSize {
    std::uint64_t steps = 0;
    std::uint64_t bytes = 0;   // the whole file
    std::uint64_t samples = 0; // the header's sample count
    std::uint64_t loopAt = 0;      // the byte of the file the melody loops back to, 0 for none
    std::uint64_t loopSamples = 0; // the samples from there to the end
};

// Checks everything a rendering can fail on, in this order, before anything is written: the
// tempo (when there is a step), the length (RenderingTooLongError past what the format holds),
// then the note lines in playing order, the error placed at its list and line.
RenderingSize CheckRendering(const Score& score, const Tempo& tempo);

// The one rendering: checks, then writes the whole file into `out` in one pass, and with a
// `timeline` records in it where each step of the score sounds as it writes. Gives the length
// rendered, the header's sample count.
std::uint64_t RenderScore(const Score& score, const Tempo& tempo, ByteSink& out, Timeline* timeline = nullptr);

// "Jouer la Pattern" and the exporter's pattern: the three voice lists. Gives the length rendered.
std::uint64_t RenderPattern(const Document& doc, ByteSink& out, Timeline* timeline = nullptr);
// "Jouer la Melodie" and the exporter's melody: the melody expanded from the slots, the
// document left as it is. Gives the length rendered.
std::uint64_t RenderMelody(const Document& doc, ByteSink& out, Timeline* timeline = nullptr);

// A looped rendering (a melody that marks a loop row) as a file that plays once: its intro, then
// its loop `passes` times (1 and up), no loop in its header. A file without a loop is given back
// as it is. Throws RenderingTooLongError past what the format holds.
Bytes UnrollLoop(const Bytes& vgm, int passes);

// Renders the three lists into the file at `path` through a temporary file renamed over it,
// so a failure leaves an existing file whole. Throws IoError when it cannot be written.
void GenerateVGM(const LineList& voice1, const LineList& voice2, const LineList& voice3,
                 const Tempo& tempo, const std::string& path);

// A VGM file at `path`, created at the first byte, so that a rendering that fails its checks
// touches no file; it replaces the file at `path` only at commit().
class VgmFile : public ByteSink {
public:
    VgmFile(std::string path, WriteFailure failure);
    ~VgmFile() override;
    void write(const std::uint8_t* data, std::size_t size) override;
    void commit();

private:
    std::string m_path;
    WriteFailure m_failure;
    std::unique_ptr<FileWriter> m_file;
};

} // namespace sonorak
