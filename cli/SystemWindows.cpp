/*
 * Gives the command line its arguments, standard streams, terminal facts and list rereading
 * through Win32 handles and the C runtime's streams. Text is UTF-8 inside the program: start
 * converts the wide command line to it, and write converts back to UTF-16 only for a console. For
 * the progress line, eraseLineOnInterrupt prepares a buffer and registers a console handler, which
 * writes that buffer only while setLineShown has the shared flag set.
 */
#include "cli/System.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// CommandLineToArgvW
#include <shellapi.h>

#include <algorithm>
#include <cstdio>

#include "engine/WindowsErrors.h"
#include "engine/WindowsText.h"

namespace crcsum::sys {

namespace {

std::wstring widen(std::string_view text, DWORD flags = 0) { return widenUtf8(text, flags); }

std::string narrow(const wchar_t* wide) {
    // The length -1 makes the count include the terminating zero, so 1 means an empty string and 0
    // a failed conversion; both return empty text.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string text(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), n, nullptr, nullptr);
    text.pop_back();  // the terminating zero
    return text;
}

// GetConsoleMode succeeds only on a console handle, so a stream redirected to a file, a pipe or
// NUL gives false.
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
        // At most 16384 units go out per call: 40000 take 16384, 16384 and 7232. The loop advances
        // by what was really written, and stops at zero so that it cannot spin forever.
        const auto n = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 16384));
        if (!::WriteConsoleW(h, wide.data() + done, n, &written, nullptr) || written == 0) break;
        done += written;
    }
}

// The system runs the handler on a thread of its own, hence the interlocked store in setLineShown
// and an erasing text made beforehand.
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

bool errorIsTerminal() { return isConsole(::GetStdHandle(STD_ERROR_HANDLE)); }

bool outputIsTerminal() { return isConsole(::GetStdHandle(STD_OUTPUT_HANDLE)); }

bool isTerminal(int fd) { return isConsole(reinterpret_cast<HANDLE>(::_get_osfhandle(fd))); }

int errorWidth() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
    // Both edges of the window are inclusive: columns 0 to 119 make 120.
    return info.srWindow.Right - info.srWindow.Left + 1;
}

// No verifier on Windows: nothing to hold an interruption for.
HeldInterruptions::HeldInterruptions() = default;
HeldInterruptions::~HeldInterruptions() = default;

void eraseLineOnInterrupt(int width) {
    // The console knows no "erase to the end of the line" of its own: spaces
    // over the line, then back to its start.
    const int spaces = std::clamp(width - 1, 0, static_cast<int>(std::size(eraser)) - 2);
    // Width 80 gives 79 spaces, 81 units with both returns; the last column stays free so the
    // cursor does not wrap. The clamp allows at most 510 spaces, which fill the 512 units exactly.
    eraserLength = 0;
    eraser[eraserLength++] = L'\r';
    for (int i = 0; i < spaces; ++i) eraser[eraserLength++] = L' ';
    eraser[eraserLength++] = L'\r';
    ::SetConsoleCtrlHandler(eraseLineAndStop, TRUE);
}

void setLineShown(bool shown) { ::InterlockedExchange(&lineShown, shown ? 1 : 0); }

bool inputWaiting(int fd) {
    const auto h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) return false;
    switch (::GetFileType(h)) {
        case FILE_TYPE_PIPE: {
            DWORD available = 0;
            // Peeking takes nothing out of the pipe. It fails once the writer has closed an
            // emptied pipe, which counts as not waiting: a read then returns the end at once.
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
    // A move of zero from the current position only reports where the file stands.
    if (!::SetFilePointerEx(h, LARGE_INTEGER{}, &at, FILE_CURRENT)) return -1;
    return at.QuadPart;
}

bool seekTo(int fd, std::int64_t offset) {
    const auto h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    LARGE_INTEGER to{};
    to.QuadPart = offset;
    return h != INVALID_HANDLE_VALUE && ::SetFilePointerEx(h, to, nullptr, FILE_BEGIN);
}

}  // namespace crcsum::sys
