// The plane-area run's stages from arbitrary save-state bytes, in memory: the
// state read through a memory stream and the buffer drawn into a memory block
// store, as the run does on files. The buffer must end exactly F bytes long
// with the header of its PlaneSizeCode.
#include "PlaneAreaCheck.h"
#include "planearea/PlaneAreaRun.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    planearea::PlaneAreaOptions options;
    options.HasArguments = true;
    options.NoWindow = true;
    options.SaveState = "state.gs0";
    static planearea::MemoryPlaneAreaIo io;  // its buffer's memory kept from input to input
    io.Use({data, size});
    if (planearea::RunPlaneArea(options, io) != 0)
        std::abort();  // nothing in a save state may fail the run
    CheckPlaneAreaBuffer({data, size}, io.Store.Memory.Bytes);
    return 0;
}
