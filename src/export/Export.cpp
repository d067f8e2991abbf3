/*
 * Turns one opened save state into a folder of pictures, maps, palettes and raw dumps, and drives
 * the command-line export, info and screen runs. Groups names each output group and its files.
 * OutputFiles and Wanted pick groups from --only, and AddGroupTasks turns each wanted group into
 * tasks that a Writer carries out against a FileSink. ExportState checks names and overwrites and
 * makes the folder; a pool of threads then pulls tasks from a shared atomic counter, and each task
 * writes to its own error slot. RunExport assigns every state a folder up front and spreads the
 * states across threads in the same way.
 */
#include "export/Export.h"

#include "export/Kit.h"
#include "export/Progress.h"
#include "export/ScreenImage.h"
#include "image/Png.h"
#include "platform/Files.h"
#include "vdp/Screen.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <thread>

namespace rip {

namespace {

// An output group: the name --only takes and the files, relative to the export folder, that the
// group produces.
struct Group {
    const char* Name;
    std::vector<std::string> Files;
};

const std::vector<Group>& Groups()
{
    // This order is the one OutputGroups reports and OutputFiles lists. Each name needs a branch
    // in AddGroupTasks, because any name no branch matches falls to the last one and writes
    // info.json.
    static const std::vector<Group> groups = {
        {"screen", {"screen.png"}},
        {"planes",
         {"plane-a.png", "plane-a-low.png", "plane-a-high.png", "plane-b.png", "plane-b-low.png", "plane-b-high.png"}},
        {"window", {"window.png"}},
        {"sprites", {"sprites.png", "sprites.json"}},
        {"tiles", {"tiles.png"}},
        {"maps", {"plane-a.tmx", "plane-b.tmx", "window.tmx", "tileset.tsx", "tileset.png"}},
        {"palette", {"palette.gpl", "palette.pal", "palette.act", "palette.png"}},
        {"raw", {"cram.bin", "vsram.bin", "vram.bin"}},
        {"info", {"info.json"}},
    };
    return groups;
}

// An empty Only list selects every group; otherwise the group must appear in it under exactly this
// name.
bool Wanted(const ExportOptions& options, const std::string& group)
{
    return options.Only.empty() || std::find(options.Only.begin(), options.Only.end(), group) != options.Only.end();
}

std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// Encodes and writes each file of the kit; the first failure ends it.
class Writer {
public:
    // error refers to a string the caller owns; ExportState gives each task its own slot, so
    // workers never share one.
    Writer(const std::string& folder, FileSink& sink, std::string& error) : folder_(folder), sink_(sink), error_(error)
    {}
    // On failure error becomes "FOLDER/NAME: reason" with the sink's reason; success leaves error
    // untouched.
    bool Bytes(const std::string& name, std::span<const uint8_t> bytes)
    {
        std::string reason;
        if (sink_.Write(Join(folder_, name), bytes, reason))
            return true;
        error_ = Join(folder_, name) + ": " + reason;
        return false;
    }
    bool Text(const std::string& name, const std::string& text)
    {
        // Writes the string's bytes as they are, with no terminator.
        return Bytes(name, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    }
    // An encoding failure is reported under the file's name, and nothing reaches the sink for that
    // file.
    template <typename Image> bool Png(const std::string& name, const Image& image)
    {
        std::vector<uint8_t> png;
        std::string reason;
        if (picture::EncodePng(image, png, reason))
            return Bytes(name, png);
        error_ = Join(folder_, name) + ": " + reason;
        return false;
    }
    // Writes three PNGs from one stem, e.g. "plane-a" gives plane-a.png, plane-a-low.png and
    // plane-a-high.png. The && chain stops at the first failure and leaves the later files
    // unwritten.
    bool Layers(const std::string& stem, const rip::NametableImages& images)
    {
        return Png(stem + ".png", images.Both) && Png(stem + "-low.png", images.Low) &&
               Png(stem + "-high.png", images.High);
    }

private:
    std::string folder_;
    FileSink& sink_;
    std::string& error_;
};

using Task = std::function<bool(Writer&)>;

// The files of one output group as tasks that can run side by side, the
// heaviest split in two.
void AddGroupTasks(const std::string& group, const vdp::VdpState& state, const formats::StateFacts& facts,
                   const std::vector<picture::PaletteColour>& palette, const vdp::ColourRamp& ramp,
                   std::vector<Task>& tasks)
{
    // The task lambdas capture state, palette, ramp and facts by reference, so these must outlive
    // the tasks; ExportState keeps them alive until every worker has joined.
    const auto add = [&](Task task) { tasks.push_back(std::move(task)); };
    if (group == "screen") {
        // The frame is rendered inside the task, so the rendering runs on whichever worker takes
        // it.
        add([&](Writer& out) {
            vdp::Frame frame;
            vdp::RenderFrame(state, frame);
            return out.Png("screen.png", ScreenImage(state, frame, ramp));
        });
    } else if (group == "planes") {
        // Plane A and plane B are separate tasks, so the two renders can run on different workers.
        add([&](Writer& out) { return out.Layers("plane-a", rip::PlaneImages(state, vdp::PlaneId::A, palette)); });
        add([&](Writer& out) { return out.Layers("plane-b", rip::PlaneImages(state, vdp::PlaneId::B, palette)); });
    } else if (group == "window") {
        add([&](Writer& out) {
            return out.Png("window.png", rip::PlaneImages(state, vdp::PlaneId::Window, palette).Both);
        });
    } else if (group == "sprites") {
        add([&](Writer& out) {
            const rip::SpriteLayer layer = rip::DrawSpriteLayer(state, palette);
            return out.Png("sprites.png", layer.Image) &&
                   out.Text("sprites.json", rip::SpriteListJson(state, layer).dump(2) + "\n");
        });
    } else if (group == "tiles") {
        add([&](Writer& out) { return out.Png("tiles.png", rip::TilesImage(state, palette)); });
    } else if (group == "maps") {
        // The tileset picture and the four text files are two tasks, so the picture can encode
        // while the maps are written.
        add([&](Writer& out) { return out.Png("tileset.png", rip::TilesetImage(state, palette)); });
        add([&](Writer& out) {
            return out.Text("plane-a.tmx", rip::TiledMap(state, vdp::PlaneId::A)) &&
                   out.Text("plane-b.tmx", rip::TiledMap(state, vdp::PlaneId::B)) &&
                   out.Text("window.tmx", rip::TiledMap(state, vdp::PlaneId::Window)) &&
                   out.Text("tileset.tsx", rip::TiledTileset(state));
        });
    } else if (group == "palette") {
        add([&](Writer& out) {
            return out.Text("palette.gpl", rip::GimpPalette(state, ramp)) &&
                   out.Text("palette.pal", rip::JascPalette(state, ramp)) &&
                   out.Bytes("palette.act", rip::AdobeColourTable(state, ramp)) &&
                   out.Png("palette.png", rip::PaletteImage(state, ramp));
        });
    } else if (group == "raw") {
        add([&](Writer& out) {
            return out.Bytes("cram.bin", rip::RawCram(state)) && out.Bytes("vsram.bin", rip::RawVsram(state)) &&
                   out.Bytes("vram.bin", state.Vram);
        });
    } else {
        // Reached for "info" and for any name that no branch above matches.
        add([&](Writer& out) { return out.Text("info.json", InfoJson(state, facts).dump(2) + "\n"); });
    }
}

// The first output in folder that is the same file as one of states, as its message, or empty.
std::string OverwriteCheck(const std::string& folder, const ExportOptions& options,
                           const std::vector<std::string>& states)
{
    // Reports the first clash in OutputFiles order, then in the order of states; an empty result
    // means no output is the same file as any state.
    for (const std::string& file : OutputFiles(options))
        for (const std::string& state : states)
            if (platform::SameFile(Join(folder, file), state))
                return Join(folder, file) + " would overwrite the save state " + state;
    return {};
}

bool IsFolderOrAbsent(const std::string& path)
{
    // The error_code overload keeps a failed status query from throwing. A path that cannot be
    // queried gets an unknown status, and exists then reports false, so the path counts as absent.
    std::error_code code;
    const auto status = std::filesystem::status(path, code);
    return !std::filesystem::exists(status) || std::filesystem::is_directory(status);
}

// The folder of each state: DIR itself for one state, else DIR/NAME with NAME
// the state's file name, NAME-2, NAME-3... when taken or not a folder.
std::vector<std::string> StateFolders(const std::vector<std::string>& states, const std::string& folder)
{
    // A single state writes straight into folder, even when it already holds files.
    if (states.size() == 1)
        return {folder};
    std::vector<std::string> folders;
    std::set<std::string> taken;
    for (const std::string& state : states) {
        // e.g. "/saves/game.gs0" gives "game.gs0"; a path ending in a separator gives an empty
        // name, which becomes "state".
        std::string name = std::filesystem::path(state).filename().string();
        if (name.empty() || name == "." || name == "..")
            name = "state";
        std::string candidate = name;
        // Tries NAME, then NAME-2, NAME-3 and so on. It skips names already given to an earlier
        // state and names that exist under folder as something other than a folder. Two inputs
        // both called game.gs0 thus get DIR/game.gs0 and DIR/game.gs0-2.
        for (int n = 2; taken.count(candidate) || !IsFolderOrAbsent(Join(folder, candidate)); ++n)
            candidate = name + "-" + std::to_string(n);
        taken.insert(candidate);
        folders.push_back(Join(folder, candidate));
    }
    return folders;
}

}  // namespace

const std::vector<std::string>& OutputGroups()
{
    // Built once, on the first call, from Groups(), so the names follow the same order as the
    // files.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const Group& g : Groups())
            list.push_back(g.Name);
        return list;
    }();
    return names;
}

bool IsOutputGroup(const std::string& name)
{
    const auto& names = OutputGroups();
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool ParseOnly(const std::string& list, ExportOptions& options)
{
    // Only is cleared first, so a failed parse leaves it holding the names read before the bad
    // one.
    options.Only.clear();
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        // e.g. "planes,tiles" adds "planes" and then "tiles". Names are compared exactly, with no
        // trimming. An empty piece, as in "", "a,,b" or a trailing comma, fails because the empty
        // name is not a group.
        const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!IsOutputGroup(name))
            return false;
        options.Only.push_back(name);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

bool ParseKey(const std::string& text, ExportOptions& options)
{
    // Exactly six hex digits, with no "#" or "0x"; e.g. "ff00A0" gives KeyR 255, KeyG 0 and KeyB
    // 160.
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    // Six hex digits fit in 24 bits, so stoul cannot fail here, and each uint8_t cast keeps one
    // byte of the shifted value.
    const unsigned long rgb = std::stoul(text, nullptr, 16);
    options.HasKey = true;
    options.KeyR = static_cast<uint8_t>(rgb >> 16);
    options.KeyG = static_cast<uint8_t>(rgb >> 8);
    options.KeyB = static_cast<uint8_t>(rgb);
    return true;
}

bool ParseColours(const std::string& text, vdp::ColourRamp& ramp)
{
    // A ramp name is tried first, so a name wins over reading the text as numbers.
    if (const vdp::ColourRamp* named = vdp::RampNamed(text)) {
        ramp = *named;
        return true;
    }
    vdp::ColourRamp custom{};
    size_t at = 0;
    for (size_t step = 0; step < custom.size(); ++step) {
        // Every step but the last ends at the next comma, and a missing comma fails. The last step
        // takes the rest of the text, so any extra comma there fails its digit check.
        const size_t end = step + 1 < custom.size() ? text.find(',', at) : text.size();
        if (end == std::string::npos)
            return false;
        std::string number = text.substr(at, end - at);
        // Spaces around each number are trimmed, so "0, 52" reads like "0,52"; a piece of only
        // spaces becomes empty and fails.
        number.erase(0, number.find_first_not_of(' '));
        number.erase(number.find_last_not_of(' ') + 1);
        // At most three digits keeps stoi in range, and the next check then limits the value to
        // 255.
        if (number.empty() || number.size() > 3 || number.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const int value = std::stoi(number);
        // The ramp must rise strictly, e.g. "0,52,52,..." fails at the third number.
        if (value > 255 || (step > 0 && value <= custom[step - 1]))
            return false;
        custom[step] = static_cast<uint8_t>(value);
        at = end + 1;
    }
    // ramp is assigned only after every step has parsed, so a failure leaves it unchanged.
    ramp = custom;
    return true;
}

std::vector<std::string> OutputFiles(const ExportOptions& options)
{
    std::vector<std::string> files;
    // Files come in Groups() order, group by group, each group's files in its own order.
    for (const Group& g : Groups())
        if (Wanted(options, g.Name))
            files.insert(files.end(), g.Files.begin(), g.Files.end());
    return files;
}

bool DiskSink::MakeFolder(const std::string& folder, std::string& error)
{
    return platform::MakeFolders(folder, error);
}

bool DiskSink::Write(const std::string& path, std::span<const uint8_t> bytes, std::string& error)
{
    return platform::WriteFileAtomically(path, bytes, error);
}

bool MemorySink::Write(const std::string& path, std::span<const uint8_t> bytes, std::string&)
{
    // The lock lets several export workers write at once, as FileSink allows; writing a path again
    // replaces its bytes.
    const std::lock_guard<std::mutex> lock(Guard);
    Files[path].assign(bytes.begin(), bytes.end());
    return true;
}

bool ExportState(const vdp::VdpState& state, const formats::StateFacts& facts, const std::string& folder,
                 const ExportOptions& options, std::string& error)
{
    DiskSink disk;
    return ExportState(state, facts, folder, options, disk, error);
}

bool ExportState(const vdp::VdpState& state, const formats::StateFacts& facts, const std::string& folder,
                 const ExportOptions& options, FileSink& sink, std::string& error)
{
    // Only is checked here as well, because options may not have come through ParseOnly.
    for (const std::string& name : options.Only)
        if (!IsOutputGroup(name)) {
            error = name + ": not an output (screen, planes, window, sprites, tiles, maps, palette, raw, info)";
            return false;
        }
    // With no path in facts there is nothing to compare against. Otherwise the check runs before
    // the folder is made, so a refused export creates nothing.
    if (!facts.Path.empty()) {
        error = OverwriteCheck(folder, options, {facts.Path});
        if (!error.empty())
            return false;
    }
    std::string reason;
    if (!sink.MakeFolder(folder, reason)) {
        error = folder + ": " + reason;
        return false;
    }
    // One palette, built from CRAM and the options, is shared read-only by every task.
    const std::vector<picture::PaletteColour> palette = rip::CramPalette(state, options);
    // The files are independent: the heaviest first, shared among the workers.
    std::vector<Task> tasks;
    // maps and planes are queued first, so the longest tasks start earliest and the lighter ones
    // fill in around them.
    for (const char* heavy : {"maps", "planes"})
        if (Wanted(options, heavy))
            AddGroupTasks(heavy, state, facts, palette, options.Colours, tasks);
    // The two groups queued above are skipped here, so no group is added twice.
    for (const Group& g : Groups())
        if (Wanted(options, g.Name) && std::string(g.Name) != "maps" && std::string(g.Name) != "planes")
            AddGroupTasks(g.Name, state, facts, palette, options.Colours, tasks);
    // One error string per task, written only by the worker that takes that task, so no lock is
    // needed.
    std::vector<std::string> errors(tasks.size());
    std::atomic<size_t> next{0};
    const auto work = [&] {
        // next++ on the atomic gives each index to exactly one worker, and each worker stops once
        // the counter passes the last task.
        for (size_t i; (i = next++) < tasks.size();) {
            Writer out(folder, sink, errors[i]);
            // The task's bool is not read; a failure shows up through errors[i], which Writer
            // fills.
            tasks[i](out);
        }
    };
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread is also a worker. Workers 8 with 5 tasks starts 4
    // threads; Workers 1, or a single task, starts none.
    for (int w = 1; w < std::min<int>(options.Workers, static_cast<int>(tasks.size())); ++w)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
    // The first error in task order is returned, so when several tasks fail, an error from maps or
    // planes is the one reported.
    for (const std::string& e : errors)
        if (!e.empty()) {
            error = e;
            return false;
        }
    return true;
}

int RunExport(const std::vector<formats::StateSource>& sources, const std::string& folder, const ExportOptions& options,
              const formats::OpenOptions& open)
{
    // states holds the input paths, index for index with sources and with folders below.
    std::vector<std::string> states;
    for (const formats::StateSource& source : sources)
        states.push_back(source.Path);
    // Checked before any folder is chosen or made.
    if (!IsFolderOrAbsent(folder)) {
        std::fprintf(stderr, "vistrel: %s: exists and is not a folder\n", folder.c_str());
        return 1;
    }
    const std::vector<std::string> folders = StateFolders(states, folder);
    // No output may replace an input: checked for all before anything is written.
    for (const std::string& target : folders)
        if (const std::string clash = OverwriteCheck(target, options, states); !clash.empty()) {
            std::fprintf(stderr, "vistrel: %s\n", clash.c_str());
            return 1;
        }

    // One state uses every core for its files; several use one a state.
    ExportOptions each = options;
    // A lone state gets at least one worker, even when hardware_concurrency reports 0.
    each.Workers = states.size() == 1 ? static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) : 1;
    Progress progress(static_cast<int>(states.size()));
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        formats::OpenedState opened;
        // opened is reused across the states one worker handles, and next++ gives each state to
        // exactly one worker.
        for (size_t i; (i = next++) < states.size();) {
            std::string error;
            if (!formats::OpenState(sources[i], open, opened, error) ||
                !ExportState(*opened.Chip, opened.Facts, folders[i], each, error)) {
                // A failure is reported and marked, and the worker moves on. progress.Done runs
                // for failures too, so every state is counted once.
                progress.Report("vistrel: " + states[i] + ": " + error + "\n");
                failed = true;
            }
            progress.Done();
        }
    };
    // One worker per core, never more than there are states; with one state only the calling
    // thread runs, and with none no state is opened.
    const size_t workers = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), states.size());
    std::vector<std::thread> threads;
    for (size_t w = 1; w < workers; ++w)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
    return failed ? 1 : 0;
}

