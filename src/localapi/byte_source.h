#pragma once
// ByteSource: where the request parser gets its bytes. The server reads from a connected socket
// (with its time-out and stop signal); the fuzzer and the unit tests feed bytes from memory, cut
// into whatever pieces they like, so the parser is exercised without sockets.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tvk {

struct ReadOutcome {
    enum Kind { kData, kClosed, kFailed };
    Kind kind = kFailed;  // kClosed: the peer ended its side; kFailed: error, time-out or stop
    size_t count = 0;     // bytes stored (kData only, at least 1)
};

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Waits for at least one byte and stores up to `capacity` bytes at `buffer`.
    virtual ReadOutcome Read(char* buffer, size_t capacity) = 0;
};

// Bytes from memory, handed out in the given piece sizes (each read returns at most the next
// piece; the last size repeats; no sizes means everything at once), then "closed".
class MemoryByteSource final : public ByteSource {
  public:
    explicit MemoryByteSource(std::string_view bytes, std::vector<size_t> pieces = {})
        : bytes_(bytes), pieces_(std::move(pieces)) {}

    ReadOutcome Read(char* buffer, size_t capacity) override;
    size_t consumed() const { return pos_; }

  private:
    std::string bytes_;
    std::vector<size_t> pieces_;
    size_t pos_ = 0;
    size_t piece_ = 0;
};

}  // namespace tvk
