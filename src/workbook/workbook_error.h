#pragma once
// Errors of the workbook layer as values: a code the caller can branch on (the call list turns
// each into its own notice) and an English message for logs and the command line.
#include <string>
#include <utility>
#include <variant>

namespace tvk {

struct WorkbookError {
    enum class Code {
        kMissing,      // no file at the path
        kUnreadable,   // the file is there but cannot be read (permissions, I/O)
        kNotWorkbook,  // neither an .xlsx nor an .xls by its content (the name does not count)
        kEncrypted,    // protected with a password
        kTooLarge,     // past a limit of the format or of this program
        kDamaged,      // a workbook, but its structure is broken
        kNoSheet,      // a workbook without a worksheet
        kUnsupported,  // readable, but this change cannot be written into it
        // the cell to be written holds something other cells depend on (the first cell of a
        // formula that others share, a part of an array formula or of a data table): it is left
        // as it is, and so is the file
        kCellInUse,
        kReadOnly,        // the file may not be written
        kFolderReadOnly,  // the file may be written, but no new file can be made beside it
        kOpenElsewhere,   // an office program has the file open (its lock file lies beside it)
        kChanged,         // the file is no longer the one that was read: another program saved it
        kSaveFailed,      // writing the new file or putting it in place failed
    };
    Code code;
    std::string message;
};

inline WorkbookError MakeError(WorkbookError::Code code, std::string message) {
    return WorkbookError{code, std::move(message)};
}

// A value or the error that prevented it: the shape of common/result.h, which this layer may
// not include, with an error that carries its code.
template <class T>
class WorkbookResult {
  public:
    WorkbookResult(T value) : v_(std::move(value)) {}              // NOLINT(google-explicit-constructor)
    WorkbookResult(WorkbookError error) : v_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const WorkbookError& error() const { return std::get<1>(v_); }

  private:
    std::variant<T, WorkbookError> v_;
};

struct Done {};
using WorkbookStatus = WorkbookResult<Done>;

}  // namespace tvk
