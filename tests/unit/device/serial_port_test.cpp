// SerialPort over real pseudo-terminals: the settings reach the tty, the port is exclusive, and a
// reader learns both of a stop request and of the other end going away.
#include "platform/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <thread>

#include "device_test_support.h"
#include "support/temp_dir.h"

namespace tvk {
namespace {

using test::Bytes;
using test::PtyMaster;

// A failed open yields a default SerialPort, so the caller's valid() assertion ends the test
// instead of letting it use a bad port.
SerialPort OpenOrFail(const std::string& path) {
    auto port = SerialPort::Open(path);
    EXPECT_TRUE(port.ok()) << (port.ok() ? "" : port.error());
    return port.ok() ? std::move(*port) : SerialPort();
}

// The box line is 4800 baud, eight data bits, two stop bits and no parity, fully raw; with VMIN
// and VTIME both 0, a plain read on the tty returns at once instead of blocking.
TEST(SerialPort, AppliesTheBoxLineSettings) {
    PtyMaster pty;
    SerialPort port = OpenOrFail(pty.slavePath());
    ASSERT_TRUE(port.valid());

    termios tio{};
    ASSERT_EQ(::tcgetattr(port.fd(), &tio), 0);
    EXPECT_EQ(::cfgetispeed(&tio), static_cast<speed_t>(B4800));
    EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B4800));
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_NE(tio.c_cflag & CSTOPB, 0u) << "two stop bits";
    EXPECT_EQ(tio.c_cflag & PARENB, 0u) << "no parity";
    EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
    EXPECT_NE(tio.c_cflag & CREAD, 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u) << "raw input";
    EXPECT_EQ(tio.c_oflag & OPOST, 0u) << "raw output";
    EXPECT_EQ(tio.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);

    // TIOCGEXCL reports the exclusive mode that makes other openers fail with EBUSY, which the
    // next test checks.
    int exclusive = 0;
    ASSERT_EQ(::ioctl(port.fd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
    EXPECT_NE(::fcntl(port.fd(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(port.fd(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST(SerialPort, RefusesASecondOpener) {
    PtyMaster pty;
    SerialPort port = OpenOrFail(pty.slavePath());
    ASSERT_TRUE(port.valid());
    // Privileged processes pass an exclusive lock, so the second opener runs as nobody when we
    // are root.
    ASSERT_EQ(::chmod(pty.slavePath().c_str(), 0666), 0);
    // The child ends with _exit so it never returns into the test framework or runs the parent's
    // exit handlers; its exit code alone tells the parent what happened.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        // Only EBUSY counts as the exclusive lock refusing the open; any other failure gives code
        // 2.
        const int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ::_exit(fd < 0 && errno == EBUSY ? 0 : fd < 0 ? 2 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: opened, 2: another error, 3: could not drop privileges";
}

// The stale frame is queued on the slave side before Open, and the first Read returns only the
// frame written after it, so pending input is gone once the port is open.
TEST(SerialPort, DiscardsWhatWasQueuedBeforeItOpened) {
    PtyMaster pty;
    pty.Write({0xA5, 0x14, 0x04, 0x55});  // stale, from before we came
    SerialPort port = OpenOrFail(pty.slavePath());
    ASSERT_TRUE(port.valid());
    pty.Write({0xA5, 0x18, 0x04, 0x55});
    StopSignal stop;
    uint8_t buf[16];
    const ReadOutcome r = port.Read(stop, buf);
    ASSERT_EQ(r.kind, ReadOutcome::kData);
    EXPECT_EQ(Bytes(buf, buf + r.size), (Bytes{0xA5, 0x18, 0x04, 0x55}));
}

TEST(SerialPort, WritesExactlyTheBytes) {
    PtyMaster pty;
    SerialPort port = OpenOrFail(pty.slavePath());
    ASSERT_TRUE(port.valid());
    // Bytes a cooked tty would change: CR, LF, DEL, ^C, ^S.
    const Bytes frame{0xA5, 0x0D, 0x0A, 0x7F, 0x03, 0x13, 0x55};
    // Write returns the count written; all seven bytes must arrive unchanged, which holds only
    // with output processing and flow control off.
    auto written = port.Write(frame);
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(*written, frame.size());
    EXPECT_EQ(pty.Read(frame.size()), frame);
}

// The reader loops while it gets data, so the 0x01 byte is consumed first; closing the master must
// then end the read with kGone rather than kStopped.
TEST(SerialPort, ReaderEndsWhenTheOtherEndCloses) {
    PtyMaster pty;
    SerialPort port = OpenOrFail(pty.slavePath());
    ASSERT_TRUE(port.valid());
    StopSignal stop;
    auto reader = std::async(std::launch::async, [&] {
        uint8_t buf[16];
        ReadOutcome r;
        do {
            r = port.Read(stop, buf);
        } while (r.kind == ReadOutcome::kData);
        return r.kind;
    });
    pty.Write({0x01});
    pty.Close();
    ASSERT_EQ(reader.wait_for(test::kPatience), std::future_status::ready);
    EXPECT_EQ(reader.get(), ReadOutcome::kGone);
    // Once the other end is gone, writes fail as well.
    EXPECT_FALSE(port.Write(Bytes{0xA5, 0x83, 0x04, 0x55}).ok());
}

// No data ever arrives, so only the signal can end this Read.
TEST(SerialPort, StopWakesABlockedReader) {
    PtyMaster pty;
    SerialPort port = OpenOrFail(pty.slavePath());
    ASSERT_TRUE(port.valid());
    StopSignal stop;
    auto reader = std::async(std::launch::async, [&] {
        uint8_t buf[16];
        return port.Read(stop, buf).kind;
    });
    stop.Signal();
    ASSERT_EQ(reader.wait_for(test::kPatience), std::future_status::ready);
    EXPECT_EQ(reader.get(), ReadOutcome::kStopped);
}

// Open reports errno through its optional pointer and names the path in its message. A regular
// file exists but is not a tty, so it gives ENOTTY.
TEST(SerialPort, ReportsWhyItCannotOpen) {
    test::TempDir dir;
    int error = 0;
    auto missing = SerialPort::Open(dir.file("ttyNone"), &error);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(error, ENOENT);
    EXPECT_NE(missing.error().find("ttyNone"), std::string::npos) << missing.error();

    const std::string plain = dir.file("plain");
    { std::ofstream(plain) << "x"; }
    auto notTty = SerialPort::Open(plain, &error);
    ASSERT_FALSE(notTty.ok());
    EXPECT_EQ(error, ENOTTY);
}

}  // namespace
}  // namespace tvk
