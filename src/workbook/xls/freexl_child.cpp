/*
 * Reads a worksheet's cells with FreeXL in a forked child process and brings them back over a
 * pipe. ReadCellsWithFreeXl copies the compound file into a memory file and forks. The child
 * (RunChild) opens that file by its /proc path, picks the sheet and streams a reply through
 * Sender: a status word, then, on success, the sheet name and one tagged entry per number, text or
 * date cell, ended by kEnd. The parent collects the reply with ReadReply under a time and size
 * limit, reaps the child, and decodes the bytes with Parse only when the child exited with status
 * 0. Parse must read fields in exactly the order and sizes that RunChild puts them.
 */
#include "workbook/xls/freexl_child.h"

#include <fcntl.h>
#include <freexl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "workbook/limits.h"
#include "workbook/shared/encryption.h"
#include "workbook/shared/fd.h"

namespace tvk {
namespace {

using Code = WorkbookError::Code;

// How long the child may take: FreeXL reads the largest sheet the format allows in well under
// a second, so this only ends a reader that has lost its way.
constexpr auto kChildTimeout = std::chrono::seconds(60);
// What the child may send: every cell of a full sheet with its text is far less.
constexpr size_t kMaxReply = 512 * workbook_limits::kMiB;

// The child's first word: 0 when the cells follow, a FreeXL error code, or one of these.
constexpr int32_t kPassword = 1;
constexpr int32_t kNoSheet = 2;
constexpr int32_t kTooBig = 3;
// kEnd stands where a cell's kind byte would, so it must differ from every FreeXlCell::Kind (1 to
// 3); Parse treats it as the end of the cells.
constexpr uint8_t kEnd = 0xFF;

// ---- the child -----------------------------------------------------------------------------------

class Sender {
  public:
    // Gathers the reply and hands it to the pipe in pieces of at least 64 KiB. A failed write ends
    // the child with exit status 3, which the parent reports as "the reader failed".
    explicit Sender(int fd) : fd_(fd) {}
    void Put(const void* data, size_t n) {
        buf_.append(static_cast<const char*>(data), n);
        if (buf_.size() >= 65536)
            Flush();
    }
    // Copies the value's raw bytes, so each type put here must match, in size, the type Parse
    // reads at the same place: int32_t status, uint32_t sizes, uint8_t kind, uint32_t row,
    // uint16_t column, double number.
    template <class T>
    void Put(T v) {
        Put(&v, sizeof v);
    }
    // Must run before every _exit, which skips destructors; otherwise up to 64 KiB of reply would
    // be lost.
    void Flush() {
        if (!WriteAll(fd_, buf_))
            _exit(3);
        buf_.clear();
    }

