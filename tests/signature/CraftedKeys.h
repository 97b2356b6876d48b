#pragma once

// OpenPGP packets made by hand for the tests of key files gpgv cannot read:
// keys of versions gpg 2.2 never makes (5, 6), damaged packets, armor around
// them. Only the packets' outside is real; no key in here can check anything.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "signature/OpenPgpData.h"

namespace crafted {

// A new-format packet header and body.
inline std::string packet(int tag, std::string_view body) {
    std::string out(1, static_cast<char>(0xC0 | tag));
    const std::size_t n = body.size();
    if (n < 192) {
        out += static_cast<char>(n);
    } else if (n < 8384) {
        out += static_cast<char>(((n - 192) >> 8) + 192);
        out += static_cast<char>((n - 192) & 0xFF);
    } else {
        out += static_cast<char>(0xFF);
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(n >> shift & 0xFF);
    }
    return out + std::string(body);
}

inline std::string octets4(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16 & 0xFF), static_cast<char>(v >> 8 & 0xFF),
            static_cast<char>(v & 0xFF)};
}

// Octets that look random but are the same in every run.
inline std::string noise(std::size_t n, unsigned seed) {
    std::mt19937 engine(seed);
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(engine() & 0xFF);
    return out;
}

constexpr std::uint32_t kCreated = 1700000000;
// The curve name of Ed25519 in v4 keys (1.3.6.1.4.1.11591.15.1), with its length.
inline const std::string kEd25519Oid = std::string("\x09\x2B\x06\x01\x04\x01\xDA\x47\x0F\x01", 10);

inline std::string userId(std::string_view name = "Crafted Key <crafted@test.invalid>") { return packet(13, name); }

// A v6 key as newer OpenPGP programs make it: version 6, creation time,
// algorithm 27 (Ed25519), a four-octet length of the key material, the
// 32-octet key.
inline std::string v6Key(int tag = 6) {
    return packet(tag, std::string("\x06", 1) + octets4(kCreated) + "\x1B" + octets4(32) + noise(32, 6));
}

// A v5 key: version 5, time, algorithm 22 (EdDSA), a four-octet length,
// then the material (the curve's name and the point).
inline std::string v5Key() {
    const std::string material = kEd25519Oid + std::string("\x01\x07\x40", 3) + noise(32, 5);
    return packet(6, std::string("\x05", 1) + octets4(kCreated) + "\x16" + octets4(material.size()) + material);
}

// A v4 EdDSA key packet whose point is `bits` long by its count; 263 is
// right for the 33 octets that follow.
inline std::string v4EdDsaKey(unsigned bits = 263, int tag = 6) {
    return packet(tag, std::string("\x04", 1) + octets4(kCreated) + "\x16" + kEd25519Oid +
                           std::string{static_cast<char>(bits >> 8), static_cast<char>(bits & 0xFF)} + "\x40" +
                           noise(32, 4));
}

// A v4 key packet whose point claims 2000 bits but holds 33 octets: damaged.
inline std::string damagedKey() { return v4EdDsaKey(2000) + userId(); }

// An old RSA key of version 3 (gpg 1.4's kind), a 1024-bit modulus.
inline std::string v3Key() {
    return packet(6, std::string("\x03", 1) + octets4(kCreated) + std::string("\x00\x00\x01\x04\x00", 5) + "\xC1" +
                         noise(127, 3) + std::string("\x00\x11\x01\x00\x01", 5));
}

// `bytes` in ASCII armor, as gpg --armor writes it.
inline std::string armored(std::string_view bytes, std::string_view label = "PUBLIC KEY BLOCK") {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    auto base64 = [](std::string_view in) {
        std::string out;
        for (std::size_t i = 0; i < in.size(); i += 3) {
            std::uint32_t v = static_cast<unsigned char>(in[i]) << 16;
            if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
            if (i + 2 < in.size()) v |= static_cast<unsigned char>(in[i + 2]);
            out += kAlphabet[v >> 18 & 63];
            out += kAlphabet[v >> 12 & 63];
            out += i + 1 < in.size() ? kAlphabet[v >> 6 & 63] : '=';
            out += i + 2 < in.size() ? kAlphabet[v & 63] : '=';
        }
        return out;
    };
    const std::string body = base64(bytes);
    std::string out = "-----BEGIN PGP " + std::string(label) + "-----\n\n";
    for (std::size_t i = 0; i < body.size(); i += 64) out += body.substr(i, 64) + "\n";
    const std::uint32_t crc = signature::crc24(bytes);
    const std::string crcBytes{static_cast<char>(crc >> 16), static_cast<char>(crc >> 8 & 0xFF),
                               static_cast<char>(crc & 0xFF)};
    out += "=" + base64(crcBytes) + "\n-----END PGP " + std::string(label) + "-----\n";
    return out;
}

}  // namespace crafted
