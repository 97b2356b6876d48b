// velko-crc32sum: CRC-32 checksums of files from the command line, through the
// same engine and block reader as the window.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FileCrc32.h"
#include "HostError.h"
#include "clsCRC32.h"

#ifndef VELKO_VERSION
#define VELKO_VERSION "1.0.9"
#endif

namespace {

constexpr int kExitOk = 0;
constexpr int kExitMismatch = 1;
constexpr int kExitError = 2;

const char* const kUsage =
    "Usage: velko-crc32sum [--upper] FILE...\n"
    "       velko-crc32sum --expect HEX FILE\n"
    "       velko-crc32sum -c LIST.sfv\n"
    "\n"
    "Prints the CRC-32 (as in zip, gzip and PNG) of each FILE as \"crc  name\".\n"
    "A FILE of - reads standard input.\n"
    "\n"
    "  --upper        print the checksum in upper case\n"
    "  --expect HEX   check FILE against HEX; they match when equal after both\n"
    "                 are upper-cased (any other difference, such as a space,\n"
    "                 is a mismatch)\n"
    "  -c LIST        verify the files named in an SFV list: one \"name crc\"\n"
    "                 per line, names relative to the list's folder, lines\n"
    "                 starting with ; are comments. Prints \"name: OK\" or\n"
    "                 \"name: FAILED\" per file\n"
    "  --help         show this help\n"
    "  --version      show the version\n"
    "\n"
    "Errors are reported on standard error as \"<number> - <description>\".\n"
    "Exit status: 0 all checksums printed or matched; 1 a checksum did not\n"
    "match; 2 an error (unreadable file, malformed list line, bad usage),\n"
    "which wins over 1. Every file is still attempted after an error.\n";

struct Outcome {
    bool ok = false;
    std::string upperHex;  // 8 digits when ok
    int number = 0;
    std::string description;
};

void reportError(std::string_view name, int number, const std::string& description) {
    std::fprintf(stderr, "velko-crc32sum: %.*s: %d - %s\n", static_cast<int>(name.size()), name.data(), number,
                 description.c_str());
}

std::string toUpper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string toLower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Standard input has no length up front, so it is streamed in large pieces.
Outcome checksumStdin(clsCRC32& engine) {
    std::vector<std::uint8_t> buffer(1u << 20);
    std::int32_t crc = 0;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            return {false, {}, err, std::strerror(err)};
        }
        if (got == 0) break;
        const std::span<const std::uint8_t> piece(buffer.data(), static_cast<std::size_t>(got));
        crc = engine.CRC32(crc, piece, static_cast<double>(piece.size() - 1));
    }
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(static_cast<std::uint32_t>(crc)));
    return {true, text, 0, {}};
}

Outcome checksum(const std::string& path, clsCRC32& engine) {
    if (path == "-") return checksumStdin(engine);
    const FileCrcResult r = fileCrc32(path, engine);
    if (r.status == FileCrcResult::Status::Ok) return {true, r.text, 0, {}};
    return {false, {}, r.errorNumber, r.errorDescription};
}

int printSums(const std::vector<std::string>& files, bool upper, clsCRC32& engine) {
    int status = kExitOk;
    for (const auto& f : files) {
        const Outcome o = checksum(f, engine);
        if (!o.ok) {
            reportError(f, o.number, o.description);
            status = kExitError;
            continue;
        }
        std::printf("%s  %s\n", (upper ? o.upperHex : toLower(o.upperHex)).c_str(), f.c_str());
    }
    return status;
}

int expect(const std::string& hex, const std::string& file, clsCRC32& engine) {
    const Outcome o = checksum(file, engine);
    if (!o.ok) {
        reportError(file, o.number, o.description);
        return kExitError;
    }
    const bool match = toUpper(hex) == o.upperHex;
    std::printf("%s: %s\n", file.c_str(), match ? "OK" : "FAILED");
    return match ? kExitOk : kExitMismatch;
}

