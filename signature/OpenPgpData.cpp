/*
 * Recognises OpenPGP data and takes its ASCII armor off. classifyOpenPgp tries the forms in turn:
 * a keybox header, a run of binary packets, then the first armor BEGIN line. packetTags walks the
 * packets by their length fields without looking into the bodies. dearmor is a line-by-line state
 * machine that collects base64 text, decodes it at the END line and checks it with crc24 when a
 * checksum line is there. Damaged input gives an empty optional or an error text, never a partial
 * result.
 */
#include "signature/OpenPgpData.h"

#include <array>
#include <cstddef>

namespace signature {

namespace {

constexpr std::string_view kBegin = "-----BEGIN PGP ";
constexpr std::string_view kEnd = "-----END PGP ";
constexpr std::string_view kDashes = "-----";

// A line without its line break and trailing blanks (armor allows them).
std::string_view trimLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    return line;
}

// The label of an armor line "-----BEGIN PGP X-----" (or END), else nothing.
std::optional<std::string_view> armorLabel(std::string_view line, std::string_view start) {
    line = trimLine(line);
    if (line.size() < start.size() + kDashes.size() || !line.starts_with(start) || !line.ends_with(kDashes))
        return std::nullopt;
    line.remove_prefix(start.size());
    line.remove_suffix(kDashes.size());
    return line;
}

// Splits text into lines, the last one without a line break too.
class Lines {
public:
    explicit Lines(std::string_view text) : rest_(text) {}
    bool next(std::string_view& line) {
        if (done_) return false;
        const std::size_t end = rest_.find('\n');
        if (end == std::string_view::npos) {
            line = rest_;
            done_ = true;
            // Text that ends in a line break leaves nothing here, so it yields no extra empty
            // line.
            return !line.empty();
        }
        line = rest_.substr(0, end);
        rest_.remove_prefix(end + 1);
        return true;
    }

private:
    std::string_view rest_;
    bool done_ = false;
};

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Standard base64 with "=" padding only at the end; blanks are skipped.
std::optional<std::string> decodeBase64(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int count = 0;
    int padding = 0;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int v = base64Value(c);
        // Once a "=" was seen, only more "=" or blanks may follow.
        if (v < 0 || padding) return std::nullopt;
        // Each character adds six bits, so four make three bytes. Example: "TWFu" has the values
        // 19, 22, 5 and 46, which join to 0x4D616E, the text "Man".
        bits = bits << 6 | static_cast<std::uint32_t>(v);
        if (++count == 4) {
            out.push_back(static_cast<char>(bits >> 16 & 0xFF));
            out.push_back(static_cast<char>(bits >> 8 & 0xFF));
            out.push_back(static_cast<char>(bits & 0xFF));
            bits = 0;
            count = 0;
        }
    }
    // 2 or 3 characters left carry 1 or 2 bytes; 1 carries nothing whole.
    if (count == 1 || padding > 2) return std::nullopt;
    // Two characters hold 12 bits, of which the low 4 are dropped; three hold 18, of which the low
    // 2 are. Missing padding is tolerated: "TWE" and "TWE=" both give "Ma".
    if (count == 2) out.push_back(static_cast<char>(bits >> 4 & 0xFF));
    if (count == 3) {
        out.push_back(static_cast<char>(bits >> 10 & 0xFF));
        out.push_back(static_cast<char>(bits >> 2 & 0xFF));
    }
    return out;
}

// The size is tested first, so the reads at bytes 4 and 8 stay inside the data.
bool isKeybox(std::string_view bytes) {
    // The first blob is the header blob: length, type 1, version 1, "KBXf".
    return bytes.size() >= 32 && bytes[4] == 1 && bytes.substr(8, 4) == "KBXf";
}

OpenPgpKind kindOfLabel(std::string_view label) {
    if (label == "PUBLIC KEY BLOCK") return OpenPgpKind::PublicKey;
    if (label == "PRIVATE KEY BLOCK" || label == "SECRET KEY BLOCK") return OpenPgpKind::SecretKey;
    if (label == "SIGNATURE") return OpenPgpKind::Signature;
    if (label == "SIGNED MESSAGE") return OpenPgpKind::ClearSigned;
    // The comma form is a message split into parts, such as "MESSAGE, PART 1/3".
    if (label == "MESSAGE" || label.starts_with("MESSAGE,")) return OpenPgpKind::Message;
    return OpenPgpKind::Other;
}

