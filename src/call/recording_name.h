#pragma once
// Names of call recordings: "<local start time> <number>", e.g. "2016-12-28 09-05-07 13912345678",
// stored in the call log and joined with the Rec folder and ".mp3" to find the file again.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace tvk {

// The number as it may appear in a file name: digits, "+", "-" and blanks only. Everything else
// (path separators, dots, letters, CJK text) is dropped, so a number from the line or the box
// can never choose a path.
std::u16string FileSafeNumber(std::u16string_view number);

// "%4d-%02d-%02d %02d-%02d-%02d %s" of the local start time and the file-safe number.
std::u16string RecordingBaseName(std::time_t start, std::u16string_view number);

// The base name for the n-th file of the same second and number: n <= 1 gives `base` itself,
// n >= 2 gives "<base> (n)".
std::u16string NumberedBaseName(std::u16string_view base, int n);

// What a recording's base name says about its call: the start time in the form of the call
// log's `logtime` ("2016-12-28 09-05-07 139 (2)" -> "2016/12/28 09:05:07" and "139"). None when
// the name is not one the recorder makes.
struct RecordingOfCall {
    std::u16string logtime;
    std::u16string number;
};
std::optional<RecordingOfCall> ReadRecordingBaseName(std::u16string_view base);

// Rec folder + base + ".mp3"; a "/" is put between them when the folder does not end with one.
std::string RecordingPath(const std::string& recFolder, std::u16string_view baseName);

}  // namespace tvk
