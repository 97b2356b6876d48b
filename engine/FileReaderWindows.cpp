// The file reader on Windows: paths are UTF-8 (as the rest of the program
// holds them) made wide for CreateFileW; failures carry the error numbers and
// words a Linux build reports for the same situation.

#include "engine/FileReader.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "engine/FileBlocks.h"
#include "engine/WindowsErrors.h"

using namespace fileblocks;

std::string fileblocks::errorText(int number) {
    if (const char* text = windowserrors::linuxText(number)) return text;
    return "Unknown error " + std::to_string(number);
}

namespace {

FileCrcResult errnoFailure(int number) { return failure(number, errorText(number)); }

int errnoOf(DWORD code) { return windowserrors::fromWindowsCode(code).number; }

struct HandleCloser {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~HandleCloser() {
        if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    }
};

// UTF-8 to UTF-16; false for bytes that are not UTF-8.
bool widen(const std::string& text, std::wstring& wide) {
    if (text.size() > 0x7FFFFFFF) return false;
    const int size = static_cast<int>(text.size());
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (n <= 0) return false;
    wide.resize(static_cast<std::size_t>(n));
    return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), n) == n;
}

// Asks ReadFile for at most this much at once (its count is 32-bit).
constexpr std::size_t kMaxRead = std::size_t{1} << 30;

// A disk file read with ReadFile from where the handle stands.
class HandleFile final : public FileSource {
public:
    explicit HandleFile(HANDLE h) : h_(h) {}
    int readFully(std::uint8_t* into, std::size_t n) override {
        while (n > 0) {
            DWORD got = 0;
            if (!::ReadFile(h_, into, static_cast<DWORD>(std::min(n, kMaxRead)), &got, nullptr)) {
                const DWORD code = ::GetLastError();
                return code == ERROR_HANDLE_EOF ? kEndedEarly : errnoOf(code);
            }
            if (got == 0) return kEndedEarly;
            into += got;
            n -= got;
        }
        return 0;
    }

private:
    HANDLE h_;
};

// A pipe, a device (NUL, a console) or an empty disk file, read to its end.
// A pipe opened by its name is looked into before each read, so a silent one
// never freezes the host; an inherited one (standard input) simply blocks.
class HandleStream final : public StreamSource {
public:
    HandleStream(HANDLE h, bool lookFirst) : h_(h), lookFirst_(lookFirst) {}
    Read readSome(std::uint8_t* into, std::size_t n) override {
        if (lookFirst_ && available() == 0) return {0, 0, true};
        DWORD got = 0;
        if (!::ReadFile(h_, into, static_cast<DWORD>(std::min(n, kMaxRead)), &got, nullptr)) {
            const DWORD code = ::GetLastError();
            // The writer has closed or disconnected its end: that is the end of the data.
            if (code == ERROR_BROKEN_PIPE || code == ERROR_PIPE_NOT_CONNECTED || code == ERROR_HANDLE_EOF) return {};
            return {0, errnoOf(code), false};
        }
        return {got, 0, false};
    }
    bool waitForData(BlockFeeder& feeder) override {
        while (available() == 0) {
            ::Sleep(kWaitSliceMs);
            if (!feeder.idle()) return false;
        }
        return true;
    }

private:
    // Bytes waiting in the pipe; 1 when that cannot be told (the writer has
    // gone, or no pipe), so that the read shows the end or the failure.
    DWORD available() const {
        DWORD bytes = 0;
        if (!::PeekNamedPipe(h_, nullptr, 0, nullptr, &bytes, nullptr)) return 1;
        return bytes;
    }

    HANDLE h_;
    bool lookFirst_;
};

}  // namespace

FileCrcResult fileblocks::readPath(const std::string& path, const Reading& reading) {
    // No file has an empty name or one that is not UTF-8.
    std::wstring wide;
    if (path.empty() || !widen(path, wide)) return errnoFailure(windowserrors::kNoEntry);

    // Opened first; the size comes from the handle, so it is the size of what
    // is read. Others may go on reading, writing, renaming or deleting it.
    HandleCloser file;
    file.h = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file.h == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        // A folder cannot be opened as a file; say so as Linux does.
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return reading.kinds == FileKinds::RegularOnly ? notRegular() : errnoFailure(windowserrors::kIsDirectory);
        return errnoFailure(errnoOf(code));
    }

    const DWORD type = ::GetFileType(file.h);
    if (type != FILE_TYPE_DISK && reading.kinds == FileKinds::RegularOnly) return notRegular();
    switch (type) {
        case FILE_TYPE_DISK: {
            LARGE_INTEGER size{};
            if (!::GetFileSizeEx(file.h, &size)) return errnoFailure(errnoOf(::GetLastError()));
            if (size.QuadPart > 0) {
                HandleFile source(file.h);
                return hashFile(source, static_cast<std::uint64_t>(size.QuadPart), reading);
            }
            // Length 0: read to its end, as a file that says nothing of its size.
            HandleStream stream(file.h, false);
            return hashStream(stream, false, std::nullopt, reading);
        }
        case FILE_TYPE_PIPE: {
            HandleStream stream(file.h, true);
            return hashStream(stream, false, std::nullopt, reading);
        }
        default: {
            HandleStream stream(file.h, false);
            return hashStream(stream, false, std::nullopt, reading);
        }
    }
}

FileCrcResult fileblocks::readOpen(int fd, const Reading& reading) {
    const auto h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) return errnoFailure(errnoOf(ERROR_INVALID_HANDLE));
    HandleStream stream(h, false);
    return hashStream(stream, false, std::nullopt, reading);
}
