// What every plane-area run must leave, whatever the state's bytes: a buffer
// exactly F bytes long with the header of its PlaneSizeCode.
#pragma once

#include "planearea/CanvasStream.h"
#include "planearea/PlaneBuffer.h"
#include "planearea/Registers.h"
#include "planearea/SaveState.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

inline std::vector<uint8_t> ExpectedHeader(int32_t sizeCode)
{
    planearea::MemoryCanvasFile file;
    planearea::CanvasStream stream(file);
    planearea::WritePlaneBufferHeader(stream, sizeCode);
    stream.Close();
    return file.Bytes;
}

inline void CheckPlaneAreaBuffer(std::span<const uint8_t> state, const std::vector<uint8_t>& buffer)
{
    const int32_t register16 = state.size() > formats::RegistersOffset + 16 ? state[formats::RegistersOffset + 16] : -1;
    int32_t width = 0, height = 0, sizeCode = 0;
    std::string warnings;
    planearea::GetPlaneSize(register16, width, height, sizeCode, warnings);
    if (buffer.size() != static_cast<size_t>(planearea::CanvasSizeOf(sizeCode).FileSize))
        std::abort();
    const std::vector<uint8_t> header = ExpectedHeader(sizeCode);
    if (!std::equal(header.begin(), header.end(), buffer.begin()))
        std::abort();
}
