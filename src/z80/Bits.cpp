// CB xx and DD/FD CB d xx: rotations and shifts, BIT, RES, SET.
#include <utility>

#include "z80/Decode.h"
#include "z80/Operands.h"

namespace z80 {

namespace {

template <int X, int Y> inline uint8_t Change(State& s, uint8_t v)
{
    if constexpr (X == 0)
        return Rotate<Y>(s, v);
    else if constexpr (X == 2)
        return uint8_t(v & ~(1 << Y));
    else
        return uint8_t(v | (1 << Y));
}

// BIT n,(HL) takes X/Y from WZ's high byte (a chip quirk: the internal
// address latch leaks into the flags); BIT n,r from r.
template <int Op> void Cb(State& s)
{
    constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7;
    if constexpr (z == 6) {
        uint16_t address = Hl(s);
        uint8_t v = Read(s, address);
        Internal(s, 1);
        if constexpr (x == 1)
            Bit(s, y, v, uint8_t(s.wz >> 8));
        else
            Write(s, address, Change<x, y>(s, v));
    } else {
        uint8_t& r = Reg8<z, UseHl>(s);
        if constexpr (x == 1)
            Bit(s, y, r, r);
        else
            r = Change<x, y>(s, r);
    }
}

// (IX+d) is in WZ. Every form but BIT also copies the result into r when
// the opcode's low bits name one (undocumented: LD r,RLC (IX+d) and so on).
template <int Op> void IndexedCb(State& s)
{
    constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7;
    uint16_t address = s.wz;
    uint8_t v = Read(s, address);
    Internal(s, 1);
    if constexpr (x == 1) {
        Bit(s, y, v, uint8_t(address >> 8));
    } else {
        uint8_t result = Change<x, y>(s, v);
        Write(s, address, result);
        if constexpr (z != 6)
            Reg8<z, UseHl>(s) = result;
    }
}

template <size_t... Ops> void Fill(DecodeTable& table, std::index_sequence<Ops...>)
{
    ((table.cb[Ops] = &Cb<int(Ops)>), ...);
    ((table.indexedCb[Ops] = &IndexedCb<int(Ops)>), ...);
}

void CbPrefix(State& s) { s.decode->cb[FetchOpcode(s)](s); }

// DD CB d xx: d and xx are read as data (no M1, R moves on by 2 in all),
// then 2 T-states to add d.
template <int X> void IndexedCbPrefix(State& s)
{
    int8_t d = int8_t(FetchByte(s));
    uint8_t op = FetchByte(s);
    Internal(s, 2);
    s.wz = uint16_t(GetHl<X>(s) + d);
    s.decode->indexedCb[op](s);
}

}  // namespace

void InstallCb(DecodeTable& table)
{
    Fill(table, std::make_index_sequence<256>());
    table.base[UseHl][0xCB] = CbPrefix;
    table.base[UseIx][0xCB] = IndexedCbPrefix<UseIx>;
    table.base[UseIy][0xCB] = IndexedCbPrefix<UseIy>;
    for (int op = 0; op < 256; ++op)
        table.cbGroup[op] = op < 0x40 ? Group::Rotate : Group::Bit;
}

}  // namespace z80
