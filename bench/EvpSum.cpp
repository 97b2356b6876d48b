// The digest yardstick: a plain loop of 1 MiB reads, each fed to libcrypto's
// EVP digest (what Python's hashlib does), printed as sha256sum prints, so it
// can be timed as a whole process beside velko-crc32sum -a.
// Usage: evp_sum ALGORITHM FILE   (ALGORITHM as OpenSSL names it: sha256, md5...)

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: evp_sum ALGORITHM FILE\n");
        return 2;
    }
    const EVP_MD* md = EVP_get_digestbyname(argv[1]);
    const int fd = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    if (!md || fd < 0) {
        std::fprintf(stderr, "evp_sum: cannot use %s on %s\n", argv[1], argv[2]);
        return 2;
    }
    constexpr std::size_t kRead = 1 << 20;
    auto* buffer = static_cast<unsigned char*>(std::aligned_alloc(4096, kRead));
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, md, nullptr);
    for (ssize_t n; (n = ::read(fd, buffer, kRead)) > 0;)
        EVP_DigestUpdate(context, buffer, static_cast<std::size_t>(n));
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, value, &length);
    EVP_MD_CTX_free(context);
    std::free(buffer);
    ::close(fd);
    for (unsigned int i = 0; i < length; ++i) std::printf("%02x", value[i]);
    std::printf("  %s\n", argv[2]);
    return 0;
}
