#include "cli/NameEscape.h"

namespace crcsum {

bool needsEscape(std::string_view name) { return name.find_first_of("\\\n\r") != std::string_view::npos; }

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

std::optional<std::string> unescapeName(std::string_view escaped) {
    std::string out;
    out.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == escaped.size()) return std::nullopt;
        switch (escaped[i]) {
            case '\\': out += '\\'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            default: return std::nullopt;
        }
    }
    return out;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool sfvCanHold(std::string_view name) {
    if (name.empty() || name.find_first_of("\n\r") != std::string_view::npos) return false;
    return !isBlank(name.front()) && !isBlank(name.back()) && name.front() != ';';
}

}  // namespace

std::optional<std::string> formatLine(OutputStyle style, std::string_view crc, std::string_view name,
                                      std::string_view tag, bool zero) {
    std::string line;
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
    if (needsEscape(name)) line += '\\';
    line.append(escapeName(name)).append(": ").append(verdict).append("\n");
    return line;
}

}  // namespace crcsum
