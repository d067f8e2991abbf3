/*
 * Builds the decode table once per process. Every one of the 65,536 operation words first gets the
 * illegal instruction, then each group installer overwrites the words it owns, so on an overlap
 * the later installer wins.
 */
#include "m68k/Decode.h"

#include <memory>

namespace m68k {
inline namespace M68K_FLAVOUR {

namespace {

std::unique_ptr<DecodeTable> Build()
{
    auto table = std::make_unique<DecodeTable>();
    Installer in{*table};
    for (uint32_t op = 0; op < 0x10000; ++op)
        in.Set(op, IllegalInstruction, "ILLEGAL", Group::Illegal);
    InstallMoves(in);
    InstallArithmetic(in);
    InstallLogic(in);
    InstallShifts(in);
    InstallBitOps(in);
    InstallBcd(in);
    InstallBranches(in);
    InstallSystem(in);
    return table;
}

}  // namespace

const DecodeTable& TheDecodeTable()
{
    // A function-local static is built on the first call only and then shared, so every caller
    // gets the same table.
    static const std::unique_ptr<DecodeTable> table = Build();
    return *table;
}

}  // namespace M68K_FLAVOUR
}  // namespace m68k
