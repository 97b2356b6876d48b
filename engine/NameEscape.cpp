/*
 * Turns file names and checksums into single lines of text for lists, verdicts and messages. List
 * and verdict lines share one escaping step, so a name with a line break cannot split a line,
 * while SFV lines refuse such a name. Message quoting is separate and falls back on that escaping
 * for control characters.
 */
#include "engine/NameEscape.h"

#include "engine/ChecksumLines.h"

bool needsEscape(std::string_view name) {
    // A plain loop: find_first_of searches the three characters once for
    // every character of the name, a call each, on every line printed.
    for (const char c : name)
        if (c == '\\' || c == '\n' || c == '\r') return true;
    return false;
}

std::string escapeName(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 8);
    for (const char c : name) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

std::optional<std::string> unescapeName(std::string_view escaped) { return unescapeListedName(escaped); }

std::string quoteName(std::string_view name) {
    const auto plain = [](unsigned char c) {
        return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("%+,-./@_~#").find(static_cast<char>(c)) != std::string_view::npos;
    };
    // "~" and "#" are plain inside a name but force quotes at its front: a#b stays bare, #a
    // becomes '#a'.
    bool quote = name.empty() || name.front() == '~' || name.front() == '#';
    for (const char c : name) {
        // Where char is signed, a byte from 0x80 up would be negative and pass for a control
        // character below.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return escapeName(name);
        quote = quote || !plain(u);
    }
    if (!quote) return std::string(name);
    // Appended piece by piece: GCC 12 warns of an overlap that cannot be
    // (-Wrestrict) when the name is put between marks with operator+.
    const auto between = [name](char mark) {
        std::string out;
        out.reserve(name.size() + 2);
        out += mark;
        out += name;
        out += mark;
        return out;
    };
    if (name.find('\'') == std::string_view::npos) return between('\'');
    // Double quotes serve only when the name has none of the characters a shell still interprets
    // inside them: it's becomes "it's".
    if (name.find_first_of("\"$`\\!") == std::string_view::npos) return between('"');
    std::string out = "'";
    // Each single quote closes the quoted text, adds an escaped quote and reopens it: it's $5
    // becomes 'it'\''s $5'.
    for (const char c : name) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool sfvCanHold(std::string_view name) {
    // The empty test must come first, since front() and back() need at least one character.
    if (name.empty() || name.find_first_of("\n\r") != std::string_view::npos) return false;
    // A line starting with ";" or "#" reads back as a comment.
    return !isBlank(name.front()) && !isBlank(name.back()) && name.front() != ';' && name.front() != '#';
}

}  // namespace

std::optional<std::string> formatLine(OutputStyle style, std::string_view crc, std::string_view name,
                                      std::string_view tag, bool zero) {
    std::string line;
    // A NUL ending leaves line breaks in the name unambiguous, so zero turns off both the escaping
    // and the leading backslash.
    const bool escaped = !zero && needsEscape(name);
    const std::string shown = escaped ? escapeName(name) : std::string(name);
    switch (style) {
        case OutputStyle::Sfv:
            if (!sfvCanHold(name)) return std::nullopt;
            line.append(name).append(" ").append(crc);
            break;
        case OutputStyle::Plain:
            if (escaped) line += '\\';
            line.append(crc).append("  ").append(shown);
            break;
        case OutputStyle::Tag:
            if (escaped) line += '\\';
            line.append(tag).append(" (").append(shown).append(") = ").append(crc);
            break;
    }
    line += zero ? '\0' : '\n';
    return line;
}

std::string verdictLine(std::string_view name, std::string_view verdict) {
    std::string line;
    // The leading backslash marks the name as escaped; other names pass through escapeName
    // unchanged.
    if (needsEscape(name)) line += '\\';
    line.append(escapeName(name)).append(": ").append(verdict).append("\n");
    return line;
}
