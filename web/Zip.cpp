#include "Zip.h"

#include <zlib.h>

namespace web {

namespace {

constexpr uint16_t DosDate1980 = (0 << 9) | (1 << 5) | 1;  // year - 1980, month, day
constexpr uint16_t Utf8Names = 1 << 11;                    // general purpose flag bit 11

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

uint32_t Crc(const std::vector<uint8_t>& bytes)
{
    return static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

// The fields a local header and a central entry share, from "version needed" on.
void PutCommon(std::vector<uint8_t>& out, const std::string& name, uint32_t crc, uint32_t size)
{
    Put16(out, 20);  // version needed: 2.0
    Put16(out, Utf8Names);
    Put16(out, 0);  // method: stored
    Put16(out, 0);  // time 00:00:00
    Put16(out, DosDate1980);
    Put32(out, crc);
    Put32(out, size);  // compressed size
    Put32(out, size);  // uncompressed size
    Put16(out, static_cast<uint32_t>(name.size()));
    Put16(out, 0);  // extra field length
}

}  // namespace

std::vector<uint8_t> StoredZip(const std::map<std::string, std::vector<uint8_t>>& files)
{
    std::vector<uint8_t> out, central;
    for (const auto& [name, bytes] : files) {
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t crc = Crc(bytes);
        const uint32_t size = static_cast<uint32_t>(bytes.size());
        Put32(out, 0x04034B50);
        PutCommon(out, name, crc, size);
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), bytes.begin(), bytes.end());
        Put32(central, 0x02014B50);
        Put16(central, 20);  // made by: 2.0, MS-DOS attributes
        PutCommon(central, name, crc, size);
        Put16(central, 0);  // comment length
        Put16(central, 0);  // disk number
        Put16(central, 0);  // internal attributes
        Put32(central, 0);  // external attributes
        Put32(central, offset);
        central.insert(central.end(), name.begin(), name.end());
    }
    const uint32_t centralOffset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    Put32(out, 0x06054B50);
    Put16(out, 0);  // this disk
    Put16(out, 0);  // disk of the central directory
    Put16(out, static_cast<uint32_t>(files.size()));
    Put16(out, static_cast<uint32_t>(files.size()));
    Put32(out, static_cast<uint32_t>(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);  // comment length
    return out;
}

}  // namespace web
