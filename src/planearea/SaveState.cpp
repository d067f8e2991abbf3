/*
 * Fills a SaveStateImage from one of two sources. From a file, each region is read at its fixed
 * offset. From word arrays a format loader already read, each CRAM and VSRAM word is split into
 * its low and high bytes.
 */
#include "planearea/SaveState.h"

#include "state/StateFormats.h"

#include <algorithm>

namespace planearea {

void FileToRam(std::FILE* stream, std::span<int32_t> destination, int32_t offset, int32_t count)
{
    // A negative count reads nothing, and a count larger than the destination is cut to its size.
    const size_t entries = std::min(destination.size(), static_cast<size_t>(std::max(count, 0)));
    if (std::fseek(stream, offset, SEEK_SET) != 0) {
        // A failed seek marks the whole range as missing (-1), the same as a file that ended
        // before it.
        std::fill_n(destination.begin(), entries, -1);
        return;
    }
    for (size_t i = 0; i < entries; ++i)
        destination[i] = std::fgetc(stream);  // EOF is -1
}

void LoadSaveState(std::FILE* stream, SaveStateImage& image)
{
    FileToRam(stream, image.VdpRegisters, formats::RegistersOffset, 24);
    FileToRam(stream, image.Vram, formats::VramOffset, 65536);
    FileToRam(stream, image.Cram, formats::CramOffset, 128);
    FileToRam(stream, image.Vsram, formats::VsramOffset, 80);
}

void ImageOfChip(const formats::ChipMemories& chip, SaveStateImage& image)
{
    std::copy(chip.Registers.begin(), chip.Registers.end(), image.VdpRegisters.begin());
    std::copy(chip.Vram.begin(), chip.Vram.end(), image.Vram.begin());
    for (size_t i = 0; i < chip.Cram.size(); ++i) {
        // Each word becomes two entries, low byte first: the order the file loader produces for
        // these regions.
        image.Cram[2 * i] = chip.Cram[i] & 0xFF;
        image.Cram[2 * i + 1] = chip.Cram[i] >> 8;
    }
    for (size_t i = 0; i < chip.Vsram.size(); ++i) {
        image.Vsram[2 * i] = chip.Vsram[i] & 0xFF;
        image.Vsram[2 * i + 1] = chip.Vsram[i] >> 8;
    }
}

}  // namespace planearea
