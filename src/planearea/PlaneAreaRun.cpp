// The plane-area run: the stages in their order, their status lines and
// their failures, on files or in memory.
#include "planearea/PlaneAreaRun.h"

#include "gui/Loader.h"
#include "planearea/Registers.h"
#include "platform/Files.h"
#include "platform/FindFile.h"
#include "state/StateFormats.h"

#include <cstdio>
#include <memory>

namespace planearea {

namespace {

// Every detected failure: its error line, then, in a run without arguments,
// the prompt and one character from the console.
int FailureExit(const PlaneAreaOptions& options, const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    if (!options.HasArguments) {
        std::fputs("\nPress enter key to exit\n", stdout);
        std::fflush(stdout);
        std::getc(stdin);
    }
    return 1;
}

void Status(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// The error line of a buffer stage that did not succeed, or null.
const char* BufferError(BufferResult result)
{
    switch (result) {
    case BufferResult::CannotOpen: return " #Status: Error, could not create buffer file\n";
    case BufferResult::WriteFailed: return " #Status: Error, could not write buffer file\n";
    case BufferResult::Written: break;
    }
    return nullptr;
}

// Plane size (with its warnings) and the backdrop colour.
void DecodeRegisters(const SaveStateImage& image, PlaneLayout& plane, int32_t& backdrop)
{
    Status(" #Status: Setting scroll plane map sizes\n");
    std::string warnings;
    GetPlaneSize(image.VdpRegisters[16], plane.Width, plane.Height, plane.SizeCode, warnings);
    Status(warnings.c_str());
    Status(" #Status: Setting backdrop plane colour\n");
    backdrop = GetBackdropColour(image.VdpRegisters[7], image.Cram);
}

// The state of the plane-area run: the Genecyst layout at its fixed offsets
// (a signed or unrecognised file, read as ever), or another emulator's state
// read from its own format. Closes the stream.
bool LoadPlaneAreaState(formats::FileHandle& stream, const std::string& path, PlaneAreaIo& io, SaveStateImage& image,
                        std::string& error)
{
    uint8_t head[formats::SignatureBytes] = {};
    const size_t got = std::fread(head, 1, sizeof head, stream.get());
    const formats::StateFormat format = formats::SignedFormat({head, got});
    if (format == formats::StateFormat::Genecyst || format == formats::StateFormat::Unrecognised) {
        LoadSaveState(stream.get(), image);
        stream.reset();
        return true;
    }
    stream.reset();
    std::vector<uint8_t> bytes;
    auto loaded = std::make_unique<formats::LoadedState>();
    if (!io.ReadState(path, bytes, error) || !formats::LoadStateBytes(bytes, *loaded, error))
        return false;
    ImageOfChip(loaded->Chip, image);
    return true;
}

// The run's files: the state opened as a regular file, the buffer by its path.
class FileIo final : public PlaneAreaIo {
public:
    formats::FileHandle OpenState(const std::string& path) override
    {
        return formats::FileHandle(platform::OpenRegularFileForReading(path.c_str()));
    }
    bool ReadState(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) override
    {
        return formats::ReadStateFile(path, bytes, error);
    }
    bool SameFile(const std::string& output, const std::string& state) override
    {
        return platform::SameFile(output, state);
    }
    BufferStore& Buffer(const std::string& output) override
    {
        if (!Store)
            Store = std::make_unique<FileBufferStore>(output);
        return *Store;
    }

private:
    std::unique_ptr<FileBufferStore> Store;
};

}  // namespace

formats::FileHandle MemoryPlaneAreaIo::OpenState(const std::string&)
{
    // fmemopen reads as a file does: a seek past the end fails, a read there gives EOF.
    // It needs a buffer even for no bytes.
    static uint8_t none = 0;
    uint8_t* bytes = State.empty() ? &none : const_cast<uint8_t*>(State.data());
    return formats::FileHandle(fmemopen(bytes, State.size(), "rb"));
}

bool MemoryPlaneAreaIo::ReadState(const std::string&, std::vector<uint8_t>& bytes, std::string&)
{
    bytes.assign(State.begin(), State.end());
    return true;
}

int RunPlaneArea(const PlaneAreaOptions& options)
{
    FileIo files;
    return RunPlaneArea(options, files);
}

int RunPlaneArea(const PlaneAreaOptions& options, PlaneAreaIo& io)
{
    std::fputs("Vistrel - by Quorvane\n\n", stdout);
    char path[platform::PathBufferSize] = {};
    if (options.SaveState.empty()) {
        Status(" #Status: Loading search dialog\n");
        if (platform::FindFile(1, path, platform::DialogTitle, platform::DialogFilterList,
                               platform::DialogDefaultExtension) == 0)
            return FailureExit(options, " #Status: Error, no file was selected\n");
    }
    const std::string statePath = options.SaveState.empty() ? std::string(path) : options.SaveState;

    Status(" #Status: Loading file data\n");
    std::string error;
    formats::FileHandle state = io.OpenState(statePath);
    if (!state)
        return FailureExit(options, " #Status: Error, could not open the file:\n   > " + statePath + "\n");
    auto image = std::make_unique<SaveStateImage>();
    if (!LoadPlaneAreaState(state, statePath, io, *image, error))
        return FailureExit(options,
                           " #Status: Error, could not open the file:\n   > " + statePath + "\n   > " + error + "\n");

    PlaneLayout plane;
    int32_t backdrop = 0;
    DecodeRegisters(*image, plane, backdrop);

    Status(" #Status: Setting plane area buffer\n");
    // The buffer is written in place: it must not be the save state itself.
    if (io.SameFile(options.Output, statePath))
        return FailureExit(options, " #Status: Error, the buffer file would replace the save state\n");
    if (const char* error = BufferError(CreatePlaneBuffer(io.Buffer(options.Output), plane.SizeCode, backdrop)))
        return FailureExit(options, error);

    Status(" #Status: Loading H-Scroll V-Ram address\n");
    plane.HScrollTable = HScrollTableAddress(image->VdpRegisters[13]);

    Status(" #Status: Drawing plane area\n");
    plane.PlaneBNametable = PlaneBNametableAddress(image->VdpRegisters[4]);
    plane.PlaneANametable = PlaneANametableAddress(image->VdpRegisters[2]);
    if (const char* error = BufferError(DrawPlaneArea(io.Buffer(options.Output), *image, plane)))
        return FailureExit(options, error);

    if (!options.NoWindow && !gui::ShowPlaneAndScreenWindows(plane.Width, plane.Height, options.Output))
        return FailureExit(options, " #Status: Error, could not open the windows\n");
    return 0;
}

}  // namespace planearea
