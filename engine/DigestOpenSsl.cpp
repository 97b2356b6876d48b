// The digests through OpenSSL's libcrypto (EVP), which picks the processor's
// SHA extensions and vector units itself.
#include "engine/Digest.h"

#include <openssl/evp.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>

namespace {

const EVP_MD* mdOf(DigestAlgorithm algorithm) {
    switch (algorithm) {
        case DigestAlgorithm::Md5: return EVP_md5();
        case DigestAlgorithm::Sha1: return EVP_sha1();
        case DigestAlgorithm::Sha224: return EVP_sha224();
        case DigestAlgorithm::Sha256: return EVP_sha256();
        case DigestAlgorithm::Sha384: return EVP_sha384();
        case DigestAlgorithm::Sha512: return EVP_sha512();
        case DigestAlgorithm::Sha3_256: return EVP_sha3_256();
        case DigestAlgorithm::Sha3_512: return EVP_sha3_512();
        case DigestAlgorithm::Blake2b512: return EVP_blake2b512();
    }
    return nullptr;
}

[[noreturn]] void libraryFailed(const char* what) {
    throw std::runtime_error(std::string("libcrypto: ") + what + " failed");
}

}  // namespace

bool digestAvailable(DigestAlgorithm) { return true; }

struct Digest::State {
    EVP_MD_CTX* context = nullptr;
    const EVP_MD* md = nullptr;
    ~State() { EVP_MD_CTX_free(context); }
};

Digest::Digest(DigestAlgorithm algorithm) : algorithm_(algorithm), state_(std::make_unique<State>()) {
    state_->md = mdOf(algorithm);
    state_->context = EVP_MD_CTX_new();
    if (!state_->context) throw std::bad_alloc();
    reset();
}

Digest::~Digest() = default;
Digest::Digest(Digest&&) noexcept = default;
Digest& Digest::operator=(Digest&&) noexcept = default;

void Digest::reset() {
    if (EVP_DigestInit_ex(state_->context, state_->md, nullptr) != 1) libraryFailed("EVP_DigestInit_ex");
}

void Digest::update(const void* data, std::size_t size) {
    if (size == 0) return;
    if (EVP_DigestUpdate(state_->context, data, size) != 1) libraryFailed("EVP_DigestUpdate");
}

std::string Digest::finishHex() {
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(state_->context, value, &length) != 1) libraryFailed("EVP_DigestFinal_ex");
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex(std::size_t{length} * 2, '0');
    for (unsigned int i = 0; i < length; ++i) {
        hex[2 * i] = kDigits[value[i] >> 4];
        hex[2 * i + 1] = kDigits[value[i] & 15];
    }
    reset();
    return hex;
}
