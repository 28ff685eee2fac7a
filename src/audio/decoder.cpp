#include "decoder.h"

#include <gme/gme.h>

#include <algorithm>
#include <cstring>

namespace {

// Game_Music_Emu's refusal in French: memory that runs out is told as everywhere else.
std::string refusal(gme_err_t err)
{
    if (std::strcmp(err, "Out of memory") == 0)
        return "Mémoire insuffisante";
    return std::string("Game_Music_Emu refuse le fichier : ") + err;
}

} // namespace

Decoder::~Decoder()
{
    gme_delete(m_emu);
}

std::string Decoder::open(CheckedVgm&& vgm)
{
    m_total = vgm.samples;
    m_done = 0;
    if (m_total == 0)
        return {}; // nothing to play: silence, no emulator needed
    if (gme_err_t err = gme_open_data(vgm.file.data(), static_cast<long>(vgm.file.size()), &m_emu, sonorak::kVgmSampleRate))
        return refusal(err);
    vgm.file = {}; // the emulator keeps its own copy
    gme_ignore_silence(m_emu, 1); // play the rests and the lead-in as they are
    if (gme_err_t err = gme_start_track(m_emu, 0))
        return refusal(err);
    return {};
}

std::size_t Decoder::decode(std::int16_t* out, std::size_t frames)
{
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames, m_total - m_done));
    if (n == 0)
        return 0;
    if (!m_emu || gme_track_ended(m_emu) || gme_play(m_emu, static_cast<int>(n * 2), out) != nullptr)
        std::memset(out, 0, n * 2 * sizeof *out);
    m_done += n;
    return n;
}

void Decoder::setMuted(unsigned mask)
{
    m_muted = mask;
    if (m_emu)
        gme_mute_voices(m_emu, static_cast<int>(mask));
}

void Decoder::rewind()
{
    m_done = 0;
    if (m_emu && gme_start_track(m_emu, 0) == nullptr)
        gme_mute_voices(m_emu, static_cast<int>(m_muted));
}
