// The door of the plane-area run: a Genecyst-layout state in, planes B and A
// with one scroll each drawn into the 24-bit BMP buffer, the two windows, and
// the console status lines (" #Status: ...") on stdout.
#pragma once

#include "planearea/PlaneArea.h"
#include "state/FileHandle.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace planearea {

struct PlaneAreaOptions {
    bool HasArguments = false;  // a run with arguments never waits on the console
    bool NoWindow = false;
    std::string Output = "Buffer.vtr";
    std::string SaveState;  // empty: the file dialog asks
};

// Where the run reads its state and keeps its buffer.
class PlaneAreaIo {
public:
    virtual ~PlaneAreaIo() = default;
    virtual formats::FileHandle OpenState(const std::string& path) = 0;  // null when it is no regular file
    virtual bool ReadState(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) = 0;
    virtual bool SameFile(const std::string& output, const std::string& state) = 0;
    virtual BufferStore& Buffer(const std::string& output) = 0;
};

// The state's bytes and the buffer in memory: the run's stages without the
// file system. One object may serve run after run (its buffer's memory stays).
class MemoryPlaneAreaIo final : public PlaneAreaIo {
public:
    explicit MemoryPlaneAreaIo(std::span<const uint8_t> state = {}) : State(state) {}
    void Use(std::span<const uint8_t> state) { State = state; }
    formats::FileHandle OpenState(const std::string& path) override;
    bool ReadState(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) override;
    bool SameFile(const std::string&, const std::string&) override { return false; }
    BufferStore& Buffer(const std::string&) override { return Store; }
    MemoryBufferStore Store;

private:
    std::span<const uint8_t> State;
};

// Runs the stages on files: 0, or 1 after the failure's status line (and, in
// a run without arguments, the prompt and a key from the console).
int RunPlaneArea(const PlaneAreaOptions& options);
// The same stages on io.
int RunPlaneArea(const PlaneAreaOptions& options, PlaneAreaIo& io);

}  // namespace planearea
