#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

// A uniquely named file (or folder) under the temporary directory, removed
// when the object goes out of scope.
class TempPath {
public:
    enum class Kind { File, Folder };

    explicit TempPath(Kind kind = Kind::File) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/velko-test-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (kind == Kind::Folder) {
            if (!::mkdtemp(name.data())) fail("mkdtemp");
        } else {
            const int fd = ::mkstemp(name.data());
            if (fd < 0) fail("mkstemp");
            ::close(fd);
        }
        path_ = name.data();
        kind_ = kind;
    }
    TempPath(const TempPath&) = delete;
    TempPath& operator=(const TempPath&) = delete;
    ~TempPath() {
        if (kind_ == Kind::Folder)
            ::rmdir(path_.c_str());
        else
            ::unlink(path_.c_str());
    }

    const std::string& path() const { return path_; }

    void write(const std::vector<std::uint8_t>& bytes) const {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) fail("open");
        std::size_t done = 0;
        while (done < bytes.size()) {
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

    void resize(std::uint64_t size) const {
        if (::truncate(path_.c_str(), static_cast<off_t>(size)) != 0) fail("truncate");
    }

private:
    [[noreturn]] static void fail(const char* what) {
        throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
    }

    std::string path_;
    Kind kind_ = Kind::File;
};

// Deterministic pseudo-random bytes (xorshift), so failures reproduce.
inline std::vector<std::uint8_t> patternBytes(std::size_t n, std::uint64_t seed = 0x9E3779B97F4A7C15ull) {
    std::vector<std::uint8_t> v(n);
    std::uint64_t s = seed | 1;
    for (auto& b : v) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        b = static_cast<std::uint8_t>(s >> 24);
    }
    return v;
}