int RunInfo(const std::vector<formats::StateSource>& states, bool json, const formats::OpenOptions& open)
{
    // Unlike RunExport, states are opened one at a time on this thread, and a failure does not
    // stop the rest.
    bool failed = false;
    nlohmann::json reports = nlohmann::json::array();
    formats::OpenedState opened;
    for (const formats::StateSource& source : states) {
        std::string error;
        if (!formats::OpenState(source, open, opened, error)) {
            std::fprintf(stderr, "vistrel: %s: %s\n", source.Path.c_str(), error.c_str());
            failed = true;
        } else if (json) {
            reports.push_back(InfoJson(*opened.Chip, opened.Facts));
        } else {
            std::fputs(InfoText(*opened.Chip, opened.Facts).c_str(), stdout);
        }
    }
    // One state: its report; several: an array of those read, [] when none was.
    if (json && (states.size() > 1 || !reports.empty()))
        std::fputs(((states.size() == 1 ? reports[0] : reports).dump(2) + "\n").c_str(), stdout);
    return failed ? 1 : 0;
}

int RunScreen(const formats::StateSource& source, const std::string& png, const formats::OpenOptions& open,
              const vdp::ColourRamp& colours)
{
    // Prints "vistrel: PATH: reason" to stderr and gives the exit code 1.
    const auto failure = [](const std::string& path, const std::string& reason) {
        std::fprintf(stderr, "vistrel: %s: %s\n", path.c_str(), reason.c_str());
        return 1;
    };
    formats::OpenedState opened;
    std::string error;
    if (!formats::OpenState(source, open, opened, error))
        return failure(source.Path, error);
    // A cut-short state is still drawn, with only a warning.
    if (!opened.Facts.Complete)
        std::fprintf(stderr, "vistrel: %s: warning: %s\n", source.Path.c_str(), formats::CutShortWarning().c_str());
    // The overwrite check follows the open, so an unreadable state is reported before any clash.
    if (platform::SameFile(png, source.Path))
        return failure(png, "would overwrite the save state " + source.Path);
    const vdp::VdpState& state = *opened.Chip;
    vdp::Frame frame;
    vdp::RenderFrame(state, frame);
    std::vector<uint8_t> bytes;
    // An encoding failure and a write failure are both reported under the PNG's path.
    if (!picture::EncodePng(ScreenImage(state, frame, colours), bytes, error) ||
        !platform::WriteFileAtomically(png, bytes, error))
        return failure(png, error);
    return 0;
}

}  // namespace rip
