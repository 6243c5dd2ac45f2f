#pragma once
// A file descriptor that closes itself, and the one write loop of this library: the save of a
// workbook writes through them.
#include <string_view>

namespace tvk {

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    // Closes the descriptor held, if any, and holds `fd` instead.
    void Reset(int fd = -1);
    // Closes now and reports the result (a delayed write error shows up here).
    int Close();

  private:
    int fd_;
};

// Writes all of `bytes`, going on after a signal interrupts; false when the descriptor takes no
// more.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace tvk
