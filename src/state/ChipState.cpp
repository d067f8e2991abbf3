/*
 * Builds the chip model's state from a decoded save-state image, folding byte pairs into CRAM and
 * VSRAM words and flagging any byte the image lacks.
 */
#include "state/ChipState.h"

#include <memory>

vdp::VdpState ToVdpState(const SaveStateImage& image, bool* incomplete)
{
    bool missing = false;
    // A negative entry marks a byte the image lacks; it reads as 0 and sets missing.
    const auto byte = [&](int32_t value) {
        if (value < 0) {
            missing = true;
            return uint8_t{0};
        }
        return static_cast<uint8_t>(value);
    };
    std::array<uint8_t, 24> registers{};
    for (size_t i = 0; i < registers.size(); ++i)
        registers[i] = byte(image.VdpRegisters[i]);
    // The 64 KiB VRAM copy lives on the heap rather than the stack.
    auto vram = std::make_unique<std::array<uint8_t, 65536>>();
    for (size_t i = 0; i < vram->size(); ++i)
        (*vram)[i] = byte(image.Vram[i]);
    std::array<uint16_t, 64> cram{};
    // Two image bytes make one word, low byte first: 0x0E then 0x02 give 0x020E.
    for (size_t i = 0; i < cram.size(); ++i)
        cram[i] = static_cast<uint16_t>(byte(image.Cram[2 * i]) | byte(image.Cram[2 * i + 1]) << 8);
    std::array<uint16_t, 40> vsram{};
    for (size_t i = 0; i < vsram.size(); ++i)
        vsram[i] = static_cast<uint16_t>(byte(image.Vsram[2 * i]) | byte(image.Vsram[2 * i + 1]) << 8);
    if (incomplete)
        *incomplete = missing;
    return vdp::MakeState(registers, *vram, cram, vsram);
}