OpenPgpKind kindOfTag(int tag) {
    switch (tag) {
        case 6: return OpenPgpKind::PublicKey;
        case 5: return OpenPgpKind::SecretKey;
        case 2: return OpenPgpKind::Signature;
        // Encrypted session keys, one-pass signature, compressed, literal,
        // encrypted data: the start of a message.
        case 1:
        case 3:
        case 4:
        case 8:
        case 11:
        case 18:
        case 20: return OpenPgpKind::Message;
        default: return OpenPgpKind::Other;
    }
}

}  // namespace

// The CRC-24 of OpenPGP armor, fed one byte at a time from the top bit down. Empty input gives the
// start value.
std::uint32_t crc24(std::string_view bytes) {
    std::uint32_t crc = 0xB704CEu;
    for (const char c : bytes) {
        // Through unsigned char, because a negative char would spread its sign over the upper
        // bits.
        crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16;
        for (int i = 0; i < 8; ++i) {
            crc <<= 1;
            // The polynomial has bit 24 set itself, so this also clears the bit just shifted out
            // and keeps crc within 24 bits.
            if (crc & 0x1000000u) crc ^= 0x1864CFBu;
        }
    }
    return crc & 0xFFFFFFu;
}

// Gives the tag of each packet in order, or nothing unless the data is packets from first byte to
// last. A result is never empty, so callers may use front().
std::optional<std::vector<int>> packetTags(std::string_view bytes) {
    std::vector<int> tags;
    std::size_t at = 0;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    while (at < bytes.size()) {
        const unsigned char head = byte(at++);
        // Every packet header has the top bit set. Plain ASCII does not, so armored text is
        // refused at its first byte.
        if (!(head & 0x80)) return std::nullopt;
        std::uint64_t length = 0;
        int tag = 0;
        if (head & 0x40) {
            tag = head & 0x3F;
            // New format: one-, two- or five-byte lengths, or partial chunks
            // (each a power of two) ending in an ordinary length.
            for (;;) {
                if (at >= bytes.size()) return std::nullopt;
                const unsigned first = byte(at++);
                if (first < 192) {
                    length += first;
                    break;
                }
                if (first < 224) {
                    if (at >= bytes.size()) return std::nullopt;
                    // Example: the bytes 193 and 10 give (1 << 8) + 10 + 192 = 458. This form
                    // covers 192 to 8383.
                    length += ((first - 192) << 8) + byte(at++) + 192u;
                    break;
                }
                if (first == 255) {
                    if (bytes.size() - at < 4) return std::nullopt;
                    // Only the top byte needs the wide type: shifted by 24 as an int it could
                    // reach the sign bit.
                    length += std::uint64_t{byte(at)} << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
                    at += 4;
                    break;
                }
                // Example: 233 is 0xE9, its low five bits are 9, so the chunk has 512 bytes.
                // Chunks are stepped over here; length ends up holding only the last piece.
                const std::uint64_t chunk = std::uint64_t{1} << (first & 0x1F);
                // at never passes the end, so this subtraction cannot wrap, whereas at + chunk
                // would need its own overflow check.
                if (bytes.size() - at < chunk) return std::nullopt;
                at += chunk;
            }
        } else {
            // The old format has four tag bits and a two-bit length type. Example: 0x99 is tag 6
            // with type 1, a two-byte length.
            tag = head >> 2 & 0x0F;
            switch (head & 3) {
                case 0:
                    if (at >= bytes.size()) return std::nullopt;
                    length = byte(at++);
                    break;
                case 1:
                    if (bytes.size() - at < 2) return std::nullopt;
                    length = static_cast<std::uint64_t>(byte(at)) << 8 | byte(at + 1);
                    at += 2;
                    break;
                case 2:
                    if (bytes.size() - at < 4) return std::nullopt;
                    length = std::uint64_t{byte(at)} << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
                    at += 4;
                    break;
                // Such a packet swallows the rest, so it is always the last one.
                default: length = bytes.size() - at;  // runs to the end of the data
            }
        }
        if (tag == 0 || bytes.size() - at < length) return std::nullopt;
        at += length;
        tags.push_back(tag);
    }
    if (tags.empty()) return std::nullopt;
    return tags;
}

