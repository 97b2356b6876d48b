#pragma once

#include <optional>
#include <string>
#include <string_view>

// One checksum line per file: a name holding a line break or a backslash is
// written with a backslash in front of the whole line and the name escaped
// ("\\" for a backslash, "\n" and "\r" for the line breaks), as the usual
// checksum tools do, so every name reads back exactly. The lines and verdicts
// velko-crc32sum prints and the window saves and copies, written once.
// True when the name must be escaped to stay on one line.
bool needsEscape(std::string_view name);

// The name with backslash, newline and carriage return escaped.
std::string escapeName(std::string_view name);

// Undoes escapeName; nothing when a backslash is followed by anything but
// "\", "n" or "r", or ends the text.
std::optional<std::string> unescapeName(std::string_view escaped);

// A name in a message, quoted as coreutils quotes it there: as it stands
// when it holds only letters, digits and "%+,-./@_" (or other bytes than
// ASCII), else in single quotes ("'standard input'"), or double quotes when
// it holds a single quote. A name with a control character is escaped as
// escapeName does instead.
std::string quoteName(std::string_view name);

enum class OutputStyle { Plain, Sfv, Tag };

// The line (with its "\n") that lists `name` with the checksum `crc` (8
// digits, or a digest's, whose `tag` is then "SHA256", "MD5", "BLAKE2b"...):
//   Plain  "crc  name"
//   Tag    "CRC32 (name) = crc"
//   Sfv    "name crc"
// Plain and Tag lines are escaped as above. SFV has no escapes, so a name it
// cannot carry unchanged (a line break, leading or trailing blanks, a leading
// ";") gives nothing.
// With zero the line ends in NUL instead and the name stands unescaped, as
// coreutils' -z writes it.
std::optional<std::string> formatLine(OutputStyle style, std::string_view crc, std::string_view name,
                                      std::string_view tag = "CRC32", bool zero = false);

// Why formatLine gave nothing for an SFV line.
inline constexpr const char* kSfvCannotHold =
    "the name cannot be written as an SFV line (it holds a line break, starts with \";\" or \"#\" or starts or ends "
    "with a blank)";

// The verdict line of a check: "name: OK" (escaped like a checksum line).
std::string verdictLine(std::string_view name, std::string_view verdict);
