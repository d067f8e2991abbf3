// The 68000's cycles by call path: a shadow call stack kept from the
// instructions that call and return, folded for flame-graph tools.
#include "watch/Watch.h"

#include <algorithm>
#include <map>

namespace watch {

namespace {

constexpr uint16_t Stop = 0x4E72, Rte = 0x4E73, Rts = 0x4E75, Rtr = 0x4E77;
// 0100 1110 10 mode reg: JSR <ea>; 0110 0001 disp: BSR.
bool IsCall(uint16_t op) { return (op & 0xFFC0) == 0x4E80 || (op & 0xFF00) == 0x6100; }
bool IsReturn(uint16_t op) { return op == Rts || op == Rtr || op == Rte; }

// Frames that are no function: 68000 addresses have 24 bits.
constexpr uint32_t HintFrame = 0xFF000000, VintFrame = 0xFF000001, StopFrame = 0xFF000002, DmaFrame = 0xFF000003,
                   FifoFrame = 0xFF000004, RootFrame = 0xFF000005;
// Deeper than this a call counts in its caller (a stack the code unwinds
// by hand).
constexpr size_t MaxDepth = 256;

}  // namespace

CallStacks::CallStacks(std::vector<Symbol> symbols) : symbols_(std::move(symbols)) { nodes_.push_back({}); }

uint32_t CallStacks::Child(uint32_t parent, uint32_t function)
{
    const uint64_t key = static_cast<uint64_t>(parent) << 32 | function;
    auto [it, added] = children_.try_emplace(key, static_cast<uint32_t>(nodes_.size()));
    if (added)
        nodes_.push_back({parent, function, 0});
    return it->second;
}

uint32_t CallStacks::LeafAt(uint32_t pc)
{
    const uint32_t top = stack_.empty() ? 0 : stack_.back().Node;
    // Without symbols a function is known by its entry, from a call or an
    // interrupt; code entered neither way counts as "[root]".
    if (symbols_.empty())
        return top != 0 ? top : Child(0, RootFrame);
    const uint32_t function = FunctionStart(symbols_, pc);
    return top != 0 && nodes_[top].Function == function ? top : Child(top, function);
}

uint32_t CallStacks::Push(uint32_t parent, uint32_t function, uint32_t sp)
{
    if (stack_.size() >= MaxDepth)
        return parent;
    stack_.push_back({Child(parent, function), sp});
    return stack_.back().Node;
}

void CallStacks::Instruction(const m68k::Cpu& cpu, uint32_t pc, uint16_t opcode, int64_t at)
{
    const int64_t cycles = at / machine::M68kDivider;
    if (started_) {
        int64_t spent = cycles - last_;
        const int64_t dma = std::min(heldDma_, std::max<int64_t>(spent, 0));
        const int64_t fifo = std::min(heldFifo_, std::max<int64_t>(spent - dma, 0));
        heldDma_ -= dma;
        heldFifo_ -= fifo;
        spent -= dma + fifo;
        if (dma > 0)
            nodes_[Child(leaf_, DmaFrame)].Cycles += dma;
        if (fifo > 0)
            nodes_[Child(leaf_, FifoFrame)].Cycles += fifo;
        if (spent > 0)
            nodes_[opcode_ == Stop ? Child(leaf_, StopFrame) : leaf_].Cycles += spent;
    }
    started_ = true;
    last_ = cycles;
    // The stack pointer as the instruction starts: a call pushed its return
    // address there; a return popped every frame entered below it.
    const uint32_t sp = cpu.GetRegisters().A[7];
    if (IsReturn(opcode_))
        while (!stack_.empty() && stack_.back().Sp < sp)
            stack_.pop_back();
    if (interrupt_) {
        // A path of its own from the root, whatever it interrupted.
        const uint32_t handler = Push(0, *interrupt_ == machine::Interrupt::V ? VintFrame : HintFrame, sp);
        Push(handler, FunctionStart(symbols_, pc), sp);
        interrupt_.reset();
    } else if (IsCall(opcode_)) {
        // The callee under the path of the call.
        Push(leaf_, FunctionStart(symbols_, pc), sp);
    }
    leaf_ = LeafAt(pc);
    opcode_ = opcode;
}

void CallStacks::Held(const machine::Where&, machine::Hold hold, int64_t clocks)
{
    (hold == machine::Hold::Dma ? heldDma_ : heldFifo_) += machine::ClocksToM68k(clocks);
}

void CallStacks::Taken(const machine::Where&, machine::Interrupt interrupt, int)
{
    if (interrupt != machine::Interrupt::Z80)
        interrupt_ = interrupt;
}

void CallStacks::FrameEnd(const machine::Where& end)
{
    if (started_) {
        // The frame's cycles up to its end, counted where the 68000 stands.
        const int64_t cycles = end.At / machine::M68kDivider;
        if (cycles > last_)
            nodes_[opcode_ == Stop ? Child(leaf_, StopFrame) : leaf_].Cycles += cycles - last_;
        last_ = std::max(last_, cycles);
    }
    // The lines run before the first frame are not kept.
    if (end.Frame <= 0)
        for (Node& node : nodes_)
            node.Cycles = 0;
}

int64_t CallStacks::Total() const
{
    int64_t total = 0;
    for (const Node& node : nodes_)
        total += node.Cycles;
    return total;
}

std::string CallStacks::FrameName(uint32_t function) const
{
    switch (function) {
    case HintFrame: return "[hint]";
    case VintFrame: return "[vint]";
    case StopFrame: return "[stop]";
    case DmaFrame: return "[dma]";
    case FifoFrame: return "[fifo]";
    case RootFrame: return "[root]";
    default: return FunctionName(symbols_, function);
    }
}

std::string CallStacks::Folded() const
{
    std::map<std::string, int64_t> lines;
    for (size_t i = 1; i < nodes_.size(); ++i) {
        if (nodes_[i].Cycles == 0)
            continue;
        std::string path;
        for (uint32_t n = static_cast<uint32_t>(i); n != 0; n = nodes_[n].Parent)
            path = FrameName(nodes_[n].Function) + (path.empty() ? "" : ";") + path;
        lines[path] += nodes_[i].Cycles;
    }
    std::string text;
    for (const auto& [path, cycles] : lines)
        text += path + " " + std::to_string(cycles) + "\n";
    return text;
}

}  // namespace watch
