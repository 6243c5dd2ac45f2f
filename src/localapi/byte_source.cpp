/*
 * Hands out the held bytes from pos_, each read bounded by the current piece size, the bytes left
 * and the capacity.
 */
#include "localapi/byte_source.h"

#include <algorithm>
#include <cstring>

namespace tvk {

ReadOutcome MemoryByteSource::Read(char* buffer, size_t capacity) {
    if (pos_ >= bytes_.size())
        return {ReadOutcome::kClosed, 0};
    size_t n = bytes_.size() - pos_;
    if (!pieces_.empty()) {
        // Past the last listed size the last one repeats; a size of zero counts as one byte, so
        // reads keep moving.
        const size_t piece = pieces_[std::min(piece_, pieces_.size() - 1)];
        ++piece_;
        n = std::min(n, std::max<size_t>(piece, 1));
    }
    n = std::min(n, capacity);
    // Here only a zero capacity leads to kFailed.
    if (n == 0)
        return {ReadOutcome::kFailed, 0};
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return {ReadOutcome::kData, n};
}

}  // namespace tvk
