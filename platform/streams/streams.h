#pragma once
// Byte streams: the file stream (with exclusive create) and the memory stream.
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// The message is the operator's, in Russian (platform/streams/error_text.h); the system's error
// number, when there was one, is kept beside it.
class EStreamError : public std::runtime_error {
public:
    explicit EStreamError(const std::string& message, int systemError = 0)
        : std::runtime_error(message), systemError_(systemError) {}
    int SystemError() const { return systemError_; }

private:
    int systemError_;
};
// "Не удалось создать файл «<path>»: <reason>."
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
// "Не удалось открыть файл «<path>»: <reason>."
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class TStream {
public:
    virtual ~TStream() = default;
    // Both return the number of bytes moved; short counts are not errors here.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size();

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
    // All or an exception (EReadError / EWriteError).
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
};

// Open modes, combined with |, as the form library has them.
enum : uint32_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00,  // create or truncate, for writing
};

class TFileStream : public TStream {
public:
    // Raises EFCreateError (fmCreate) or EFOpenError, naming the file and the reason.
    TFileStream(const std::string& path, uint32_t mode);
    // Takes over a descriptor opened for writing (a file created exclusively); it is closed
    // with the stream. path names it in errors.
    TFileStream(int fd, const std::string& path) : path_(path), fd_(fd) {}
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    // Flushes to the file; raises EWriteError when the system reports a failure (full disk).
    void Flush();
    // From now on the data goes to the disk while more is written, a few megabytes behind (a
    // sync on a thread of its own), so a Flush at the end of a long file waits only for the
    // last of it.
    void WriteOutAsWritten() { writeOut_ = true; }
    const std::string& FileName() const { return path_; }

private:
    void startWriteOut();
    void endWriteOut();  // waits for the sync under way

    std::string path_;
    int fd_ = -1;
    bool writeOut_ = false;
    int64_t notWrittenOut_ = 0;  // bytes written since the disk was last started on them
    std::thread writeOutThread_;
    std::atomic<bool> writingOut_{false};
    std::atomic<int64_t> written_{0};    // bytes written so far, for the sync's thread
    std::atomic<int> writeOutError_{0};  // a sync's failure, for Flush to raise
};

class TMemoryStream : public TStream {
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }

    const uint8_t* Memory() const { return data_.data(); }
    std::vector<uint8_t>& Bytes() { return data_; }
    void Clear();
    void SetSize(int64_t size);
    void SaveToFile(const std::string& path);

private:
    std::vector<uint8_t> data_;
    int64_t position_ = 0;
};
