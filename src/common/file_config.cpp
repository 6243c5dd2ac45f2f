/*
 * Reads and rewrites a small INI file line by line. GetValue scans for the section and key;
 * SetValue reads every line, replaces or inserts one entry and hands the whole list to
 * WriteAtomically. Both hold the one static mutex shared by every CFileConfig, so within this
 * process a read never overlaps a rewrite. The quotes that QuoteForWrite adds are the ones Unquote
 * takes off again.
 */
#include "common/file_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/log.h"
#include "common/text.h"

namespace tvk {

std::mutex CFileConfig::fileMutex_;

namespace {

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return std::string(s.substr(b, e - b));
}

// Only ASCII letters fold, so "Dial" equals "DIAL"; every other byte, UTF-8 ones included, must
// match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// A missing or unreadable file gives no lines, which both callers treat as an empty file. A
// trailing "\r" is cut so that CRLF files read like LF ones.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// "[name]" -> name; anything else -> no section header.
bool SectionName(const std::string& line, std::string& name) {
    const std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[')
        return false;
    // Text after the first "]" is ignored: "[ Dial ] x" names "Dial", and "[]" names the empty
    // section.
    const size_t close = t.find(']');
    if (close == std::string::npos)
        return false;
    name = Trim(std::string_view(t).substr(1, close - 1));
    return true;
}

bool KeyLine(const std::string& line, std::string& key, std::string& value) {
    // The first "=" splits the line, so a value may itself contain "=". A line whose key is empty
    // after trimming is not a key line.
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    key = Trim(std::string_view(line).substr(0, eq));
    value = Trim(std::string_view(line).substr(eq + 1));
    return !key.empty();
}

// A value that begins or ends with a blank, or that is itself wrapped in matching quotes, is
// written inside double quotes so that reading gives back exactly what was written.
std::string QuoteForWrite(std::string v) {
    for (char& c : v) {
        if (c == '\r' || c == '\n')
            c = ' ';  // a line break would split the entry
    }
    const bool edgeBlank =
        !v.empty() && (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t');
    // Example: the value 'a', quotes included, is written as "'a'", and Unquote strips only the
    // outer pair, giving 'a' back.
    const bool quoted = v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
    return (edgeBlank || quoted) ? "\"" + v + "\"" : v;
}

std::string Unquote(const std::string& v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

// Writes the whole file under a temporary name of its own (mkstemp: no other writer shares it,
// and a leftover of a crashed one is never written into), 0600 like the file it replaces, then
// puts it in place. False, leaving the old file as it was, when any step fails.
bool WriteAtomically(const std::string& path, const std::vector<std::string>& lines) {
    std::string tmp = path + ".XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        spdlog::error("Cannot write the INI file {}: {}", path, std::strerror(errno));
        return false;
    }
    std::string text;
    for (const auto& l : lines)
        text.append(l).append("\n");
    bool ok = ::fchmod(fd, 0600) == 0;
    // Loops because write may store fewer bytes than asked. EINTR retries, and a zero or failed
    // write stops the loop with ok false.
    for (size_t at = 0; ok && at < text.size();) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        at += ok ? static_cast<size_t>(n) : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    // close runs even after a failed step so the descriptor is always released. rename happens
    // only when every write, the fsync and the close succeeded.
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        spdlog::error("Cannot write the INI file {}: {}", path, std::strerror(errno));
        ::unlink(tmp.c_str());
    }
    return ok;
}

}  // namespace

bool CFileConfig::EnsureIniFile() const {
    // Without O_TRUNC an existing file keeps its content; only a missing one is created, empty and
    // 0600.
    const int fd = ::open(iniPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        spdlog::error("Cannot open or create the INI file {}: {}", iniPath_, std::strerror(errno));
        return false;
    }
    ::close(fd);
    return true;
}

bool CFileConfig::SetValue(std::u16string_view section, std::u16string_view key,
                           std::u16string_view value) const {
    std::lock_guard lock(fileMutex_);
    const std::string sec = U8(section), k = U8(key), v = QuoteForWrite(U8(value));
    std::vector<std::string> lines = ReadLines(iniPath_);
    std::string current, name, keyName, ignored;
    bool inSection = false;
    ptrdiff_t sectionEnd = -1;  // index after the last line belonging to the section
    for (size_t i = 0; i < lines.size(); ++i) {
        if (SectionName(lines[i], name)) {
            // A later header with the same name counts again, so a repeated section is searched as
            // well. Lines before the first header belong to no section and are never matched.
            inSection = EqualNoCase(name, sec);
            if (inSection)
                sectionEnd = static_cast<ptrdiff_t>(i) + 1;
            continue;
        }
        if (!inSection)
            continue;
        if (KeyLine(lines[i], keyName, ignored) && EqualNoCase(keyName, k)) {
            // Keeps the key's existing spelling and changes only its value.
            lines[i] = keyName + "=" + v;
            return WriteAtomically(iniPath_, lines);
        }
        // Example: for "[A]", "x=1", "", "[B]", sectionEnd becomes 2, so a new key for A goes
        // before the blank line, not after it.
        if (!Trim(lines[i]).empty())
            sectionEnd = static_cast<ptrdiff_t>(i) + 1;
    }
    if (sectionEnd < 0) {
        // A section the file lacks, or a missing file, gets a new header and the key at the end.
        lines.push_back("[" + sec + "]");
        lines.push_back(k + "=" + v);
    } else {
        lines.insert(lines.begin() + sectionEnd, k + "=" + v);
    }
    return WriteAtomically(iniPath_, lines);
}

std::u16string CFileConfig::GetValue(std::u16string_view section, std::u16string_view key) const {
    std::lock_guard lock(fileMutex_);
    const std::string sec = U8(section), k = U8(key);
    std::string name, keyName, value;
    bool inSection = false;
    for (const auto& line : ReadLines(iniPath_)) {
        if (SectionName(line, name)) {
            inSection = EqualNoCase(name, sec);
        } else if (inSection && KeyLine(line, keyName, value) && EqualNoCase(keyName, k)) {
            std::u16string v = Utf8ToUtf16Lossy(Unquote(value));
            if (v.size() > kReadLimit)
                v.resize(kReadLimit);
            return v;
        }
    }
    return u"";
}

}  // namespace tvk
