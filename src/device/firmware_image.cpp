/*
 * Turns an upgrade file into one byte vector per line. Each line is read with fgets into a
 * 1024-byte buffer and a trailing CR LF is dropped. Pairs of hex digits then become bytes, and a
 * lone last character is left over unread.
 */
#include "device/firmware_image.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/text.h"

namespace tvk {
namespace {}  // namespace

Result<std::vector<std::vector<uint8_t>>> ReadUpgradeImage(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return Error{"cannot open " + path + ": " + std::strerror(errno)};
    std::vector<std::vector<uint8_t>> lines;
    char buf[1024];
    while (std::fgets(buf, sizeof buf, file.get())) {
        size_t n = std::strlen(buf);
        if (n >= 2 && buf[n - 2] == '\r' && buf[n - 1] == '\n')
            n -= 2;
        std::vector<uint8_t> bytes;
        // Only full pairs are read. For "A5\n", n is 3, so i stops after 0 and the LF is never
        // looked at.
        for (size_t i = 0; i + 1 < n; i += 2) {
            const int hi = HexDigitValue(buf[i]), lo = HexDigitValue(buf[i + 1]);
            if (hi < 0 || lo < 0) {
                return Error{"line " + std::to_string(lines.size() + 1) +
                             " holds a character that is not a hex digit"};
            }
            bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
        }
        // The limit applies after decoding: a line of 130 digits gives 65 bytes and refuses the
        // whole file.
        if (bytes.size() > kMaxUpgradeLineBytes) {
            return Error{"line " + std::to_string(lines.size() + 1) + " holds " +
                         std::to_string(bytes.size()) + " bytes; the box takes at most " +
                         std::to_string(kMaxUpgradeLineBytes) + " per line"};
        }
        lines.push_back(std::move(bytes));
    }
    // fgets returns null both at end of file and on a read error, so ferror tells the two apart.
    if (std::ferror(file.get()))
        return Error{"cannot read " + path + ": " + std::strerror(errno)};
    return lines;
}

}  // namespace tvk
