#pragma once
// CFileConfig: the small INI file "TovrilkaDialer.ini" that publishes the working folders for
// other software and keeps the last column choice of the Excel call lists.
//
// Reading follows the private-profile rules other software expects: section and key names
// compare without regard to ASCII case, blanks around names and values are dropped, one pair of
// matching quotes around a value is removed, a missing file, section or key reads as "", and a
// value reads back cut to its first 259 UTF-16 code units (the 260-unit buffer with its 0).
// Writing replaces the key's line in place or appends it to its section (or a new section at the
// end), and replaces the file atomically so that a crash never leaves half a file. The file is
// the user's alone (0600): it holds the local API's user and password hash.
#include <mutex>
#include <string>

namespace tvk {

class CFileConfig {
  public:
    static constexpr size_t kReadLimit = 259;

    virtual ~CFileConfig() = default;

    void SetIniPath(std::string path) { iniPath_ = std::move(path); }
    const std::string& IniPath() const { return iniPath_; }

    // Makes sure the INI file exists (created empty when missing). False when it cannot be made.
    bool EnsureIniFile() const;

    // Writes one value; false (logged, the file unchanged) when the file could not be written.
    bool SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value) const;
    std::u16string GetValue(std::u16string_view section, std::u16string_view key) const;

  private:
    std::string iniPath_;
    static std::mutex fileMutex_;  // guards read-modify-write of the file across threads
};

}  // namespace tvk