  private:
    int fd_;
    std::string buf_;
};

// Runs only in the forked child and leaves only through _exit, so the parent's exit handlers and
// stdio buffers never run a second time.
[[noreturn]] void RunChild(const std::string& path, const std::string& sheetName, int out) {
    Sender send(out);
    const void* xl = nullptr;
    // The nonzero status is the whole reply and the exit code stays 0, so the parent learns the
    // outcome from the reply rather than from how the child ended.
    auto finish = [&](int32_t status) {
        if (status != 0)
            send.Put(status);
        send.Flush();
        _exit(0);
    };
    if (const int rc = freexl_open(path.c_str(), &xl); rc != FREEXL_OK)
        finish(rc);
    unsigned int info = 0;
    if (freexl_get_info(xl, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        finish(kPassword);
    unsigned int count = 0;
    freexl_get_info(xl, FREEXL_BIFF_SHEET_COUNT, &count);
    if (count == 0)
        finish(kNoSheet);
    // index stays 0 when sheetName is empty or matches no sheet. Example: sheets "A" and "B" with
    // sheetName "B" give 1, while "C" gives 0, the first sheet.
    unsigned short index = 0;
    for (unsigned short i = 0; i < count && !sheetName.empty(); ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(xl, i, &name) == FREEXL_OK && name && sheetName == name) {
            index = i;
            break;
        }
    }
    if (const int rc = freexl_select_active_worksheet(xl, index); rc != FREEXL_OK)
        finish(rc);
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (const int rc = freexl_worksheet_dimensions(xl, &rows, &cols); rc != FREEXL_OK)
        finish(rc);
    // Refused before any cell is read, which also bounds the rows × cols loop below.
    if (rows > workbook_limits::kXlsRows || cols > workbook_limits::kXlsColumns)
        finish(kTooBig);
    send.Put(int32_t{0});
    // The name is read for the selected index, so the parent gets the real name even when
    // sheetName matched nothing.
    const char* name = nullptr;
    freexl_get_worksheet_name(xl, index, &name);
    const uint32_t nameSize = name ? static_cast<uint32_t>(std::strlen(name)) : 0;
    send.Put(nameSize);
    send.Put(name, nameSize);
    // Every position of the rows × cols rectangle is asked for. A cell FreeXL cannot give, or
    // whose type is none of those below, is left out of the reply.
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(xl, r, c, &v) != FREEXL_OK)
                continue;
            // Integer cells are sent as doubles. Date, datetime and time cells carry only their
            // kind and position.
            uint8_t kind = 0;
            switch (v.type) {
                case FREEXL_CELL_INT:
                case FREEXL_CELL_DOUBLE:
                    kind = FreeXlCell::kNumber;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    kind = FreeXlCell::kText;
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    kind = FreeXlCell::kDate;
                    break;
                default:
                    continue;
            }
            send.Put(kind);
            send.Put(static_cast<uint32_t>(r));
            send.Put(static_cast<uint16_t>(c));
            if (kind == FreeXlCell::kNumber) {
                send.Put(v.type == FREEXL_CELL_INT ? static_cast<double>(v.value.int_value)
                                                   : v.value.double_value);
            } else if (kind == FreeXlCell::kText) {
                // A null text is sent as size 0, so Parse reads no bytes for it.
                const char* text = v.value.text_value ? v.value.text_value : "";
                const uint32_t size = static_cast<uint32_t>(std::strlen(text));
                send.Put(size);
                send.Put(text, size);
            }
        }
    }
    // Without this marker Parse counts the reply as cut off.
    send.Put(kEnd);
    send.Flush();
    // The child's memory goes with it; FreeXL's own clean-up is not needed.
    _exit(0);
}

// ---- the parent ----------------------------------------------------------------------------------

WorkbookError FreeXlError(int32_t rc) {
    // Turns the child's nonzero first word into an error. The child's own statuses and two FreeXL
    // codes get codes of their own; any other FreeXL code counts as damage and keeps its number in
    // the message.
    switch (rc) {
        case kPassword:
            return EncryptedError();
        case kNoSheet:
            return MakeError(Code::kNoSheet, "the workbook has no worksheet");
        case kTooBig:
            return MakeError(Code::kTooLarge, "the sheet is larger than an .xls sheet can be");
        case FREEXL_INSUFFICIENT_MEMORY:
            return MakeError(Code::kTooLarge, "the sheet is too large to read");
        case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
            return MakeError(Code::kNotWorkbook, "the file holds no workbook");
        default:
            return MakeError(Code::kDamaged,
                             "the workbook is damaged (FreeXL error " + std::to_string(rc) + ")");
    }
}

WorkbookError Broken(const std::string& why) {
    return MakeError(Code::kDamaged, "the workbook is damaged: its cells could not be read (" + why + ")");
}

// Reads what the child sends until it closes the pipe or the time is up.
WorkbookResult<std::string> ReadReply(int fd, pid_t child) {
    std::string reply;
    // The deadline is fixed once, so each poll waits only for the time that remains, and the whole
    // read takes at most kChildTimeout.
    const auto deadline = std::chrono::steady_clock::now() + kChildTimeout;
    char buf[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        // When no time is left, poll is skipped and ready is 0, which counts as a timeout.
        const int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            ::kill(child, SIGKILL);
            return Broken("the reader took too long");
        }
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the child's end of the pipe is closed; a read error also returns what came so
        // far, and Parse then judges it.
        if (n <= 0)
            return reply;
        // Checked before appending, so reply never grows past kMaxReply.
        if (reply.size() + static_cast<size_t>(n) > kMaxReply) {
            ::kill(child, SIGKILL);
            return MakeError(Code::kTooLarge, "the sheet holds more than can be read");
        }
        reply.append(buf, static_cast<size_t>(n));
    }
}

