#include "signature/KeyPackets.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace signature {

namespace {

// gpgv's own limits (g10/packet.h, parse-packet.c): past them it refuses the
// packet, and so stops reading the keyring.
constexpr std::size_t kMaxKeyPacket = 256 * 1024;
constexpr std::size_t kMaxUserId = 2 * 1024;
constexpr std::size_t kMaxComment = 64 * 1024;
constexpr std::size_t kMaxAttribute = 16 * 1024 * 1024;
constexpr std::size_t kMaxSubpacketArea = 10000;
constexpr unsigned kMaxMpiBits = 16384;
constexpr std::size_t kMaxOpaqueSignature = 5 * kMaxMpiBits / 8;

enum Tag : int {
    kSignature = 2,
    kSecretKey = 5,
    kPublicKey = 6,
    kSecretSubkey = 7,
    kRingTrust = 12,
    kUserId = 13,
    kPublicSubkey = 14,
    kOldComment = 16,
    kAttribute = 17,
    kComment = 61,
};

// A packet as gpgv frames it in a keyring.
struct Framed {
    int tag = 0;
    std::string_view body;
    std::size_t next = 0;         // where the following packet begins
    const char* fault = nullptr;  // why it cannot be framed
    bool cutShort = false;        // it runs past the end of the data
};

Framed frame(std::string_view bytes, std::size_t at) {
    Framed out;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    auto cut = [&] {
        out.cutShort = true;
        return out;
    };
    const unsigned char head = byte(at++);
    if (!(head & 0x80)) {
        out.fault = "a byte where a packet should begin is not a packet header";
        return out;
    }
    std::uint64_t length = 0;
    if (head & 0x40) {
        out.tag = head & 0x3F;
        if (at >= bytes.size()) return cut();
        const unsigned first = byte(at++);
        if (first < 192) {
            length = first;
        } else if (first < 224) {
            if (at >= bytes.size()) return cut();
            length = ((first - 192) << 8) + byte(at++) + 192u;
        } else if (first == 255) {
            if (bytes.size() - at < 4) return cut();
            length = std::uint64_t{byte(at)} << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
            at += 4;
        } else {
            // Allowed for data packets only, which no key holds.
            out.fault = "a packet has a partial length, which no key packet may have";
            return out;
        }
    } else {
        out.tag = head >> 2 & 0x0F;
        const int lengthBytes = (head & 3) == 3 ? 0 : 1 << (head & 3);
        if (!lengthBytes) {
            out.fault = "a packet has no length, which no key packet may lack";
            return out;
        }
        if (bytes.size() - at < static_cast<std::size_t>(lengthBytes)) return cut();
        for (int i = 0; i < lengthBytes; ++i) length = length << 8 | byte(at++);
    }
    if (bytes.size() - at < length) return cut();
    out.body = bytes.substr(at, length);
    out.next = at + length;
    return out;
}

// Reads a packet's body front to back, as gpgv's parser does.
class Fields {
public:
    explicit Fields(std::string_view body) : rest_(body) {}
    std::size_t left() const { return rest_.size(); }
    bool skip(std::size_t n) {
        if (rest_.size() < n) return false;
        rest_.remove_prefix(n);
        return true;
    }
    int take() {
        if (rest_.empty()) return -1;
        const int b = static_cast<unsigned char>(rest_.front());
        rest_.remove_prefix(1);
        return b;
    }
    // A multiprecision number: a two-octet bit count, then its octets.
    bool mpi() {
        if (rest_.size() < 2) return false;
        const unsigned bits = static_cast<unsigned>(take()) << 8 | static_cast<unsigned>(take());
        return bits <= kMaxMpiBits && skip((bits + 7) / 8);
    }
    // A curve's name or key-derivation parameters: a length octet (2 to
    // 254), then that many octets.
    bool sized() {
        const int n = take();
        return n >= 2 && n <= 254 && skip(static_cast<std::size_t>(n));
    }

private:
    std::string_view rest_;
};

std::string versionWords(int version, const char* what) {
    const std::string v = std::to_string(version);
    if (version == 2 || version == 3)
        return std::string("a version ") + v + " " + what + ", which gpgv no longer reads";
    if (version == 5 || version == 6)
        return std::string("a version ") + v + " " + what + ", which gpgv cannot read (it reads version 4 keys)";
    return std::string("a ") + what + " of unknown version " + v + ", which gpgv cannot read";
}

// Why gpgv cannot read a public-key or public-subkey packet; nothing when
// it can.
std::optional<std::string> keyPacketFault(std::string_view body, bool primary) {
    Fields f(body);
    const int version = f.take();
    if (version != 4) {
        if (version < 0) return "a damaged key (a key packet is empty)";
        return primary ? versionWords(version, "key") : "a key with " + versionWords(version, "subkey");
    }
    if (f.left() < 11) return "a damaged key (a key packet is too short)";
    if (f.left() > kMaxKeyPacket) return "a damaged key (a key packet is too long)";
    f.skip(4);  // the creation time
    const int algorithm = f.take();
    // The fields each algorithm gpgv knows has, in order: 'm' a number,
    // 's' a sized field (a curve's name, ECDH's parameters). An algorithm it
    // does not know is kept whole, unread.
    const char* fields = "";
    switch (algorithm) {
        case 1:
        case 2:
        case 3: fields = "mm"; break;  // RSA: n, e
        case 16:
        case 20: fields = "mmm"; break;   // Elgamal: p, g, y
        case 17: fields = "mmmm"; break;  // DSA: p, q, g, y
        case 18: fields = "sms"; break;   // ECDH: curve, point, parameters
        case 19:
        case 22: fields = "sm"; break;  // ECDSA, EdDSA: curve, point
        default: break;
    }
    for (const char* c = fields; *c; ++c) {
        if (!(*c == 'm' ? f.mpi() : f.sized())) return "a damaged key (its key material does not fit its key packet)";
    }
    return std::nullopt;
}

// Why gpgv cannot read a signature packet of a key (a self-signature, a
// certification, a revocation); nothing when it can.
std::optional<std::string> signatureFault(std::string_view body) {
    const char* damaged = "a damaged key (one of its signatures is malformed)";
    // gpgv takes a shorter one as an error, though it reads on.
    if (body.size() < 16) return damaged;
    Fields f(body);
    const int version = f.take();
    if (version < 2 || version > 4)
        return "a key with a signature of version " + std::to_string(version) + ", which gpgv cannot read";
    if (version == 4) {
        f.skip(3);                              // class, public-key and hash algorithms
        for (int area = 0; area < 2; ++area) {  // hashed, then unhashed subpackets
            if (f.left() < 2) return damaged;
            const std::size_t n = static_cast<std::size_t>(f.take()) << 8 | static_cast<std::size_t>(f.take());
            if (n > kMaxSubpacketArea || !f.skip(n)) return damaged;
        }
    } else {
        // The hashed length, class, time, key id, then the algorithms.
        if (!f.skip(1 + 1 + 4 + 8 + 2)) return damaged;
    }
    if (!f.skip(2)) return damaged;  // the hash's first two octets
    const int algorithm = static_cast<unsigned char>(body[version == 4 ? 2 : 15]);
    int numbers = 0;
    switch (algorithm) {
        case 1:
        case 2:
        case 3: numbers = 1; break;
        case 17:
        case 19:
        case 20:
        case 22: numbers = 2; break;
        default: break;
    }
    if (!numbers && f.left() > kMaxOpaqueSignature) return damaged;
    for (int i = 0; i < numbers; ++i)
        if (!f.mpi()) return damaged;
    return std::nullopt;
}

// Why gpgv cannot read a packet inside a key; nothing when it can.
std::optional<std::string> packetFault(int tag, std::string_view body) {
    auto tooLong = [&](std::size_t limit) -> std::optional<std::string> {
        if (body.size() <= limit) return std::nullopt;
        return "a damaged key (a packet of type " + std::to_string(tag) + " is longer than gpgv allows)";
    };
    switch (tag) {
        case kPublicKey: return keyPacketFault(body, true);
        case kPublicSubkey: return keyPacketFault(body, false);
        case kSecretKey:
        case kSecretSubkey:
            return "a key that holds secret key material; only public keys are used (export the public one "
                   "with gpg --export)";
        case kSignature: return signatureFault(body);
        case kUserId: return tooLong(kMaxUserId);
        case kAttribute: return tooLong(kMaxAttribute);
        case kOldComment:
        case kComment: return tooLong(kMaxComment);
        case kRingTrust: return std::nullopt;
        // Encrypted or signed data, compressed data, a marker, gpg's control
        // packets: gpgv parses them even in a keyring, and none belongs there.
        case 0:
        case 1:
        case 3:
        case 4:
        case 8:
        case 9:
        case 10:
        case 11:
        case 18:
        case 19:
        case 20:
        case 63: return "a damaged key (it holds a packet of type " + std::to_string(tag) + ", which no key has)";
        default: return std::nullopt;  // a type gpgv does not know: it skips it
    }
}

}  // namespace

