// What the checking core needs from Windows: paths are UTF-8 (as the rest
// of the program holds them) made wide for the system's calls, and failures
// carry the error numbers a Linux build reports for the same situation.

#include "engine/System.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <thread>

#include "engine/WindowsErrors.h"
#include "engine/WindowsText.h"

namespace os {

namespace {

std::wstring widen(std::string_view text, DWORD flags = 0) { return widenUtf8(text, flags); }

int errnoOf(DWORD code) { return windowserrors::fromWindowsCode(code).number; }

}  // namespace

Opened openForReading(const std::string& path) {
    Opened o;
    const std::wstring wide = widen(path, MB_ERR_INVALID_CHARS);
    // No file has an empty name or one that is not UTF-8.
    if (wide.empty()) {
        o.error = windowserrors::kNoEntry;
        return o;
    }
    const HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        o.error = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                    ? windowserrors::kIsDirectory
                    : errnoOf(code);
        return o;
    }
    o.fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (o.fd < 0) {
        ::CloseHandle(h);
        o.error = errnoOf(ERROR_TOO_MANY_OPEN_FILES);
    }
    return o;
}

Opened openRegularFile(const std::string& path) {
    Opened o = openForReading(path);
    if (o.error == windowserrors::kIsDirectory) {
        o.error = 0;
        o.notRegular = true;
    }
    // A pipe or a device (NUL, a console) is no file on a disk.
    if (o.fd >= 0 && ::GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(o.fd))) != FILE_TYPE_DISK) {
        ::_close(o.fd);
        o.fd = -1;
        o.notRegular = true;
    }
    return o;
}

long readSome(int fd, char* into, std::size_t size) {
    const auto h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) return -errnoOf(ERROR_INVALID_HANDLE);
    DWORD got = 0;
    if (!::ReadFile(h, into, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)), &got, nullptr)) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;
        return -errnoOf(code);
    }
    return static_cast<long>(got);
}

void closeFile(int fd) { ::_close(fd); }

unsigned usableProcessors() {
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<unsigned>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
    return std::max(1u, std::thread::hardware_concurrency());
}

namespace {

// UTF-8 for a name as the system gives it; empty when it holds a lone
// surrogate, which UTF-8 cannot carry.
std::string narrowStrict(const wchar_t* wide) {
    const int n = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string text(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, text.data(), n, nullptr, nullptr);
    text.pop_back();
    return text;
}

}  // namespace

Inspected inspect(const std::string& path, bool follow) {
    Inspected r;
    const std::wstring wide = widen(path, MB_ERR_INVALID_CHARS);
    if (wide.empty()) {
        r.error = windowserrors::kNoEntry;
        return r;
    }
    // Opening for no access reads the attributes of files held open by others
    // too; a folder needs backup semantics to be opened at all.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE h =
        ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        r.error = errnoOf(::GetLastError());
        return r;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(h, &info);
    const DWORD code = ::GetLastError();
    ::CloseHandle(h);
    if (!known) {
        r.error = errnoOf(code);
        return r;
    }
    if (!follow && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        r.kind = EntryKind::Link;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        r.kind = EntryKind::Folder;
    else
        r.kind = EntryKind::File;
    r.id = {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return r;
}

std::optional<std::uint64_t> regularFileSize(const std::string& path) {
    const std::wstring wide = widen(path, MB_ERR_INVALID_CHARS);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (wide.empty() || !::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Files are opened by their whole path here.
std::shared_ptr<const FolderHandle> FolderHandle::hold(const std::string&) { return nullptr; }

FolderHandle::~FolderHandle() = default;

int listFolderInto(const std::string& path, FolderEntrySink sink, void* context) {
    std::wstring pattern = widen(path, MB_ERR_INVALID_CHARS);
    if (pattern.empty()) return windowserrors::kNoEntry;
    if (pattern.back() != L'/' && pattern.back() != L'\\' && pattern.back() != L':') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    const HANDLE h = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        // A folder that is empty has no entry at all, not even "." on some file systems.
        return code == ERROR_FILE_NOT_FOUND ? 0 : errnoOf(code);
    }
    int error = 0;
    do {
        const std::wstring_view wideName(found.cFileName);
        if (wideName == L"." || wideName == L"..") continue;
        const DWORD attributes = found.dwFileAttributes;
        const EntryKind kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::Link
                             : (attributes & FILE_ATTRIBUTE_DIRECTORY)     ? EntryKind::Folder
                                                                           : EntryKind::File;
        sink(context, narrowStrict(found.cFileName), kind);
    } while (::FindNextFileW(h, &found));
    if (const DWORD code = ::GetLastError(); code != ERROR_NO_MORE_FILES) error = errnoOf(code);
    ::FindClose(h);
    return error;
}

namespace {

std::atomic<unsigned> tempSerial{0};

}  // namespace

int writeWholeFile(const std::string& path, std::string_view bytes, bool replace) {
    const std::wstring wide = widen(path, MB_ERR_INVALID_CHARS);
    if (wide.empty()) return windowserrors::kNoEntry;
    // Beside it, so that the move stays on one volume; named after this
    // process, so that two writers never share one.
    const std::string folder = path.substr(0, folderLength(path));
    std::wstring temp;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int tries = 0; h == INVALID_HANDLE_VALUE; ++tries) {
        temp = widen(
            folder + ".velko-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(tempSerial++) + ".tmp",
            MB_ERR_INVALID_CHARS);
        h = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && (::GetLastError() != ERROR_FILE_EXISTS || tries == 100))
            return errnoOf(::GetLastError());
    }
    int error = 0;
    while (!bytes.empty() && error == 0) {
        DWORD written = 0;
        const auto n = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!::WriteFile(h, bytes.data(), n, &written, nullptr) || written == 0)
            error = errnoOf(::GetLastError());
        else
            bytes.remove_prefix(written);
    }
    if (error == 0 && !::FlushFileBuffers(h)) error = errnoOf(::GetLastError());
    ::CloseHandle(h);
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a file that is there.
    const DWORD how = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (error == 0 && !::MoveFileExW(temp.c_str(), wide.c_str(), how)) error = errnoOf(::GetLastError());
    if (error != 0) ::DeleteFileW(temp.c_str());
    return error;
}

std::string errorText(int number) {
    if (const char* text = windowserrors::linuxText(number)) return text;
    return "Unknown error " + std::to_string(number);
}

bool isAbsolute(std::string_view path) {
    if (!path.empty() && (path.front() == '/' || path.front() == '\\')) return true;
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

std::size_t folderLength(std::string_view path) {
    const auto separator = path.find_last_of("/\\:");
    return separator == std::string_view::npos ? 0 : separator + 1;
}

}  // namespace os
