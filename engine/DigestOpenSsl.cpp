// The digests through OpenSSL's libcrypto (EVP), which picks the processor's
// SHA extensions and vector units itself.
//
// libcrypto is opened when the first digest is wanted, not linked: loading
// and relocating it costs a process about 7 ms, which the window would pay
// before its first paint and a CRC-32 alone would pay for nothing.
#include "engine/Digest.h"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace {

#define VELKO_STRINGIFY2(x) #x
#define VELKO_STRINGIFY(x) VELKO_STRINGIFY2(x)
constexpr const char* kLibrary = "libcrypto.so." VELKO_STRINGIFY(OPENSSL_VERSION_MAJOR);

// The few functions used, found once (thread-safe static) in the library the
// headers belong to. A library that cannot be opened leaves every digest
// unavailable, which callers already handle.
struct Crypto {
    using MdFn = const EVP_MD* (*)();
    EVP_MD_CTX* (*ctxNew)() = nullptr;
    void (*ctxFree)(EVP_MD_CTX*) = nullptr;
    int (*init)(EVP_MD_CTX*, const EVP_MD*, ENGINE*) = nullptr;
    int (*update)(EVP_MD_CTX*, const void*, size_t) = nullptr;
    int (*finish)(EVP_MD_CTX*, unsigned char*, unsigned int*) = nullptr;
    MdFn md5 = nullptr, sha1 = nullptr, sha224 = nullptr, sha256 = nullptr, sha384 = nullptr, sha512 = nullptr,
         sha3_256 = nullptr, sha3_512 = nullptr, blake2b512 = nullptr;
    bool loaded = false;

    Crypto() {
        void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        bool all = true;
        const auto find = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(library, name));
            all = all && fn;
        };
        find(ctxNew, "EVP_MD_CTX_new");
        find(ctxFree, "EVP_MD_CTX_free");
        find(init, "EVP_DigestInit_ex");
        find(update, "EVP_DigestUpdate");
        find(finish, "EVP_DigestFinal_ex");
        find(md5, "EVP_md5");
        find(sha1, "EVP_sha1");
        find(sha224, "EVP_sha224");
        find(sha256, "EVP_sha256");
        find(sha384, "EVP_sha384");
        find(sha512, "EVP_sha512");
        find(sha3_256, "EVP_sha3_256");
        find(sha3_512, "EVP_sha3_512");
        find(blake2b512, "EVP_blake2b512");
        loaded = all;  // the library stays open for the process's life
    }
};

const Crypto& crypto() {
    static const Crypto functions;
    return functions;
}

const EVP_MD* mdOf(DigestAlgorithm algorithm) {
    const Crypto& c = crypto();
    if (!c.loaded) return nullptr;
    switch (algorithm) {
        case DigestAlgorithm::Md5: return c.md5();
        case DigestAlgorithm::Sha1: return c.sha1();
        case DigestAlgorithm::Sha224: return c.sha224();
        case DigestAlgorithm::Sha256: return c.sha256();
        case DigestAlgorithm::Sha384: return c.sha384();
        case DigestAlgorithm::Sha512: return c.sha512();
        case DigestAlgorithm::Sha3_256: return c.sha3_256();
        case DigestAlgorithm::Sha3_512: return c.sha3_512();
        case DigestAlgorithm::Blake2b512: return c.blake2b512();
    }
    return nullptr;
}

[[noreturn]] void libraryFailed(const char* what) {
    throw std::runtime_error(std::string("libcrypto: ") + what + " failed");
}

}  // namespace

bool digestAvailable(DigestAlgorithm algorithm) { return mdOf(algorithm) != nullptr; }

struct Digest::State {
    EVP_MD_CTX* context = nullptr;
    const EVP_MD* md = nullptr;
    ~State() {
        if (context) crypto().ctxFree(context);
    }
};

Digest::Digest(DigestAlgorithm algorithm) : algorithm_(algorithm), state_(std::make_unique<State>()) {
    state_->md = mdOf(algorithm);
    if (!state_->md) throw std::runtime_error(std::string("cannot open ") + kLibrary);
    state_->context = crypto().ctxNew();
    if (!state_->context) throw std::bad_alloc();
    reset();
}

Digest::~Digest() = default;
Digest::Digest(Digest&&) noexcept = default;
Digest& Digest::operator=(Digest&&) noexcept = default;

void Digest::reset() {
    if (crypto().init(state_->context, state_->md, nullptr) != 1) libraryFailed("EVP_DigestInit_ex");
}

void Digest::update(const void* data, std::size_t size) {
    if (size == 0) return;
    if (crypto().update(state_->context, data, size) != 1) libraryFailed("EVP_DigestUpdate");
}

std::string Digest::finishHex() {
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (crypto().finish(state_->context, value, &length) != 1) libraryFailed("EVP_DigestFinal_ex");
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex(std::size_t{length} * 2, '0');
    for (unsigned int i = 0; i < length; ++i) {
        hex[2 * i] = kDigits[value[i] >> 4];
        hex[2 * i + 1] = kDigits[value[i] & 15];
    }
    reset();
    return hex;
}
