#pragma once

#include <string>
#include <string_view>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

// A file descriptor closed when it goes out of scope, unless it is only
// borrowed: standard input belongs to the shell that gave it, and other
// processes may share it.
struct FdCloser {
    int fd = -1;
    bool borrowed = false;

    FdCloser() = default;
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;
    ~FdCloser()
    {
        if (fd < 0 || borrowed)
            return;
#ifdef _WIN32
        ::_close(fd);
#else
        ::close(fd);
#endif
    }
};

#ifndef _WIN32
// Opens path for reading (never as the controlling terminal, closed across
// exec), again when a signal interrupts the open: opening a FIFO waits for a
// writer, and a handler installed without SA_RESTART breaks that wait. The
// descriptor, or -1 with errno set.
// With folder (an open folder's descriptor), path is looked up from there.
inline int openToRead(const std::string& path, int extraFlags = 0, int folder = AT_FDCWD)
{
    int fd;
    do {
        fd = ::openat(folder, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | extraFlags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes every byte to fd, again after a signal or a short write; 0, or the
// errno (EIO when the system wrote nothing and said no more).
inline int writeAllTo(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}
#endif