OpenPgpKind classifyOpenPgp(std::string_view bytes) {
    if (isKeybox(bytes)) return OpenPgpKind::Keybox;
    if (const auto tags = packetTags(bytes)) return kindOfTag(tags->front());
    Lines lines(bytes);
    std::string_view line;
    while (lines.next(line)) {
        // The first BEGIN line decides, whatever text stands before it and whatever blocks follow.
        if (const auto label = armorLabel(line, kBegin)) return kindOfLabel(*label);
    }
    return OpenPgpKind::Other;
}

Dearmored dearmor(std::string_view text) {
    Dearmored result;
    enum class State { Outside, ClearText, Headers, Body, Checksum } state = State::Outside;
    std::string label;
    std::string body;
    std::optional<std::string> checksum;
    auto fail = [&](std::string why) {
        // Blocks already decoded are dropped too, so a result with an error holds no data.
        result.blocks.clear();
        result.error = std::move(why);
        return result;
    };
    Lines lines(text);
    std::string_view raw;
    while (lines.next(raw)) {
        const std::string_view line = trimLine(raw);
        switch (state) {
            case State::Outside:
                if (const auto begin = armorLabel(line, kBegin)) {
                    label = *begin;
                    // The signed text itself is not kept: ClearText passes over it until the
                    // signature's BEGIN line.
                    state = label == "SIGNED MESSAGE" ? State::ClearText : State::Headers;
                    // Cleared for each block, so a second one does not inherit the text or
                    // checksum of the first.
                    body.clear();
                    checksum.reset();
                }
                break;
            case State::ClearText:
                // Lines of the text that begin with a dash are escaped ("- "),
                // so the signature's BEGIN line cannot hide in the text.
                if (armorLabel(line, kBegin) == std::string_view("SIGNATURE")) {
                    label = "SIGNATURE";
                    state = State::Headers;
                }
                break;
            case State::Headers:
                if (line.empty()) {
                    state = State::Body;
                    break;
                }
                // A header such as "Version: 2" is dropped. Base64 has neither colon nor blank
                // inside a line, so no data is lost this way.
                if (line.find(": ") != std::string_view::npos) break;
                state = State::Body;  // no blank line after the headers: tolerated
                [[fallthrough]];
            case State::Body:
            case State::Checksum:
                // Tested before the checksum rule below, since END is the one line allowed after a
                // checksum. Body accepts it too, which makes the checksum optional.
                if (const auto end = armorLabel(line, kEnd)) {
                    if (*end != label) return fail("its armor ends with a different END line");
                    auto bytes = decodeBase64(body);
                    if (!bytes) return fail("its armor is damaged (a character that is not base64)");
                    if (checksum) {
                        const auto sum = decodeBase64(*checksum);
                        if (!sum || sum->size() != 3) return fail("its armor's checksum line is damaged");
                        const std::uint32_t expected =
                            static_cast<std::uint32_t>(static_cast<unsigned char>((*sum)[0])) << 16 |
                            static_cast<unsigned char>((*sum)[1]) << 8 | static_cast<unsigned char>((*sum)[2]);
                        if (crc24(*bytes) != expected)
                            return fail("its armor is damaged (the checksum does not match)");
                    }
                    result.blocks.push_back({label, std::move(*bytes)});
                    state = State::Outside;
                    break;
                }
                // Even a blank line ends up here once the checksum was read.
                if (state == State::Checksum) return fail("its armor has text after the checksum line");
                // "=" and four characters, which decode to the three bytes of the CRC. A shorter
                // line of padding, such as "==", goes to the body instead.
                if (line.size() == 5 && line[0] == '=') {
                    checksum = std::string(line.substr(1));
                    state = State::Checksum;
                    break;
                }
                body.append(line);
                break;
        }
    }
    // Also reached when a clear-signed text has no signature block after it, as the state is then
    // still ClearText.
    if (state != State::Outside) return fail("its armor has no END line (the file is cut short)");
    if (result.blocks.empty()) return fail("it holds no armored block");
    return result;
}

}  // namespace signature