// Bounds-checked reads over the reply. pos_ never passes data_.size(), so the subtraction in each
// check cannot wrap, and a size larger than what is left fails instead of reading past the end.
class Reader {
  public:
    explicit Reader(std::string_view data) : data_(data) {}
    template <class T>
    bool Get(T& v) {
        if (data_.size() - pos_ < sizeof v)
            return false;
        std::memcpy(&v, data_.data() + pos_, sizeof v);
        pos_ += sizeof v;
        return true;
    }
    bool Get(std::string& s, uint32_t size) {
        if (data_.size() - pos_ < size)
            return false;
        s.assign(data_.data() + pos_, size);
        pos_ += size;
        return true;
    }

  private:
    std::string_view data_;
    size_t pos_ = 0;
};

// Fields are read in RunChild's order, and any shortfall counts as a reply the reader never
// finished. Bytes after kEnd are ignored.
WorkbookResult<FreeXlSheet> Parse(std::string_view reply) {
    Reader in(reply);
    int32_t status = 0;
    if (!in.Get(status))
        return Broken("the reader stopped");
    if (status != 0)
        return FreeXlError(status);
    FreeXlSheet sheet;
    uint32_t nameSize = 0;
    if (!in.Get(nameSize) || !in.Get(sheet.name, nameSize))
        return Broken("the reader stopped");
    for (;;) {
        uint8_t kind = 0;
        if (!in.Get(kind))
            return Broken("the reader stopped");
        if (kind == kEnd)
            return sheet;
        FreeXlCell cell;
        // The cast comes before the check; a kind outside 1 to 3 is refused below.
        cell.kind = static_cast<FreeXlCell::Kind>(kind);
        if (!in.Get(cell.row) || !in.Get(cell.col))
            return Broken("the reader stopped");
        if (kind == FreeXlCell::kNumber) {
            if (!in.Get(cell.number))
                return Broken("the reader stopped");
        } else if (kind == FreeXlCell::kText) {
            uint32_t size = 0;
            if (!in.Get(size) || !in.Get(cell.text, size))
                return Broken("the reader stopped");
        } else if (kind != FreeXlCell::kDate) {
            return Broken("the reader sent nonsense");
        }
        sheet.cells.push_back(std::move(cell));
    }
}

}  // namespace

// Order matters: the memory file and pipe come before fork so the child inherits both, and the
// parent reaps the child before it looks at the reply.
WorkbookResult<FreeXlSheet> ReadCellsWithFreeXl(std::string_view compoundFile, const std::string& sheetName) {
    // FreeXL reads by path: a memory file gives it exactly these bytes.
    Fd memory(::memfd_create("workbook", MFD_CLOEXEC));
    // A failed write resets the descriptor, so both failures share the message below.
    if (memory.get() >= 0 && !WriteAll(memory.get(), compoundFile))
        memory.Reset();
    if (memory.get() < 0)
        return MakeError(Code::kUnreadable, "cannot hand the workbook to its reader");
    // The path names this process's descriptor. The child inherits it through fork (MFD_CLOEXEC
    // only closes it on exec), so the same path reaches the same bytes there.
    const std::string path = "/proc/self/fd/" + std::to_string(memory.get());

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return MakeError(Code::kUnreadable,
                         std::string("cannot start the workbook's reader: ") + std::strerror(errno));
    Fd readEnd(ends[0]), writeEnd(ends[1]);
    const pid_t child = ::fork();
    if (child < 0)
        return MakeError(Code::kUnreadable,
                         std::string("cannot start the workbook's reader: ") + std::strerror(errno));
    if (child == 0) {
        // A crash of the child is an answer, not an event: it dies quietly, without whatever
        // crash handler the parent has (a sanitizer's, a fuzzer's) writing reports for it.
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            ::signal(sig, SIG_DFL);
        ::close(ends[0]);
        RunChild(path, sheetName, ends[1]);
    }
    // The parent closes its write end before reading; otherwise read would never see the pipe
    // close after the child exits, and ReadReply would wait out the whole timeout.
    writeEnd.Reset();
    auto reply = ReadReply(readEnd.get(), child);
    readEnd.Reset();
    int status = 0;
    // Retried on EINTR so the child is reaped in every case, including after a SIGKILL.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A read error takes precedence over the exit status, since a killed child's status says
    // nothing more.
    if (!reply)
        return reply.error();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return Broken(WIFSIGNALED(status) ? "the reader crashed" : "the reader failed");
    return Parse(*reply);
}

}  // namespace tvk
