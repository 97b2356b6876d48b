// The floor of reading many small files: walk the folders (readdir, no
// sorting), then only open, fstat, read and close each file, computing
// nothing. With THREADS above 1 the files are shared out among that many
// threads, each taking the next one in turn. What velko-crc32sum -r adds on
// top of this is its own cost. Prints the number of files and bytes read.
// Usage: floor_read [THREADS] FOLDER

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

void walk(const std::string& folder, std::vector<std::string>& files) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
        std::string path = folder + "/" + e->d_name;
        if (e->d_type == DT_DIR)
            walk(path, files);
        else if (e->d_type == DT_REG)
            files.push_back(std::move(path));
    }
    ::closedir(dir);
}

constexpr std::size_t kBuffer = 1 << 20;

// Reads files[next++] until none is left; returns the bytes read.
std::uint64_t readAll(const std::vector<std::string>& files, std::atomic<std::size_t>& next) {
    const std::unique_ptr<char[]> buffer(new char[kBuffer]);
    std::uint64_t bytes = 0;
    for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < files.size();) {
        const int fd = ::open(files[i].c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0) {
            std::uint64_t left = static_cast<std::uint64_t>(st.st_size);
            while (left > 0) {
                const ssize_t n = ::read(fd, buffer.get(), left < kBuffer ? left : kBuffer);
                if (n <= 0) break;
                left -= static_cast<std::uint64_t>(n);
                bytes += static_cast<std::uint64_t>(n);
            }
        }
        ::close(fd);
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: floor_read [THREADS] FOLDER\n");
        return 2;
    }
    const int threads = argc == 3 ? std::max(1, std::atoi(argv[1])) : 1;
    std::vector<std::string> files;
    walk(argv[argc - 1], files);
    std::atomic<std::size_t> next{0};
    std::vector<std::uint64_t> bytes(static_cast<std::size_t>(threads), 0);
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back([&, t] { bytes[t] = readAll(files, next); });
    bytes[0] = readAll(files, next);
    for (std::thread& t : pool) t.join();
    std::uint64_t total = 0;
    for (const std::uint64_t b : bytes) total += b;
    std::printf("%zu files, %llu bytes\n", files.size(), static_cast<unsigned long long>(total));
    return 0;
}
