// Single-bit operations: BTST, BCHG, BCLR, BSET with the bit number in Dn
// or immediate. On Dn the bit is taken mod 32 (a long), in memory mod 8 (a
// byte).
#include "m68k/Decode.h"
#include "m68k/Ea.h"

namespace m68k {
inline namespace M68K_FLAVOUR {

namespace {

enum Op { Test = 0, Change = 1, Clear = 2, Set = 3 };

template <Op O> inline uint32_t Modify(uint32_t v, uint32_t bit)
{
    return O == Change ? v ^ bit : O == Clear ? v & ~bit : O == Set ? v | bit : v;
}

template <Op O, bool Imm> void BitOp(Core& s)
{
    uint32_t number = Imm ? Extension(s) : s.d[RegField9(s)];
    int mode = EaModeField(s), reg = EaRegField(s);
    if (mode == 0) {
        uint32_t bit = 1u << (number & 31);
        uint32_t& d = s.d[reg];
        s.z = !(d & bit);
        d = Modify<O>(d, bit);
        Prefetch(s);
        // Register forms: 2 clocks (BTST), 2/4 (BCHG, BSET) or 4/6 (BCLR)
        // for bits 0-15 / 16-31.
        bool high = (number & 31) >= 16;
        Idle(s, O == Test ? 2 : O == Clear ? (high ? 6 : 4) : (high ? 4 : 2));
        return;
    }
    uint32_t bit = 1u << (number & 7);
    if (O == Test) {
        s.z = !(ReadEa<1>(s, mode, reg) & bit);
        Prefetch(s);
        if (mode == 7 && reg == 4)
            Idle(s, 2);
        return;
    }
    Operand o{mode, reg, 0};
    uint32_t v = ReadOperand<1>(s, o);
    s.z = !(v & bit);
    Prefetch(s);
    WriteOperand<1>(s, o, Modify<O>(v, bit));
}

template <Op O> void InstallOp(Installer& in, const char* name)
{
    // BTST Dn,<ea> accepts every data mode (#imm too); the others data alterable.
    uint32_t dynamicModes = O == Test ? EaData : EaDataAlterable;
    uint32_t staticModes = O == Test ? EaData & ~EaBit(Immediate) : EaDataAlterable;
    for (int ea = 0; ea < 64; ++ea) {
        int mode = ea >> 3, reg = ea & 7;
        if (EaIn(dynamicModes, mode, reg))
            for (int r = 0; r < 8; ++r)
                in.Set(uint32_t(0x0100 | r << 9 | O << 6 | ea), BitOp<O, false>, name, Group::Bit);
        if (EaIn(staticModes, mode, reg))
            in.Set(uint32_t(0x0800 | O << 6 | ea), BitOp<O, true>, name, Group::Bit);
    }
}

}  // namespace

void InstallBitOps(Installer& in)
{
    InstallOp<Test>(in, "BTST");
    InstallOp<Change>(in, "BCHG");
    InstallOp<Clear>(in, "BCLR");
    InstallOp<Set>(in, "BSET");
}

}  // namespace M68K_FLAVOUR
}  // namespace m68k
