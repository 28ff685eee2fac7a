/*
 * Folds each byte sent to the port into eight register values, and turns those values back into
 * bytes that `write` would decode to the same state.
 */
#include "sn76489.h"

namespace sonorak::chip {

void Registers::write(std::uint8_t byte)
{
    if (IsLatch(byte))
        m_latched = LatchedRegister(byte);
    const auto reg = static_cast<std::size_t>(m_latched);
    std::uint16_t& value = m_value[reg];
    // Channel 0's period 0x1AB arrives as 0x8B, then 0x1A; each byte keeps the bits the other set.
    if (!IsPeriodRegister(m_latched))
        value = byte & 0x0F;
    else if (IsLatch(byte))
        value = static_cast<std::uint16_t>((value & 0x3F0) | (byte & 0x0F));
    else
        value = static_cast<std::uint16_t>((value & 0x00F) | (byte & 0x3F) << 4);
    m_written[reg] = true;
}

void Registers::restore(std::vector<std::uint8_t>& bytes) const
{
    for (int reg = 0; reg < kRegisters; ++reg)
        if (reg != m_latched && written(reg))
            restoreOne(reg, bytes);
    // Last, so that a following data byte still reaches this register; unwritten only before the
    // first write.
    if (written(m_latched))
        restoreOne(m_latched, bytes);
}

void Registers::restoreOne(int reg, std::vector<std::uint8_t>& bytes) const
{
    const int value = m_value[static_cast<std::size_t>(reg)];
    bytes.push_back(Latch(reg, value));
    // At most 0x3F, so bit 7 stays clear and the byte latches nothing.
    if (IsPeriodRegister(reg))
        bytes.push_back(static_cast<std::uint8_t>(value >> 4));
}

} // namespace sonorak::chip
