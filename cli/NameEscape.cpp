/*
 * Builds the quoted form of an argument for a usage error, walking the text once from left to
 * right. In UTF-8 mode each byte of 0x80 or more is first offered to the decoder, which answers
 * with the length of a whole character to copy unchanged. Whatever it refuses is handled one byte
 * at a time, as a C escape, an octal escape or itself.
 */
#include "cli/NameEscape.h"

namespace crcsum {

namespace {

// The length of the printable UTF-8 character `text` starts with; 0 when it
// starts with no well-formed one, or with a C1 control character.
std::size_t printableUtf8(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    // The lead byte gives the length: 0xC3 gives 2, and the mask 0x7F >> 2 = 0x1F then keeps its
    // five payload bits. A stray continuation byte such as 0x85 gives 0.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || text.size() < length) return 0;
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms (C0 80 decodes to 0, below 0x80), surrogates and values past
    // U+10FFFF.
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return code <= 0x9F ? 0 : length;
}

}  // namespace

std::string localeQuoted(std::string_view text, Quotes quotes) {
    const bool utf8 = quotes == Quotes::Utf8;
    std::string out = utf8 ? "\xE2\x80\x98" : "'";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80 && utf8) {
            if (const std::size_t length = printableUtf8(text.substr(i))) {
                out.append(text.substr(i, length));
                i += length;
                continue;
            }
        }
        // One byte is consumed even after a failed decode, so scanning resumes at the very next
        // byte.
        ++i;
        const char* named = nullptr;
        switch (c) {
            case '\a': named = "\\a"; break;
            case '\b': named = "\\b"; break;
            case '\f': named = "\\f"; break;
            case '\n': named = "\\n"; break;
            case '\r': named = "\\r"; break;
            case '\t': named = "\\t"; break;
            case '\v': named = "\\v"; break;
            case '\\': named = "\\\\"; break;
            case '\'': named = utf8 ? "'" : "\\'"; break;
            default: break;
        }
        if (named) {
            out += named;
        } else if (c < 0x20 || c >= 0x7F) {
            // Three digits always: 0x1B becomes \033.
            const char octal[] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                                  static_cast<char>('0' + (c & 7))};
            out.append(octal, sizeof octal);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + (utf8 ? "\xE2\x80\x99" : "'");
}

}  // namespace crcsum
