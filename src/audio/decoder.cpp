#include "decoder.h"

#include "chip/sn76489_synth.h"

#include <algorithm>

Decoder::Decoder() = default;

Decoder::~Decoder() = default;

std::string Decoder::open(CheckedVgm&& vgm)
{
    m_vgm = std::move(vgm);
    m_chip.reset(); // its clock may be another
    m_total = m_vgm.samples;
    rewind();
    return {};
}

void Decoder::rewind()
{
    // The chip is made once, at the opening: a loop rewinds on the audio thread, which must not
    // allocate.
    if (!m_chip)
        m_chip = std::make_unique<sonorak::chip::Synth>(m_vgm.clock ? m_vgm.clock : sonorak::chip::kClock,
                                                        sonorak::kVgmSampleRate);
    m_chip->reset();
    m_chip->setMuted(m_muted);
    using namespace sonorak;
    m_at = m_vgm.file.empty() ? 0 : kVgmDataOffsetField + VgmRead32(m_vgm.file.data() + kVgmDataOffsetField);
    m_waiting = 0;
    m_done = 0;
}

void Decoder::feed(std::uint64_t frames)
{
    using namespace sonorak;
    const std::uint8_t* data = m_vgm.file.data();
    const std::size_t size = m_vgm.file.size();
    while (m_chip->readable() < frames) {
        const std::uint64_t wanted = frames - m_chip->readable();
        if (m_waiting == 0 && m_at < size && data[m_at] != kVgmEnd) {
            // The checked stream holds writes and waits only, each whole.
            if (data[m_at] == kVgmPsgWrite)
                m_chip->write(data[m_at + 1]);
            else
                m_waiting = VgmWait(data + m_at);
            m_at += VgmCommandLength(data[m_at]);
            continue;
        }
        // A wait, or the chip sounding on after the stream's end.
        const std::uint64_t run = m_waiting == 0 ? wanted : std::min(m_waiting, wanted);
        m_chip->run(run);
        m_waiting -= std::min(m_waiting, run);
    }
}

std::size_t Decoder::decode(std::int16_t* out, std::size_t frames)
{
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames, m_total - m_done));
    if (n == 0)
        return 0;
    feed(n);
    m_chip->read(out, n);
    m_done += n;
    return n;
}

void Decoder::setMuted(unsigned mask)
{
    m_muted = mask;
    if (m_chip)
        m_chip->setMuted(mask);
}
