// m68k_suite DIR...: runs the single-instruction 68000 tests (*.json.bin)
// found in the folders against the core on a flat 16 MiB RAM bus and
// reports, per file and in total, the tests whose registers, SR, PC and RAM
// end exact and those whose cycle count is equal. --bus-timing also counts
// the tests whose every read and write starts at the suite's clock (what
// Cpu::Cycles() shows a bus callback); --require-exact exits 1 unless every
// file but TAS and TRAPV is exact on each count.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "m68k/Cpu.h"

namespace {

struct RamWord {
    uint32_t address;
    uint16_t value;
};

// One processor state from a test record: the state marked initial is loaded before the step, and
// the one marked final is compared after it. Only the RAM words the record lists are set or
// checked.
struct CpuState {
    uint32_t regs[19];  // D0-D7, A0-A6, USP, SSP, SR, PC
    // Stored as 32-bit words, but RunTest hands only their low 16 bits to the core as the two
    // prefetch words.
    uint32_t prefetch[2];
    std::vector<RamWord> ram;
};

// A bus cycle: 'r' or 'w', the word address, the clock it starts at.
struct Access {
    char kind;
    uint32_t address;
    uint32_t start;
    bool operator==(const Access&) const = default;
};

struct Test {
    std::string name;
    CpuState initial, final;
    uint32_t cycles;
    std::vector<Access> accesses;  // the reads and writes that assert AS
};

// Little-endian cursor over a whole file held in memory. The first overrun or magic mismatch
// clears ok_ for good. Because Has returns ok_, every read after that yields 0 or an empty string,
// so a parser can run on and check Ok() once at the end.
class Reader {
public:
    explicit Reader(std::vector<uint8_t> data) : data_(std::move(data)) {}
    bool Ok() const { return ok_; }
    size_t Offset() const { return pos_; }
    uint32_t U32() { return Take(4); }
    uint16_t U16() { return uint16_t(Take(2)); }
    uint8_t U8() { return uint8_t(Take(1)); }
    // Consumes four bytes whether or not they match, so a mismatch does not shift the fields that
    // follow.
    void Expect(uint32_t magic)
    {
        if (U32() != magic)
            ok_ = false;
    }
    std::string String(uint32_t length)
    {
        if (!Has(length))
            return {};
        std::string s(reinterpret_cast<const char*>(data_.data() + pos_), length);
        pos_ += length;
        return s;
    }
    void Seek(size_t offset)
    {
        if (offset > data_.size())
            ok_ = false;
        else
            pos_ = offset;
    }

private:
    // pos_ never passes data_.size(), because Take and String advance only after this check and
    // Seek checks its own offset. So the subtraction cannot wrap.
    bool Has(size_t n)
    {
        if (data_.size() - pos_ < n)
            ok_ = false;
        return ok_;
    }
    uint32_t Take(int n)
    {
        if (!Has(size_t(n)))
            return 0;
        uint32_t v = 0;
        // Bytes 78 56 34 12 give 0x12345678.
        for (int i = 0; i < n; ++i)
            v |= uint32_t(data_[pos_ + size_t(i)]) << (8 * i);
        pos_ += size_t(n);
        return v;
    }
    std::vector<uint8_t> data_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Each RAM entry is a 32-bit address followed by a 16-bit value. The loop stops at the first
// failed read, so a corrupt count cannot make it push billions of entries.
void ReadState(Reader& r, CpuState& s)
{
    // The word before the state's magic is read and dropped.
    r.U32();
    r.Expect(0x01234567);
    for (uint32_t& v : s.regs)
        v = r.U32();
    for (uint32_t& v : s.prefetch)
        v = r.U32();
    uint32_t count = r.U32();
    for (uint32_t i = 0; i < count && r.Ok(); ++i) {
        uint32_t address = r.U32();
        s.ram.push_back({address, r.U16()});
    }
}

// Returns false if the file cannot be opened or any read failed. Tests parsed before the failure
// stay in the vector.
bool ReadTests(const std::filesystem::path& path, std::vector<Test>& tests)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    Reader r(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    r.Expect(0x1A3F5D71);
    uint32_t count = r.U32();
    for (uint32_t i = 0; i < count && r.Ok(); ++i) {
        // Offset of the record's own length field, which the record's length counts from; see the
        // Seek below.
        size_t start = r.Offset();
        uint32_t length = r.U32();
        r.Expect(0xABC12367);
        Test t;
        r.U32();
        r.Expect(0x89ABCDEF);
        t.name = r.String(r.U32());
        ReadState(r, t.initial);
        ReadState(r, t.final);
        r.U32();
        r.Expect(0x456789AB);
        t.cycles = r.U32();
        // Each transaction's start is the sum of the lengths of all transactions before it, kind 0
        // included. For example, an idle of 4 and then a read makes that read start at 4.
        uint32_t transactions = r.U32(), clock = 0;
        for (uint32_t k = 0; k < transactions && r.Ok(); ++k) {
            uint8_t kind = r.U8();
            uint32_t length = r.U32();
            if (kind != 0) {
                r.U32();
                uint32_t address = r.U32();
                r.U32();
                r.U32();
                r.U32();
                // Kinds 1 write, 2 read; 4 and 5 fault without a bus cycle.
                if (kind == 1 || kind == 2)
                    t.accesses.push_back({kind == 1 ? 'w' : 'r', address & 0xFFFFFE, clock});
            }
            clock += length;
        }
        // Uses the length read at the record's start, since the loop's length is local to the
        // loop. This skips any bytes the parser did not read, so the next record starts in step.
        r.Seek(start + length);
        tests.push_back(std::move(t));
    }
    return r.Ok();
}

// Flat RAM on a 24-bit bus; the words a test touched are cleared after it.
struct Ram {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(1 << 24);
    std::vector<uint32_t> touched;
    const m68k::Cpu* cpu = nullptr;
    int64_t start = 0;
    std::vector<Access> accesses;
    // Needs cpu set before the first bus cycle; main sets it right after building the core.
    void Record(char kind, uint32_t address)
    {
        accesses.push_back({kind, address & 0xFFFFFE, uint32_t(cpu->Cycles() - start)});
    }
};

// Each written byte is logged, duplicates included, so RunTest can zero it after the test.
void Poke(Ram* ram, uint32_t a, uint8_t v)
{
    ram->bytes[a] = v;
    ram->touched.push_back(a);
}
uint8_t ReadByte(void* c, uint32_t a, m68k::FunctionCode)
{
    auto* ram = static_cast<Ram*>(c);
    ram->Record('r', a);
    return ram->bytes[a];
}
uint16_t ReadWord(void* c, uint32_t a, m68k::FunctionCode)
{
    auto* ram = static_cast<Ram*>(c);
    ram->Record('r', a);
    // A word read at 0xFFFFFF takes its low byte from address 0.
    return uint16_t(ram->bytes[a] << 8 | ram->bytes[(a + 1) & 0xFFFFFF]);
}
void WriteByte(void* c, uint32_t a, uint8_t v, m68k::FunctionCode)
{
    auto* ram = static_cast<Ram*>(c);
    ram->Record('w', a);
    Poke(ram, a, v);
}
void WriteWord(void* c, uint32_t a, uint16_t v, m68k::FunctionCode)
{
    auto* ram = static_cast<Ram*>(c);
    ram->Record('w', a);
    Poke(ram, a, uint8_t(v >> 8));
    Poke(ram, (a + 1) & 0xFFFFFF, uint8_t(v));
}
// Answers every interrupt level with the autovector.
int Acknowledge(void*, int) { return m68k::AutoVector; }

// exact covers registers, SR, PC and the listed RAM words. cycles compares the count Step returns.
// bus compares the whole access list.
struct Outcome {
    bool exact, cycles, bus;
};

const char* const kRegisterNames[19] = {"D0", "D1", "D2", "D3", "D4", "D5",  "D6",  "D7", "A0", "A1",
                                        "A2", "A3", "A4", "A5", "A6", "USP", "SSP", "SR", "PC"};

// Leaves every byte of RAM zero again on return. That is why main can run the same test a second
// time with show set and get the same result.
Outcome RunTest(m68k::Cpu& cpu, Ram& ram, const Test& t, bool show)
{
    for (const RamWord& w : t.initial.ram) {
        ram.bytes[w.address & 0xFFFFFF] = uint8_t(w.value >> 8);
        ram.bytes[(w.address + 1) & 0xFFFFFF] = uint8_t(w.value);
        ram.touched.push_back(w.address & 0xFFFFFF);
        ram.touched.push_back((w.address + 1) & 0xFFFFFF);
    }
    m68k::Registers r;
    const uint32_t* in = t.initial.regs;
    std::copy(in, in + 8, r.D);
    std::copy(in + 8, in + 15, r.A);
    r.Usp = in[15];
    r.Ssp = in[16];
    r.Sr = uint16_t(in[17]);
    r.Pc = in[18];
    // A7 follows the S bit: SR 0x2700 takes SSP, and SR 0x0700 takes USP.
    r.A[7] = (r.Sr & 0x2000) ? r.Ssp : r.Usp;
    cpu.SetRegistersWithPrefetch(r, uint16_t(t.initial.prefetch[0]), uint16_t(t.initial.prefetch[1]));
    ram.accesses.clear();
    // Taken after the registers are set, so the access clocks count from the Step alone, however
    // many cycles earlier tests ran.
    ram.start = cpu.Cycles();
    int cycles = cpu.Step();
    m68k::Registers out = cpu.GetRegisters();
    uint32_t got[19];
    std::copy(out.D, out.D + 8, got);
    std::copy(out.A, out.A + 7, got + 8);
    got[15] = out.Usp;
    got[16] = out.Ssp;
    got[17] = out.Sr;
    // The suite's PC is the next prefetch's address: past the queue, or
    // where STOP left it.
    got[18] = out.Stopped ? out.Pc : out.Pc + 4;
    bool exact = true;
    for (int i = 0; i < 19; ++i)
        if (got[i] != t.final.regs[i]) {
            exact = false;
            if (show)
                std::printf("    %s %08x, expected %08x\n", kRegisterNames[i], got[i], t.final.regs[i]);
        }
    for (const RamWord& w : t.final.ram) {
        uint32_t a = w.address & 0xFFFFFF;
        uint16_t v = uint16_t(ram.bytes[a] << 8 | ram.bytes[(a + 1) & 0xFFFFFF]);
        if (v != w.value) {
            exact = false;
            if (show)
                std::printf("    RAM %06x %04x, expected %04x\n", a, v, w.value);
        }
    }
    if (show && uint32_t(cycles) != t.cycles)
        std::printf("    cycles %d, expected %u\n", cycles, t.cycles);
    // Equal only if both lists have the same length and every kind, address and start matches in
    // order.
    bool bus = ram.accesses == t.accesses;
    if (show && !bus)
        for (size_t i = 0; i < std::max(ram.accesses.size(), t.accesses.size()); ++i) {
            auto text = [](const std::vector<Access>& v, size_t i) {
                char s[32] = "-";
                if (i < v.size())
                    std::snprintf(s, sizeof s, "%c %06x @%u", v[i].kind, v[i].address, v[i].start);
                return std::string(s);
            };
            std::printf("    bus %-18s expected %s\n", text(ram.accesses, i).c_str(), text(t.accesses, i).c_str());
        }
    // Zeroing just the written bytes, rather than 16 MiB, keeps every other byte zero. So a test
    // never sees bytes left by an earlier one.
    for (uint32_t a : ram.touched)
        ram.bytes[a] = 0;
    ram.touched.clear();
    return {exact, uint32_t(cycles) == t.cycles, bus};
}

// The tracked core's flow: every byte read names its address, a join the
// smaller tag. The core must run exactly as the plain one with it.
uint32_t TagOf(void*, uint32_t address) { return address + 1; }
uint32_t JoinOf(void*, uint32_t a, uint32_t b) { return std::min(a, b); }

// Prefix test: rfind at 0 matches only a name that starts with the text, as in "TAS.json.bin".
bool Excused(const std::string& file) { return file.rfind("TAS", 0) == 0 || file.rfind("TRAPV", 0) == 0; }

}  // namespace

int main(int argc, char** argv)
{
    bool requireExact = false, busTiming = false, tracked = false;
    int showFailures = 0;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--require-exact") {
            requireExact = true;
            continue;
        }
        if (arg == "--tracked") {
            tracked = true;
            continue;
        }
        if (arg == "--bus-timing") {
            busTiming = true;
            continue;
        }
        // If --failures is the last argument, it falls through and is taken as a path. A count
        // that is not a number gives 0.
        if (arg == "--failures" && i + 1 < argc) {
            showFailures = std::atoi(argv[++i]);
            continue;
        }
        std::error_code ec;
        // The error code keeps filesystem errors from throwing. A path that is not a directory is
        // added as it is, with no check of its suffix, and ReadTests then reports it if it cannot
        // be read.
        if (std::filesystem::is_directory(arg, ec)) {
            for (const auto& e : std::filesystem::directory_iterator(arg, ec)) {
                std::string name = e.path().filename().string();
                // Only names longer than the nine-character suffix and ending in ".json.bin" are
                // kept.
                if (name.size() > 9 && name.compare(name.size() - 9, 9, ".json.bin") == 0)
                    files.push_back(e.path());
            }
        } else {
            files.emplace_back(arg);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: m68k_suite [--require-exact] [--bus-timing] [--tracked] [--failures N] DIR...\n");
        return 2;
    }
    // Sorting gives a fixed order, because directory iteration order is unspecified.
    std::sort(files.begin(), files.end());
    Ram ram;
    m68k::Bus bus;
    bus.Context = &ram;
    bus.ReadByte = ReadByte;
    bus.ReadWord = ReadWord;
    bus.WriteByte = WriteByte;
    bus.WriteWord = WriteWord;
    bus.Acknowledge = Acknowledge;
    m68k::Flow flow;
    flow.Tag = TagOf;
    flow.Join = JoinOf;
    // The same bus serves both runs. The flow hooks reach the core only with --tracked.
    m68k::Cpu cpu(bus, tracked ? &flow : nullptr);
    ram.cpu = &cpu;
    uint64_t total = 0, exact = 0, cycles = 0;
    bool unreadable = false, short_of_exact = false;
    for (const auto& path : files) {
        std::vector<Test> tests;
        std::string name = path.filename().string();
        if (!ReadTests(path, tests)) {
            std::printf("%s: unreadable\n", name.c_str());
            unreadable = true;
            continue;
        }
        uint64_t fileExact = 0, fileCycles = 0, fileBus = 0;
        int shown = 0;
        for (const Test& t : tests) {
            Outcome o = RunTest(cpu, ram, t, false);
            // A bus mismatch counts as a failure only with --bus-timing. shown is reset for each
            // file, so each file prints up to N failures.
            if ((!o.exact || !o.cycles || (busTiming && !o.bus)) && shown < showFailures) {
                ++shown;
                std::printf("  %s\n", t.name.c_str());
                // The second run only prints; the counts come from the first.
                RunTest(cpu, ram, t, true);
            }
            fileExact += o.exact;
            fileCycles += o.cycles;
            // Bus matches are counted always, but are printed and checked only with --bus-timing.
            fileBus += o.bus;
        }
        std::printf("%s: %llu/%zu tests exact, %llu/%zu cycle counts equal", name.c_str(),
                    static_cast<unsigned long long>(fileExact), tests.size(),
                    static_cast<unsigned long long>(fileCycles), tests.size());
        if (busTiming)
            std::printf(", %llu/%zu bus cycles at their clocks", static_cast<unsigned long long>(fileBus),
                        tests.size());
        std::printf("\n");
        // Excused files still add to the totals; they only cannot set short_of_exact.
        if (!Excused(name) &&
            (fileExact != tests.size() || fileCycles != tests.size() || (busTiming && fileBus != tests.size())))
            short_of_exact = true;
        total += tests.size();
        exact += fileExact;
        cycles += fileCycles;
    }
    std::printf("m68k_suite: %llu/%llu tests exact, %llu/%llu cycle counts equal\n",
                static_cast<unsigned long long>(exact), static_cast<unsigned long long>(total),
                static_cast<unsigned long long>(cycles), static_cast<unsigned long long>(total));
    // An unreadable file makes the exit 1 even without --require-exact.
    if (unreadable)
        return 1;
    return requireExact && short_of_exact ? 1 : 0;
}
