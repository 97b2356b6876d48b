#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading the outside of OpenPGP data without any cryptography: what a file
// holds (by its armor line or its packets' framing) and the bytes inside an
// ASCII armor (base64 with a CRC-24 check). The verifier does every check
// that proves something; this only tells a key from a note, a signature from
// a web page, and turns armored keys into the binary form gpgv reads.
namespace signature {

enum class OpenPgpKind {
    PublicKey,    // one transferable public key or several (a keyring)
    SecretKey,    // a secret key: never used here
    Signature,    // a detached signature
    ClearSigned,  // a clear-signed text
    Message,      // a signed, compressed or encrypted message
    Keybox,       // GnuPG's own keyring format (pubring.kbx)
    Other,        // nothing we know as OpenPGP
};

// What `bytes` hold: an armored block by its first BEGIN line (text before it
// is allowed, as in a saved web page), else binary packets, which must frame
// the whole input exactly (a note or a picture does not).
OpenPgpKind classifyOpenPgp(std::string_view bytes);

// The tags of the binary packets in `bytes`, in order, or nothing when the
// packets' lengths do not frame the input exactly (truncated, garbage).
std::optional<std::vector<int>> packetTags(std::string_view bytes);

// One "-----BEGIN PGP <label>-----" block decoded.
struct ArmorBlock {
    std::string label;  // "PUBLIC KEY BLOCK", "SIGNATURE", ...
    std::string bytes;  // the binary packets inside
};

struct Dearmored {
    std::vector<ArmorBlock> blocks;  // every block in the text, in order
    std::string error;               // why the text could not be read; empty when it could
};

// Decodes every armored block of `text` (RFC 4880 section 6: optional
// "Key: value" headers, a blank line, base64, an optional "=" CRC-24 line).
// A clear-signed text's "SIGNED MESSAGE" header is skipped, its signature
// block decoded. A block with a bad character, a wrong checksum or no END
// line fails the whole text.
Dearmored dearmor(std::string_view text);

// OpenPGP's CRC-24 of the armor checksum line.
std::uint32_t crc24(std::string_view bytes);

}  // namespace signature
