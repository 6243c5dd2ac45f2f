#pragma once
// The size and SHA-256 of a file (a recording, so a receiver can check what it fetched). Reads
// the whole file: call it off the UI thread.
#include <cstdint>
#include <string>

namespace tvk {

struct FileDigest {
    bool ok = false;
    int64_t bytes = 0;
    std::string sha256;  // 64 lower-case hex digits
    std::string error;   // why it failed
};

FileDigest DigestFile(const std::string& path);

}  // namespace tvk