// Reads a whole (small) file; false with errno set on failure.
bool readAll(const std::string& path, std::string& out) {
    if (path == "-") {
        char chunk[65536];
        for (ssize_t n; (n = ::read(STDIN_FILENO, chunk, sizeof chunk)) != 0;) {
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            out.append(chunk, static_cast<std::size_t>(n));
        }
        return true;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char chunk[65536];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            errno = err;
            return false;
        }
        out.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

bool isHex8(std::string_view s) {
    if (s.size() != 8) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

bool isSpace(char c) { return c == ' ' || c == '\t'; }

int verifyList(const std::string& listPath, clsCRC32& engine) {
    std::string text;
    if (!readAll(listPath, text)) {
        const int err = errno;
        reportError(listPath, err, std::strerror(err));
        return kExitError;
    }
    std::string folder;
    if (listPath != "-") {
        const auto slash = listPath.rfind('/');
        if (slash != std::string::npos) folder = listPath.substr(0, slash + 1);
    }

    int status = kExitOk;
    std::size_t lineNumber = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();

        std::size_t first = 0;
        while (first < line.size() && isSpace(line[first])) ++first;
        if (first == line.size() || line[first] == ';') continue;

        // The checksum is the last field, so names may contain spaces.
        std::size_t last = line.size();
        while (last > first && isSpace(line[last - 1])) --last;
        std::size_t split = last;
        while (split > first && !isSpace(line[split - 1])) --split;
        const std::string crc = line.substr(split, last - split);
        std::size_t nameEnd = split;
        while (nameEnd > first && isSpace(line[nameEnd - 1])) --nameEnd;
        const std::string name = line.substr(first, nameEnd - first);
        if (name.empty() || !isHex8(crc)) {
            std::fprintf(stderr,
                         "velko-crc32sum: %s:%zu: malformed line (expected a file name, spaces, 8 hex digits): %s\n",
                         listPath.c_str(), lineNumber, line.c_str());
            status = kExitError;
            continue;
        }

        const std::string path = name.front() == '/' ? name : folder + name;
        const Outcome o = checksum(path, engine);
        if (!o.ok) {
            reportError(name, o.number, o.description);
            std::printf("%s: FAILED\n", name.c_str());
            status = kExitError;
            continue;
        }
        const bool match = toUpper(crc) == o.upperHex;
        std::printf("%s: %s\n", name.c_str(), match ? "OK" : "FAILED");
        if (!match && status == kExitOk) status = kExitMismatch;
    }
    return status;
}

int usageError(const char* message) {
    std::fprintf(stderr, "velko-crc32sum: %s\nTry 'velko-crc32sum --help'.\n", message);
    return kExitError;
}

}  // namespace

int main(int argc, char** argv) {
    bool upper = false;
    const char* expected = nullptr;
    const char* list = nullptr;
    std::vector<std::string> files;
    bool optionsDone = false;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsDone || arg == "-" || arg.empty() || arg[0] != '-') {
            files.emplace_back(arg);
        } else if (arg == "--") {
            optionsDone = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return kExitOk;
        } else if (arg == "--version") {
            std::puts("velko-crc32sum " VELKO_VERSION);
            return kExitOk;
        } else if (arg == "--upper") {
            upper = true;
        } else if (arg == "--expect" || arg == "-c") {
            if (i + 1 >= argc) return usageError(arg == "-c" ? "-c needs a list file" : "--expect needs a checksum");
            (arg == "-c" ? list : expected) = argv[++i];
        } else {
            const std::string message = "unknown option " + std::string(arg);
            return usageError(message.c_str());
        }
    }

    clsCRC32 engine;
    int status = kExitOk;
    if (list) {
        if (expected || !files.empty()) return usageError("-c takes only the list file");
        status = verifyList(list, engine);
    } else if (expected) {
        if (files.size() != 1) return usageError("--expect checks exactly one file");
        status = expect(expected, files.front(), engine);
    } else {
        if (files.empty()) return usageError("no file given");
        status = printSums(files, upper, engine);
    }
    if (std::fflush(stdout) != 0) {
        const int err = errno;
        reportError("standard output", err, std::strerror(err));
        return kExitError;
    }
    return status;
}
