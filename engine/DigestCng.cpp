// The digests on Windows, through the system's CNG (bcrypt.dll): Debian ships
// no libcrypto for mingw, and CNG is what every Windows has. It offers MD5,
// SHA-1 and SHA-2 but no SHA-224 and no BLAKE2b; SHA-3 only on recent
// versions, so that is asked at run time.
#include "engine/Digest.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

bool succeeded(NTSTATUS status) { return status >= 0; }

// CNG's name of the algorithm, or none where CNG has no such algorithm.
const wchar_t* cngName(DigestAlgorithm algorithm) {
    switch (algorithm) {
        case DigestAlgorithm::Md5: return L"MD5";
        case DigestAlgorithm::Sha1: return L"SHA1";
        case DigestAlgorithm::Sha256: return L"SHA256";
        case DigestAlgorithm::Sha384: return L"SHA384";
        case DigestAlgorithm::Sha512: return L"SHA512";
        case DigestAlgorithm::Sha3_256: return L"SHA3-256";
        case DigestAlgorithm::Sha3_512: return L"SHA3-512";
        case DigestAlgorithm::Sha224:
        case DigestAlgorithm::Blake2b512: return nullptr;
    }
    return nullptr;
}

// One provider per algorithm, opened on first use and kept for the life of
// the process (opening one is costly; a provider may be shared by threads).
struct Provider {
    BCRYPT_ALG_HANDLE handle = nullptr;
    ULONG hashBytes = 0;
};

const Provider& providerOf(DigestAlgorithm algorithm) {
    static constexpr std::size_t kCount = 9;
    static Provider providers[kCount];
    static std::once_flag opened[kCount];
    const auto index = static_cast<std::size_t>(algorithm);
    std::call_once(opened[index], [&] {
        const wchar_t* name = cngName(algorithm);
        if (!name) return;
        BCRYPT_ALG_HANDLE handle = nullptr;
        if (!succeeded(::BCryptOpenAlgorithmProvider(&handle, name, nullptr, 0))) return;
        DWORD length = 0;
        ULONG got = 0;
        if (!succeeded(::BCryptGetProperty(handle, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&length), sizeof length,
                                           &got, 0)) ||
            length == 0 || length * 2 != digestHexLength(algorithm)) {
            ::BCryptCloseAlgorithmProvider(handle, 0);
            return;
        }
        providers[index] = {handle, length};
    });
    return providers[index];
}

[[noreturn]] void systemFailed(const char* what, NTSTATUS status) {
    char code[16];
    std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(status));
    throw std::runtime_error(std::string("CNG: ") + what + " failed (status 0x" + code + ")");
}

}  // namespace

bool digestAvailable(DigestAlgorithm algorithm) { return providerOf(algorithm).handle != nullptr; }

struct Digest::State {
    BCRYPT_ALG_HANDLE provider = nullptr;
    ULONG hashBytes = 0;
    BCRYPT_HASH_HANDLE hash = nullptr;
    void destroy() {
        if (hash) ::BCryptDestroyHash(hash);
        hash = nullptr;
    }
    ~State() { destroy(); }
};

Digest::Digest(DigestAlgorithm algorithm) : algorithm_(algorithm), state_(std::make_unique<State>()) {
    const Provider& p = providerOf(algorithm);
    if (!p.handle)
        throw std::runtime_error(std::string(digestDisplayName(algorithm)) + " is not available on this system");
    state_->provider = p.handle;
    state_->hashBytes = p.hashBytes;
    reset();
}

Digest::~Digest() = default;
Digest::Digest(Digest&&) noexcept = default;
Digest& Digest::operator=(Digest&&) noexcept = default;

void Digest::reset() {
    state_->destroy();
    // With no buffer of ours, CNG keeps the hash object itself.
    const NTSTATUS status = ::BCryptCreateHash(state_->provider, &state_->hash, nullptr, 0, nullptr, 0, 0);
    if (!succeeded(status)) {
        state_->hash = nullptr;
        systemFailed("BCryptCreateHash", status);
    }
}

void Digest::update(const void* data, std::size_t size) {
    // CNG takes at most a ULONG's worth at once.
    constexpr std::size_t kMaxPiece = std::size_t{1} << 30;
    auto* p = static_cast<PUCHAR>(const_cast<void*>(data));
    while (size > 0) {
        const std::size_t n = std::min(size, kMaxPiece);
        const NTSTATUS status = ::BCryptHashData(state_->hash, p, static_cast<ULONG>(n), 0);
        if (!succeeded(status)) systemFailed("BCryptHashData", status);
        p += n;
        size -= n;
    }
}

std::string Digest::finishHex() {
    std::vector<UCHAR> value(state_->hashBytes);
    const NTSTATUS status = ::BCryptFinishHash(state_->hash, value.data(), state_->hashBytes, 0);
    if (!succeeded(status)) systemFailed("BCryptFinishHash", status);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex(value.size() * 2, '0');
    for (std::size_t i = 0; i < value.size(); ++i) {
        hex[2 * i] = kDigits[value[i] >> 4];
        hex[2 * i + 1] = kDigits[value[i] & 15];
    }
    reset();
    return hex;
}
