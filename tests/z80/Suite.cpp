// z80_suite DIR|FILE...: runs the single-instruction Z80 tests (JSON, one
// file per opcode) against the core on a flat 64 KiB RAM bus with the ports
// the test lists, and reports per file and in total the tests whose
// registers, RAM and port accesses end exact and those whose T-state count
// (the length of "cycles") is equal. --bus-timing also counts the tests
// whose every memory and I/O access is made at the T-state the suite shows
// it (what Cpu::Cycles() gives a bus callback) and requires them all. Exits
// 0 only when every test passes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "z80/Cpu.h"

namespace {

using nlohmann::json;

struct Port {
    uint16_t address;
    uint8_t value;
    char kind;  // 'r' or 'w'
    bool operator==(const Port&) const = default;
};

// A bus access: 'r'/'w' memory, 'i'/'o' I/O, and the T-state its cycle starts.
struct Access {
    char kind;
    uint16_t address;
    int64_t start;
    bool operator==(const Access&) const = default;
};

struct Machine {
    uint8_t ram[65536]{};
    std::vector<Port> expectedReads;  // what IN returns, in order
    size_t nextRead = 0;
    std::vector<Port> accesses;
    std::vector<Access> bus;
    const z80::Cpu* cpu = nullptr;
    int64_t origin = 0;  // Cycles() when the test began

