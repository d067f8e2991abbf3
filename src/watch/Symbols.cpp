// Function starts for the profile: an nm-style text list or an ELF file's
// symbol table.
#include "watch/Watch.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace watch {

namespace {

// ELF: "\x7F" "ELF", class 1 (32-bit), data 2 (big-endian, as the 68000).
bool IsElf(std::span<const uint8_t> b)
{
    return b.size() >= 4 && b[0] == 0x7F && b[1] == 'E' && b[2] == 'L' && b[3] == 'F';
}

uint32_t Be(std::span<const uint8_t> b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | b[at + static_cast<size_t>(i)];
    return v;
}

// The symbols of SHT_SYMTAB sections (type 2): entries of 16 bytes (name,
// value, size, info, other, section), names in the linked string table.
// Functions (STT_FUNC 2) and untyped labels (STT_NOTYPE 0) in a section.
bool ReadElf(std::span<const uint8_t> b, std::vector<Symbol>& out, std::string& error)
{
    error = "not a 32-bit big-endian ELF file with a symbol table";
    if (b.size() < 52 || b[4] != 1 || b[5] != 2)
        return false;
    const uint32_t shoff = Be(b, 32, 4), shentsize = Be(b, 46, 2), shnum = Be(b, 48, 2);
    if (shentsize < 40 || shoff > b.size() || uint64_t{shnum} * shentsize > b.size() - shoff)
        return false;
    auto section = [&](uint32_t i) { return shoff + static_cast<size_t>(i) * shentsize; };
    bool found = false;
    for (uint32_t i = 0; i < shnum; ++i) {
        const size_t s = section(i);
        if (Be(b, s + 4, 4) != 2)
            continue;
        const uint32_t offset = Be(b, s + 16, 4), size = Be(b, s + 20, 4), link = Be(b, s + 24, 4);
        if (link >= shnum || offset > b.size() || size > b.size() - offset)
            return false;
        const size_t strings = section(link);
        const uint32_t strOffset = Be(b, strings + 16, 4), strSize = Be(b, strings + 20, 4);
        if (strOffset > b.size() || strSize > b.size() - strOffset)
            return false;
        found = true;
        for (uint32_t at = offset; at + 16 <= offset + size; at += 16) {
            const uint32_t name = Be(b, at, 4), value = Be(b, at + 4, 4);
            const uint8_t type = b[at + 12] & 0x0F;
            const uint32_t shndx = Be(b, at + 14, 2);
            if ((type != 2 && type != 0) || shndx == 0 || shndx >= 0xFF00 || name == 0 || name >= strSize)
                continue;
            const char* text = reinterpret_cast<const char*>(b.data() + strOffset + name);
            const size_t length = strnlen(text, strSize - name);
            out.push_back({value & 0xFFFFFF, std::string(text, length)});
        }
    }
    return found;
}

bool HexWord(const std::string& word, uint32_t& value)
{
    std::string digits = word.rfind("0x", 0) == 0 || word.rfind("0X", 0) == 0 ? word.substr(2) : word;
    if (digits.empty() || digits.size() > 8 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return false;
    value = static_cast<uint32_t>(std::stoul(digits, nullptr, 16)) & 0xFFFFFF;
    return true;
}

// "ADDRESS TYPE NAME" (nm) or "ADDRESS NAME": code symbols (types t, T, w,
// W) or, with no type, every one.
bool ReadList(std::span<const uint8_t> b, std::vector<Symbol>& out, std::string& error)
{
    std::istringstream in(std::string(b.begin(), b.end()));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        uint32_t address = 0;
        if (w.size() < 2 || !HexWord(w[0], address))
            continue;
        if (w.size() >= 3 && w[1].size() == 1) {
            if (std::string("tTwW").find(w[1][0]) != std::string::npos)
                out.push_back({address, w[2]});
        } else {
            out.push_back({address, w[1]});
        }
    }
    if (out.empty())
        error = "no symbols (\"ADDRESS TYPE NAME\" lines, as nm writes them) and not an ELF file";
    return !out.empty();
}

}  // namespace

bool ReadSymbols(std::span<const uint8_t> bytes, std::vector<Symbol>& symbols, std::string& error)
{
    symbols.clear();
    if (!(IsElf(bytes) ? ReadElf(bytes, symbols, error) : ReadList(bytes, symbols, error)))
        return false;
    // By address; of names at one address the first kept.
    std::stable_sort(symbols.begin(), symbols.end(),
                     [](const Symbol& a, const Symbol& c) { return a.Start < c.Start; });
    symbols.erase(std::unique(symbols.begin(), symbols.end(),
                              [](const Symbol& a, const Symbol& c) { return a.Start == c.Start; }),
                  symbols.end());
    return true;
}

}  // namespace watch
