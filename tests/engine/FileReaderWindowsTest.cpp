/*
 * Runs the reader on Windows against files, the null device, named pipes and C descriptors over
 * anonymous pipes, and compares checksum, block sizes and error texts with independently computed
 * ones. Files are written and closed before the read starts, while pipe content comes from a
 * second thread during the read. In the pipe tests that read to the end, the writer closing its
 * handle is what marks the end of the data. Recorders are installed just before the read they
 * observe, and the fixture's TearDown removes a yield hook that a test has set.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/CrcKernels.h"
#include "engine/FileReader.h"
#include "engine/clsCRC32.h"
#include "tests/engine/FileReaderTesting.h"
#include "tests/support/TempFile.h"

// The reader on Windows: wide names from UTF-8, share modes, devices and
// pipes, with the error numbers and words of the Linux build.
namespace {

std::wstring wide(const std::string& utf8) {
    // The length is passed explicitly, so the count holds no terminating null and the string gets
    // exactly n units. Empty input gives a count of 0 and so an empty string.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

// Writes a file through the wide API, independent of the reader's conversion.
void writeWide(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
    // Share mode 0 keeps everyone else out until the handle is closed, so the close has to come
    // before the reader opens the file. The function returns void because the ASSERT macros need
    // that.
    const HANDLE h =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ::CloseHandle(h);
}

TEST_F(FileCrcTest, NamesOutsideAsciiAreOpenedByTheirUtf8Text) {
    TempPath folder(TempPath::Kind::Folder);
    const std::string names[] = {
        "\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88.txt",  // Czech, two-byte sequences
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.bin",                     // Japanese, three-byte sequences
        "\xF0\x9F\x93\x81 folder-like name",                            // outside the BMP: a surrogate pair
    };
    for (const std::string& name : names) {
        const std::string path = folder.path() + "\\" + name;
        const auto content = patternBytes(3000, name.size());
        writeWide(wide(path), content);
        const FileCrcResult r = fileCrc32(path);
        ::DeleteFileW(wide(path).c_str());
        // The file is deleted before this check, because a failing ASSERT leaves the test at once
        // and would skip the deletion.
        ASSERT_EQ(r.status, Status::Ok) << name << ": " << r.errorDescription;
        EXPECT_EQ(r.text, hexUpper(bitwiseCrc(content))) << name;
    }
}

TEST_F(FileCrcTest, FailuresCarryTheLinuxNumbersAndWords) {
    TempPath folder(TempPath::Kind::Folder);
    TempPath held;
    held.write(std::string("abc"));
    // Another program holds the file and lets nobody else in.
    const HANDLE lock = ::CreateFileW(wide(held.path()).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // The lock is taken before expectFailures counts the open handles and released after it
    // returns, so it is in both counts and the held path is still refused when its turn comes.
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    // Windows' own separators, names that cannot be UTF-8, share modes.
    expectFailures({
        {folder.path() + "\\no-such-file", 2, "No such file or directory"},
        {folder.path() + "\\no-such-folder\\file", 2, "No such file or directory"},
        {folder.path() + "\\", 21, "Is a directory"},
        {folder.path() + "\\\xFF\xFE not UTF-8", 2, "No such file or directory"},
        {held.path(), 13, "Permission denied"},
    });
    ::CloseHandle(lock);
}

TEST_F(FileCrcTest, NullDeviceIsZeroesWithoutAnEngineCall) {
    FeedRecorder recorder;
    // The device opens normally but ends at once, so this takes the path of an empty file: success
    // with eight zeros, not a failure.
    const FileCrcResult r = fileCrc32("NUL");
    EXPECT_EQ(r.status, Status::Ok) << r.errorDescription;
    EXPECT_EQ(r.text, "00000000");
    EXPECT_TRUE(FeedRecorder::sizes.empty());
}

// A named pipe whose server writes `content` in pieces once a client has
// connected, then closes; or, with holdSilently, stays connected and silent.
class PipeServer {
public:
    PipeServer(std::vector<std::uint8_t> content, std::size_t piece, bool holdSilently = false)
        : name_("\\\\.\\pipe\\velko-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                std::to_string(serial_++)) {
        // The pipe is created here and not in the thread, so the name can be opened as soon as the
        // constructor returns. It allows one instance, which means one client at a time, and that
        // client can only read.
        pipe_ = ::CreateNamedPipeA(name_.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0,
                                   nullptr);
        if (pipe_ == INVALID_HANDLE_VALUE) throw std::runtime_error("CreateNamedPipe failed");
        thread_ = std::thread([this, content = std::move(content), piece, holdSilently] {
            // A client may open the pipe before this call is reached. ConnectNamedPipe then
            // returns zero with ERROR_PIPE_CONNECTED, which is a good connection too.
            if (::ConnectNamedPipe(pipe_, nullptr) || ::GetLastError() == ERROR_PIPE_CONNECTED) {
                connected_ = true;
                // With 2050 bytes and a piece of 777 the writes are 777, 777 and 496. A failed
                // write, as when the client has gone, ends the loop.
                for (std::size_t done = 0; done < content.size() && !stop_;) {
                    DWORD written = 0;
                    const auto n = static_cast<DWORD>(std::min(piece, content.size() - done));
                    if (!::WriteFile(pipe_, content.data() + done, n, &written, nullptr)) break;
                    done += written;
                }
                while (holdSilently && !stop_) ::Sleep(1);
            }
            // Closing (not disconnecting) leaves what was written readable.
            ::CloseHandle(pipe_);
        });
    }
    ~PipeServer() {
        // The flag has to be set before the connection below wakes the thread, so that it finds
        // the flag and leaves without writing or waiting.
        stop_ = true;
        // Unblocks a ConnectNamedPipe that no client answered.
        HANDLE client = INVALID_HANDLE_VALUE;
        // If a real client connected just after the flag was read, the single instance is taken
        // and this open fails, which does no harm: the thread is already awake.
        if (!connected_) client = ::CreateFileA(name_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        thread_.join();
        if (client != INVALID_HANDLE_VALUE) ::CloseHandle(client);
    }
    const std::string& name() const { return name_; }

private:
    // Together with the process id this gives each server its own name, also when several test
    // processes run at once.
    static inline std::atomic<int> serial_{0};
    std::string name_;
    // Closed by the thread at its end, not by the destructor.
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
    std::atomic<bool> stop_{false};
    std::atomic<bool> connected_{false};
    std::thread thread_;
};

TEST_F(FileCrcTest, NamedPipeIsReadToItsEndInTheBlockPattern) {
    for (std::size_t size :
         {std::size_t{3}, std::size_t{2049}, std::size_t{2050}, std::size_t{(64u << 10) + 2050}, std::size_t{300001}}) {
        const auto content = patternBytes(size, size);
        // 777 does not divide 2048, so writes straddle the block borders: the first block needs
        // two whole pieces and 494 bytes of a third. With no size known ahead, whether 2049 bytes
        // are one block or the start of more depends on what still arrives.
        PipeServer server(content, 777);
        FeedRecorder recorder;
        ProgressLog log;
        const FileCrcResult r = fileCrc32(server.name(), &ProgressLog::keepGoing, &log);
        ASSERT_EQ(r.status, Status::Ok) << size << ": " << r.errorDescription;
        EXPECT_EQ(r.text, hexUpper(bitwiseCrc(content))) << size;
        EXPECT_EQ(FeedRecorder::sizes, expectedBlocks(size)) << size;
        ASSERT_FALSE(log.seen.empty());
        EXPECT_EQ(log.seen.back().done, size);
        EXPECT_FALSE(log.seen.back().total.has_value()) << "a pipe has no size";
    }
}

TEST_F(FileCrcTest, SilentNamedPipeKeepsYieldingAndCanBeAbandoned) {
    PipeServer server({}, 1, true);
    // The fifth yield sets the flag that makes keepGoing answer no. Exactly 5 yields below
    // therefore shows that the reader asks again before it yields a sixth time.
    LeavingHost host{5};
    setYieldHook(&LeavingHost::hook, &host);
    FeedRecorder recorder;
    const FileCrcResult r = fileCrc32(server.name(), &LeavingHost::keepGoing, &host);
    EXPECT_EQ(r.status, Status::Abandoned);
    EXPECT_EQ(host.yields, 5);
    EXPECT_TRUE(FeedRecorder::sizes.empty());
}

// Standard input as a C descriptor over an anonymous pipe: read to its end,
// blocking, and left open.
TEST_F(FileCrcTest, OpenPipeDescriptorIsReadToItsEndAndLeftOpen) {
    for (std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{2050}, std::size_t{(256u << 10) + 2050}}) {
        HANDLE readEnd = nullptr, writeEnd = nullptr;
        ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 0));
        // The descriptor takes over the read handle, so _close releases both and readEnd must not
        // be closed separately. Binary mode keeps the C runtime from translating line ends.
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(readEnd), _O_RDONLY | _O_BINARY);
        ASSERT_GE(fd, 0);
        const auto content = patternBytes(size, size + 1);
        // The writing needs its own thread: a pipe's buffer is limited, and the largest content
        // would block the writer for good if nobody were reading yet.
        std::thread writer([&] {
            for (std::size_t done = 0; done < content.size();) {
                DWORD written = 0;
                const auto n = static_cast<DWORD>(std::min<std::size_t>(777, content.size() - done));
                if (!::WriteFile(writeEnd, content.data() + done, n, &written, nullptr)) break;
                done += written;
            }
            ::CloseHandle(writeEnd);
        });
        FeedRecorder recorder;
        const FileCrcResult r = streamCrc32(fd);
        writer.join();
        EXPECT_EQ(r.status, Status::Ok) << size << ": " << r.errorDescription;
        EXPECT_EQ(r.text, hexUpper(bitwiseCrc(content))) << size;
        EXPECT_EQ(FeedRecorder::sizes, expectedBlocks(size)) << size;
        EXPECT_NE(::_get_osfhandle(fd), -1) << "the descriptor stays open";
        ::_close(fd);
    }
}

TEST_F(FileCrcTest, ClosedDescriptorIsBadFileDescriptor) {
    // No descriptor with this number is opened here, and 9 is the number Linux gives for EBADF.
    const FileCrcResult r = streamCrc32(1234);
    EXPECT_EQ(r.status, Status::Failed);
    EXPECT_EQ(r.errorNumber, 9);
    EXPECT_EQ(r.errorDescription, "Bad file descriptor");
}

}  // namespace