    void Record(char kind, uint16_t address) { bus.push_back({kind, address, cpu->Cycles() - origin}); }
};

uint8_t Read(void* c, uint16_t address)
{
    auto* m = static_cast<Machine*>(c);
    m->Record('r', address);
    return m->ram[address];
}
void Write(void* c, uint16_t address, uint8_t value)
{
    auto* m = static_cast<Machine*>(c);
    m->Record('w', address);
    m->ram[address] = value;
}
uint8_t In(void* c, uint16_t port)
{
    auto* m = static_cast<Machine*>(c);
    m->Record('i', port);
    uint8_t v = 0xFF;
    if (m->nextRead < m->expectedReads.size() && m->expectedReads[m->nextRead].address == port)
        v = m->expectedReads[m->nextRead++].value;
    m->accesses.push_back({port, v, 'r'});
    return v;
}
void Out(void* c, uint16_t port, uint8_t value)
{
    auto* m = static_cast<Machine*>(c);
    m->Record('o', port);
    m->accesses.push_back({port, value, 'w'});
}

// The accesses "cycles" shows, one T-state a row: a memory cycle's RD or WR
// (with MREQ) shows in its second T-state, an I/O cycle's (with IORQ) in its
// third.
std::vector<Access> ExpectedBus(const json& cycles)
{
    std::vector<Access> bus;
    for (size_t t = 0; t < cycles.size(); ++t) {
        const std::string pins = cycles[t].at(2).get<std::string>();
        if (pins.size() < 4)
            continue;
        bool read = pins[0] == 'r', write = pins[1] == 'w', memory = pins[2] == 'm', io = pins[3] == 'i';
        if (!(read || write) || !(memory || io))
            continue;
        bool continues = t > 0 && cycles[t - 1].at(2).get<std::string>() == pins;
        if (continues)
            continue;
        uint16_t address = uint16_t(cycles[t].at(0).get<unsigned>());
        if (memory)
            bus.push_back({read ? 'r' : 'w', address, int64_t(t) - 1});
        else
            bus.push_back({read ? 'i' : 'o', address, int64_t(t) - 2});
    }
    return bus;
}

z80::Registers ToRegisters(const json& j)
{
    auto u = [&](const char* name) { return j.at(name).get<unsigned>(); };
    z80::Registers r;
    r.af = uint16_t(u("a") << 8 | u("f"));
    r.bc = uint16_t(u("b") << 8 | u("c"));
    r.de = uint16_t(u("d") << 8 | u("e"));
    r.hl = uint16_t(u("h") << 8 | u("l"));
    r.af_ = uint16_t(u("af_")), r.bc_ = uint16_t(u("bc_")), r.de_ = uint16_t(u("de_")), r.hl_ = uint16_t(u("hl_"));
    r.ix = uint16_t(u("ix")), r.iy = uint16_t(u("iy")), r.sp = uint16_t(u("sp")), r.pc = uint16_t(u("pc"));
    r.i = uint8_t(u("i")), r.r = uint8_t(u("r")), r.wz = uint16_t(u("wz"));
    r.iff1 = u("iff1") != 0, r.iff2 = u("iff2") != 0, r.im = uint8_t(u("im"));
    r.ei = u("ei") != 0, r.p = u("p") != 0, r.q = uint8_t(u("q"));
    return r;
}

// The first register that differs, or "" when all match.
std::string Difference(const z80::Registers& got, const z80::Registers& want)
{
    struct Field {
        const char* name;
        unsigned got, want;
    };
    const Field fields[] = {
        {"af", got.af, want.af},       {"bc", got.bc, want.bc},       {"de", got.de, want.de},
        {"hl", got.hl, want.hl},       {"af_", got.af_, want.af_},    {"bc_", got.bc_, want.bc_},
        {"de_", got.de_, want.de_},    {"hl_", got.hl_, want.hl_},    {"ix", got.ix, want.ix},
        {"iy", got.iy, want.iy},       {"sp", got.sp, want.sp},       {"pc", got.pc, want.pc},
        {"i", got.i, want.i},          {"r", got.r, want.r},          {"wz", got.wz, want.wz},
        {"iff1", got.iff1, want.iff1}, {"iff2", got.iff2, want.iff2}, {"im", got.im, want.im},
        {"ei", got.ei, want.ei},       {"p", got.p, want.p},          {"q", got.q, want.q},
    };
    for (const Field& f : fields)
        if (f.got != f.want) {
            char text[80];
            std::snprintf(text, sizeof text, "%s %04X, expected %04X", f.name, f.got, f.want);
            return text;
        }
    return "";
}

std::vector<Port> ReadPorts(const json& test)
{
    std::vector<Port> ports;
    if (test.contains("ports"))
        for (const json& p : test["ports"])
            ports.push_back(
                {uint16_t(p[0].get<unsigned>()), uint8_t(p[1].get<unsigned>()), p[2].get<std::string>().at(0)});
    return ports;
}

struct Counts {
    int tests = 0, exact = 0, timed = 0, busTimed = 0;
};

// One test: true for exact state, timed for an equal T-state count.
void RunTest(const json& test, Machine& m, Counts& counts, std::string& firstFault)
{
    const json& initial = test.at("initial");
    const json& final = test.at("final");
    for (const json& cell : initial.at("ram"))
        m.ram[cell[0].get<unsigned>() & 0xFFFF] = uint8_t(cell[1].get<unsigned>());
    std::vector<Port> ports = ReadPorts(test);
    m.expectedReads.clear();
    for (const Port& p : ports)
        if (p.kind == 'r')
            m.expectedReads.push_back(p);
    m.nextRead = 0;
    m.accesses.clear();
    m.bus.clear();

    z80::Bus bus{&m, Read, Write, In, Out};
    z80::Cpu cpu(bus);
    m.cpu = &cpu;
    m.origin = cpu.Cycles();
    cpu.SetRegisters(ToRegisters(initial));
    int tstates = cpu.Step();
    counts.busTimed += m.bus == ExpectedBus(test.at("cycles"));

    std::string fault = Difference(cpu.GetRegisters(), ToRegisters(final));
    for (const json& cell : final.at("ram")) {
        unsigned address = cell[0].get<unsigned>() & 0xFFFF, want = cell[1].get<unsigned>();
        if (fault.empty() && m.ram[address] != want) {
            char text[80];
            std::snprintf(text, sizeof text, "RAM %04X %02X, expected %02X", address, m.ram[address], want);
            fault = text;
        }
    }
    if (fault.empty() && m.accesses != ports)
        fault = "port accesses differ";
    int want = int(test.at("cycles").size());
    ++counts.tests;
    counts.exact += fault.empty();
    counts.timed += tstates == want;
    if (fault.empty() && tstates != want)
        fault = std::to_string(tstates) + " T-states, expected " + std::to_string(want);
    if (!fault.empty() && firstFault.empty())
        firstFault = test.value("name", "?") + ": " + fault;
    for (const json& cell : initial.at("ram"))
        m.ram[cell[0].get<unsigned>() & 0xFFFF] = 0;
    for (const json& cell : final.at("ram"))
        m.ram[cell[0].get<unsigned>() & 0xFFFF] = 0;
}

bool RunFile(const std::filesystem::path& path, Machine& m, Counts& total)
{
    std::ifstream in(path);
    json tests = json::parse(in, nullptr, false);
    if (!in || tests.is_discarded() || !tests.is_array()) {
        std::printf("%s: not a test file\n", path.filename().c_str());
        return false;
    }
    Counts counts;
    std::string firstFault;
    try {
        for (const json& test : tests)
            RunTest(test, m, counts, firstFault);
    } catch (const std::exception& e) {
        std::printf("%s: malformed test (%s)\n", path.filename().c_str(), e.what());
        return false;
    }
    std::printf("%s: %d/%d exact, %d/%d T-states, %d/%d bus timings%s%s\n", path.filename().c_str(), counts.exact,
                counts.tests, counts.timed, counts.tests, counts.busTimed, counts.tests,
                firstFault.empty() ? "" : "  first: ", firstFault.c_str());
    total.tests += counts.tests, total.exact += counts.exact, total.timed += counts.timed;
    total.busTimed += counts.busTimed;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> files;
    bool busTiming = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--bus-timing") {
            busTiming = true;
            continue;
        }
        std::filesystem::path arg = argv[i];
        std::error_code error;
        if (std::filesystem::is_directory(arg, error)) {
            std::vector<std::filesystem::path> found;
            for (const auto& entry : std::filesystem::directory_iterator(arg, error))
                if (entry.path().extension() == ".json")
                    found.push_back(entry.path());
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else if (std::filesystem::is_regular_file(arg, error)) {
            files.push_back(arg);
        } else {
            std::fprintf(stderr, "z80_suite: %s: no such file or folder\n", argv[i]);
            return 2;
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: z80_suite [--bus-timing] DIR|FILE...\n");
        return 2;
    }
    auto machine = std::make_unique<Machine>();
    Counts total;
    bool readAll = true;
    for (const auto& file : files)
        readAll = RunFile(file, *machine, total) && readAll;
    std::printf("%d/%d bus accesses at the suite's T-states\n", total.busTimed, total.tests);
    std::printf("%d/%d tests exact, %d/%d T-state counts equal\n", total.exact, total.tests, total.timed, total.tests);
    bool pass = readAll && total.tests > 0 && total.exact == total.tests && total.timed == total.tests &&
                (!busTiming || total.busTimed == total.tests);
    return pass ? 0 : 1;
}