int firstPacketTag(std::string_view bytes) {
    if (bytes.empty()) return 0;
    const auto head = static_cast<unsigned char>(bytes.front());
    if (!(head & 0x80)) return 0;
    return head & 0x40 ? head & 0x3F : head >> 2 & 0x0F;
}

void addReadableKeys(std::string_view bytes, ReadableKeys& keys) {
    std::size_t at = 0;
    std::size_t keyStart = 0;
    bool inKey = false;
    std::optional<std::string> fault;
    auto endKey = [&](std::size_t end) {
        if (!inKey) return;
        ++keys.total;
        if (!fault) {
            keys.keys.emplace_back(bytes.substr(keyStart, end - keyStart));
        } else if (keys.problem.empty()) {
            keys.problem = *fault;
            keys.problemKey = keys.total;
        }
        inKey = false;
        fault.reset();
    };
    while (at < bytes.size()) {
        const Framed p = frame(bytes, at);
        if (p.fault || p.cutShort) {
            // Everything from here on is unreadable: the key it is in is
            // lost, and no later key can be found.
            if (!inKey) {
                inKey = true;
                keyStart = at;
            }
            if (!fault) {
                fault = p.fault ? "a damaged key (" + std::string(p.fault) + ")"
                                : std::string("a key cut short (its last packet runs past the end of the file)");
            }
            endKey(bytes.size());
            return;
        }
        // A secret key begins a new key too: gpgv's keyring reader splits there.
        if (p.tag == kPublicKey || p.tag == kSecretKey) {
            endKey(at);
            inKey = true;
            keyStart = at;
        }
        if (inKey && !fault) fault = packetFault(p.tag, p.body);
        at = p.next;
    }
    endKey(bytes.size());
}

}  // namespace signature
