// The UTF-8 decoder faces every text that comes from outside (HTTP, JSON, the database, file
// names). Whatever the bytes: no crash, and a text that decodes re-encodes to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto decoded = tvk::Utf8ToUtf16(bytes);
    const std::u16string lossy = tvk::Utf8ToUtf16Lossy(bytes);
    if (decoded.ok()) {
        if (tvk::Utf16ToUtf8(*decoded) != bytes)
            std::abort();
        if (lossy != *decoded)
            std::abort();
    }
    // Lossy decoding always yields text that encodes and decodes again without loss.
    auto again = tvk::Utf8ToUtf16(tvk::Utf16ToUtf8(lossy));
    if (!again.ok() || *again != lossy)
        std::abort();
    (void)tvk::Utf16ToGbk(lossy.substr(0, 64));
    return 0;
}
