// The digest yardsticks.
//   evp_sum ALGORITHM FILE: a plain loop of 1 MiB reads, each fed to
//     libcrypto's EVP digest (what Python's hashlib does), printed as
//     sha256sum prints, so it can be timed as a whole process beside
//     velko-crc32sum -a.
//   evp_sum --memory ALGORITHM FILE [PASSES]: the limit itself: the file is
//     read whole into memory first (not timed), then hashed from there in
//     EVP updates of 1 MiB, PASSES times (3 unless told); prints the digest
//     line, then "hashed W C": the wall and CPU seconds of the quickest pass.
//     Nothing that reads a file can hash it sooner than this.
// ALGORITHM as OpenSSL names it: sha256, md5, blake2b512...

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr std::size_t kRead = 1 << 20;

void printDigest(EVP_MD_CTX* context, const char* name) {
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, value, &length);
    for (unsigned int i = 0; i < length; ++i) std::printf("%02x", value[i]);
    std::printf("  %s\n", name);
}

double threadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

int fromMemory(const EVP_MD* md, int fd, const char* name, int passes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return 2;
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    for (ssize_t n; got < bytes.size() && (n = ::read(fd, bytes.data() + got, bytes.size() - got)) > 0;)
        got += static_cast<std::size_t>(n);
    bytes.resize(got);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    double bestWall = 1e9, bestCpu = 1e9;
    for (int pass = 0; pass < passes; ++pass) {
        const double c0 = threadCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        EVP_DigestInit_ex(context, md, nullptr);
        for (std::size_t at = 0; at < bytes.size(); at += kRead)
            EVP_DigestUpdate(context, bytes.data() + at, std::min(kRead, bytes.size() - at));
        unsigned char value[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context, value, &length);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        bestWall = std::min(bestWall, wall);
        bestCpu = std::min(bestCpu, threadCpuSeconds() - c0);
    }
    EVP_DigestInit_ex(context, md, nullptr);
    EVP_DigestUpdate(context, bytes.data(), bytes.size());
    printDigest(context, name);
    EVP_MD_CTX_free(context);
    std::printf("hashed %.6f %.6f\n", bestWall, bestCpu);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool memory = argc >= 2 && std::strcmp(argv[1], "--memory") == 0;
    const int first = memory ? 2 : 1;
    if (argc - first < 2 || argc - first > (memory ? 3 : 2)) {
        std::fprintf(stderr, "usage: evp_sum [--memory] ALGORITHM FILE%s\n", memory ? " [PASSES]" : "");
        return 2;
    }
    const char* file = argv[first + 1];
    const EVP_MD* md = EVP_get_digestbyname(argv[first]);
    const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
    if (!md || fd < 0) {
        std::fprintf(stderr, "evp_sum: cannot use %s on %s\n", argv[first], file);
        return 2;
    }
    if (memory) {
        const int passes = argc - first == 3 ? std::max(1, std::atoi(argv[first + 2])) : 3;
        const int status = fromMemory(md, fd, file, passes);
        ::close(fd);
        return status;
    }
    auto* buffer = static_cast<unsigned char*>(std::aligned_alloc(4096, kRead));
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, md, nullptr);
    for (ssize_t n; (n = ::read(fd, buffer, kRead)) > 0;)
        EVP_DigestUpdate(context, buffer, static_cast<std::size_t>(n));
    printDigest(context, file);
    EVP_MD_CTX_free(context);
    std::free(buffer);
    ::close(fd);
    return 0;
}
