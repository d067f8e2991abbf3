#include "vdp/State.h"

namespace vdp {

VdpState MakeState(const std::array<uint8_t, 24>& registers, const std::array<uint8_t, 65536>& vram,
                   const std::array<uint16_t, 64>& cram, const std::array<uint16_t, 40>& vsram)
{
    VdpState s;
    s.Regs = DecodeRegisters(registers);
    s.Vram = vram;
    for (size_t i = 0; i < s.Cram.size(); ++i)
        s.Cram[i] = cram[i] & CramMask;
    for (size_t i = 0; i < s.Vsram.size(); ++i)
        s.Vsram[i] = vsram[i] & VsramMask;
    return s;
}

}  // namespace vdp
