/*
 * Provides temporary files or folders that live as long as their TempPath object, and repeatable
 * bytes to fill them with. The Windows and POSIX branches offer the same interface: construction
 * creates the item on disk and so reserves its name, write() replaces a file's content, resize()
 * changes its length, and destruction removes it. Failures in construction, write() and resize()
 * throw, while the destructor ignores them. Copying is disabled because two owners would remove
 * the same path.
 */
#pragma once

#ifdef _WIN32
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
// A uniquely named file (or folder) under the temporary directory, removed
// when the object goes out of scope. The path is UTF-8, as the engine takes it.
class TempPath {
public:
    enum class Kind { File, Folder };

    explicit TempPath(Kind kind = Kind::File) : kind_(kind)
    {
        // Shared by all threads of the process, so two objects built at once take different
        // numbers; the process id keeps parallel test programs apart.
        static std::atomic<unsigned> serial{0};
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int tries = 0; tries < 100; ++tries) {
            const std::filesystem::path candidate =
                base / ("velko-test-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(serial++) + "-" +
                        std::to_string(::GetTickCount64() % 100000));
            // Creation itself tests whether the name is free, so nothing can take it between a
            // check and its use; a failure moves on to the next serial number.
            const bool made =
                kind == Kind::Folder ? ::CreateDirectoryW(candidate.c_str(), nullptr) != 0 : createNew(candidate);
            if (made) {
                native_ = candidate;
                const std::u8string u8 = candidate.u8string();
                path_.assign(u8.begin(), u8.end());
                return;
            }
        }
        throw std::runtime_error("cannot make a temporary " + std::string(kind == Kind::Folder ? "folder" : "file"));
    }
    TempPath(const TempPath&) = delete;
    TempPath& operator=(const TempPath&) = delete;
    ~TempPath()
    {
        // Removes only an empty folder, so its content has to go first, as TempFiles sees to in
        // its destructor.
        if (kind_ == Kind::Folder)
            ::RemoveDirectoryW(native_.c_str());
        else
            ::DeleteFileW(native_.c_str());
    }

    const std::string& path() const { return path_; }

    void write(const std::vector<std::uint8_t>& bytes) const
    {
        std::ofstream out(native_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Stream errors do not throw by default; flushing here also brings out an error held back
        // by buffering.
        if (!out.flush())
            throw std::runtime_error("write " + path_);
    }

    void write(const std::string& text) const { write(std::vector<std::uint8_t>(text.begin(), text.end())); }

    void resize(std::uint64_t size) const { std::filesystem::resize_file(native_, size); }

private:
    static bool createNew(const std::filesystem::path& p)
    {
        const HANDLE h =
            ::CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        ::CloseHandle(h);
        return true;
    }

    std::filesystem::path native_;
    std::string path_;
    Kind kind_;
};

#else
// A uniquely named file (or folder) under the temporary directory, removed
// when the object goes out of scope.
class TempPath {
public:
    enum class Kind { File, Folder };

    explicit TempPath(Kind kind = Kind::File)
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/velko-test-XXXXXX";
        // mkstemp and mkdtemp overwrite the six X characters in place, so they need a writable,
        // null-terminated buffer.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (kind == Kind::Folder) {
            if (!::mkdtemp(name.data()))
                fail("mkdtemp");
        } else {
            const int fd = ::mkstemp(name.data());
            if (fd < 0)
                fail("mkstemp");
            ::close(fd);
        }
        path_ = name.data();
        kind_ = kind;
    }
    TempPath(const TempPath&) = delete;
    TempPath& operator=(const TempPath&) = delete;
    ~TempPath()
    {
        if (kind_ == Kind::Folder)
            ::rmdir(path_.c_str());
        else
            ::unlink(path_.c_str());
    }

    const std::string& path() const { return path_; }

    void write(const std::vector<std::uint8_t>& bytes) const
    {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            fail("open");
        std::size_t done = 0;
        while (done < bytes.size()) {
            // One call may accept fewer bytes than asked: if 4 of 10 go out, the next starts at
            // offset 4 with 6 left.
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) {
                ::close(fd);
                fail("write");
            }
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }

    void write(const std::string& text) const { write(std::vector<std::uint8_t>(text.begin(), text.end())); }

    void resize(std::uint64_t size) const
    {
        // Growing the file adds zero bytes, so a large one needs no buffer in memory.
        if (::truncate(path_.c_str(), static_cast<off_t>(size)) != 0)
            fail("truncate");
    }

private:
    [[noreturn]] static void fail(const char* what)
    {
        throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
    }

    std::string path_;
    Kind kind_ = Kind::File;
};
#endif

// Deterministic pseudo-random bytes (xorshift), so failures reproduce.
inline std::vector<std::uint8_t> patternBytes(std::size_t n, std::uint64_t seed = 0x9E3779B97F4A7C15ull)
{
    std::vector<std::uint8_t> v(n);
    // Xorshift never leaves a zero state, so the lowest bit is forced on; seeds 2 and 3 therefore
    // give the same bytes.
    std::uint64_t s = seed | 1;
    for (auto& b : v) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        // Seed 1 takes s through 0x2001 and 0x2041 to 0x40822041, so the first byte is 0x40.
        b = static_cast<std::uint8_t>(s >> 24);
    }
    return v;
}
