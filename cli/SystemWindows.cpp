#include "cli/System.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// CommandLineToArgvW
#include <shellapi.h>

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <thread>

#include "engine/WindowsErrors.h"

namespace crcsum::sys {

namespace {

std::wstring widen(std::string_view text, DWORD flags = 0) {
    if (text.empty()) return {};
    const int size = static_cast<int>(std::min<std::size_t>(text.size(), 0x7FFFFFFF));
    const int n = ::MultiByteToWideChar(CP_UTF8, flags, text.data(), size, nullptr, 0);
    if (n <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, flags, text.data(), size, wide.data(), n);
    return wide;
}

std::string narrow(const wchar_t* wide) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string text(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), n, nullptr, nullptr);
    text.pop_back();  // the terminating zero
    return text;
}

bool isConsole(HANDLE h) {
    DWORD mode = 0;
    return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode);
}

// A console shows UTF-16; stdio's own buffer goes out first, to keep the order.
void write(FILE* stream, DWORD which, std::string_view text) {
    const HANDLE h = ::GetStdHandle(which);
    if (!isConsole(h)) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    std::fflush(stream);
    const std::wstring wide = widen(text);
    for (std::size_t done = 0; done < wide.size();) {
        DWORD written = 0;
        const auto n = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 16384));
        if (!::WriteConsoleW(h, wide.data() + done, n, &written, nullptr) || written == 0) break;
        done += written;
    }
}

int errnoOf(DWORD code) { return windowserrors::fromWindowsCode(code).number; }

volatile LONG lineShown = 0;
wchar_t eraser[512];
DWORD eraserLength = 0;

// Ctrl-C or Ctrl-Break (or the console closing) during a long file: take the
// progress line away; FALSE lets the default handler end the program.
BOOL WINAPI eraseLineAndStop(DWORD) {
    if (lineShown && eraserLength > 0) {
        DWORD written = 0;
        ::WriteConsoleW(::GetStdHandle(STD_ERROR_HANDLE), eraser, eraserLength, &written, nullptr);
    }
    return FALSE;
}

}  // namespace

std::vector<std::string> start(int, char**) {
    for (FILE* stream : {stdin, stdout, stderr}) ::_setmode(::_fileno(stream), _O_BINARY);
    std::vector<std::string> args;
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!argv) return args;
    for (int i = 1; i < count; ++i) args.push_back(narrow(argv[i]));
    ::LocalFree(argv);
    return args;
}

void writeOut(std::string_view text) {
    write(stdout, STD_OUTPUT_HANDLE, text);
    std::fflush(stdout);
}

int finishOutput() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return errno != 0 ? errno : windowserrors::kIoError;
    return 0;
}

void writeErr(std::string_view text) { write(stderr, STD_ERROR_HANDLE, text); }

unsigned usableProcessors() {
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<unsigned>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
    return std::max(1u, std::thread::hardware_concurrency());
}

bool errorIsTerminal() { return isConsole(::GetStdHandle(STD_ERROR_HANDLE)); }

bool outputIsTerminal() { return isConsole(::GetStdHandle(STD_OUTPUT_HANDLE)); }

bool isTerminal(int fd) { return isConsole(reinterpret_cast<HANDLE>(::_get_osfhandle(fd))); }

int errorWidth() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

// No verifier on Windows: nothing to hold an interruption for.
HeldInterruptions::HeldInterruptions() = default;
HeldInterruptions::~HeldInterruptions() = default;

void eraseLineOnInterrupt(int width) {
    // The console knows no "erase to the end of the line" of its own: spaces
    // over the line, then back to its start.
    const int spaces = std::clamp(width - 1, 0, static_cast<int>(std::size(eraser)) - 2);
    eraserLength = 0;
    eraser[eraserLength++] = L'\r';
    for (int i = 0; i < spaces; ++i) eraser[eraserLength++] = L' ';
    eraser[eraserLength++] = L'\r';
    ::SetConsoleCtrlHandler(eraseLineAndStop, TRUE);
}

void setLineShown(bool shown) { ::InterlockedExchange(&lineShown, shown ? 1 : 0); }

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

bool inputWaiting(int fd) {
    const auto h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) return false;
    switch (::GetFileType(h)) {
        case FILE_TYPE_PIPE: {
            DWORD available = 0;
            return ::PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr) && available == 0;
        }
        case FILE_TYPE_CHAR: return isConsole(h);  // a person typing
        default: return false;
    }
}

std::int64_t rereadPoint(int fd) {
    const auto h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE || ::GetFileType(h) != FILE_TYPE_DISK) return -1;
    LARGE_INTEGER at{};
    if (!::SetFilePointerEx(h, LARGE_INTEGER{}, &at, FILE_CURRENT)) return -1;
    return at.QuadPart;
}

bool seekTo(int fd, std::int64_t offset) {
    const auto h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    LARGE_INTEGER to{};
    to.QuadPart = offset;
    return h != INVALID_HANDLE_VALUE && ::SetFilePointerEx(h, to, nullptr, FILE_BEGIN);
}

void closeFile(int fd) { ::_close(fd); }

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

}  // namespace crcsum::sys
