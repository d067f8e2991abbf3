#include "z80/Decode.h"

#include <memory>

namespace z80 {

namespace {

// DD / FD: the next opcode through the IX / IY table. A second DD or FD
// makes the first a 4 T-state NOP: it is left pending for the next Step.
template <int X> void IndexPrefix(State& s)
{
    uint8_t op = FetchOpcode(s);
    if (op == 0xDD || op == 0xFD) {
        s.prefix = op;
        return;
    }
    s.decode->base[X][op](s);
}

std::unique_ptr<DecodeTable> Build()
{
    auto table = std::make_unique<DecodeTable>();
    InstallBase(*table);
    InstallCb(*table);
    InstallEd(*table);
    for (int x = 0; x < 3; ++x) {
        table->base[x][0xDD] = IndexPrefix<UseIx>;
        table->base[x][0xFD] = IndexPrefix<UseIy>;
    }
    return table;
}

}  // namespace

void ContinuePrefix(State& s)
{
    uint8_t prefix = s.prefix;
    s.prefix = 0;
    if (prefix == 0xDD)
        IndexPrefix<UseIx>(s);
    else
        IndexPrefix<UseIy>(s);
}

const DecodeTable& TheDecodeTable()
{
    static const std::unique_ptr<DecodeTable> table = Build();
    return *table;
}

}  // namespace z80
