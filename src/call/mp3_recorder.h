#pragma once
// Encodes the audio of one call into an MP3 file while the call is recorded.
//
// Threads: Open and Close run on the UI thread; Write runs on the thread that delivers the
// audio (the capture thread of CWaveIn for HID boxes, the serial reader for serial boxes).
// mutex_ guards every field, so a block that arrives while Close runs is either encoded before
// the flush or dropped after it. Stop the audio source before calling Close so that the end of
// the call is not dropped.
//
// A write that fails (the disk is full, say) ends the writing for this file: the file is cut
// back to the last whole block of MP3 frames, so what was written stays a playable MP3, and the
// rest of the call's audio is dropped without encoding it. The write-failure handler hears of
// it once per file.
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "call/recording_file.h"
#include "common/result.h"

struct lame_global_struct;

namespace tvk {

class Mp3Recorder {
  public:
    // Called once per file when writing to it failed: its path and the errno. It runs on the
    // thread that wrote (with the recorder's lock held), so it only hands the news on.
    using WriteFailureHandler = std::function<void(const std::string& path, int err)>;

    explicit Mp3Recorder(RecordingFileFactory createFile = CreateRecordingFile);
    ~Mp3Recorder();
    Mp3Recorder(const Mp3Recorder&) = delete;
    Mp3Recorder& operator=(const Mp3Recorder&) = delete;

    // Starts a recording file in recFolder (which must exist) named after the local start time
    // and the file-safe number; inputRate is the sample rate of the audio Write will receive
    // (SampleRateOfSource). A file of the same name is never overwritten: the second recording
    // of a number within one second gets "<base> (2)", and so on. Returns the base name actually
    // used (without folder and ".mp3"); on failure the error text names the path and cause, and
    // LastErrno() gives the errno for the user's message. A recording still open is closed first.
    Result<std::u16string> Open(const std::string& recFolder, std::time_t start, std::u16string_view number,
                                int inputRate);

    // Converts one block of box audio (see sample_convert.h for `source`) and appends its MP3
    // frames to the file. Empty blocks and blocks arriving with no file open are dropped with a
    // "录音数据异常" log line.
    void Write(std::span<const uint8_t> audio, int source);

    // Flushes the encoder's last frames, writes the length tag, closes the file and releases the
    // encoder. Nothing happens when no file is open.
    void Close();

    void SetWriteFailureHandler(WriteFailureHandler handler);

    bool IsOpen() const;
    // UTF-8 path of the open (or last opened) file.
    std::string Path() const;
    // errno of the last failed Open (0 after a successful one).
    int LastErrno() const;

  private:
    void CloseLocked();
    void WriteFileLocked(const uint8_t* data, size_t size);

    const RecordingFileFactory createFile_;
    mutable std::mutex mutex_;
    lame_global_struct* lame_ = nullptr;   // guarded by mutex_; non-null exactly while a file is open
    std::unique_ptr<RecordingFile> file_;  // guarded by mutex_
    std::string path_;                     // guarded by mutex_
    int lastErrno_ = 0;                    // guarded by mutex_
    bool writeFailed_ = false;             // guarded by mutex_; told once per file
    off_t goodSize_ = 0;                   // guarded by mutex_; the file's size after its last whole write
    WriteFailureHandler onWriteFailure_;   // guarded by mutex_
    std::vector<int16_t> samples_;         // guarded by mutex_; scratch for Write
    std::vector<uint8_t> mp3_;             // guarded by mutex_; scratch for Write and Close
};

}  // namespace tvk
