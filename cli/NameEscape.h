#pragma once

#include <string>
#include <string_view>

#include "engine/NameEscape.h"

// Name escaping, checksum lines and verdicts are the checking core's
// (engine/NameEscape.h); the quoting of a usage error is the tool's own.
namespace crcsum {

// How coreutils quotes an argument in a usage error: with '...' in a locale
// whose characters are not UTF-8, with ‘...’ in one whose are.
enum class Quotes { Ascii, Utf8 };

// An argument quoted as coreutils quotes it in a usage error ("invalid
// argument ‘x’ for ‘--algorithm’"): a control character written as C writes
// it in a string ("\n", "\033"), a backslash doubled, a byte that is no
// printable character of the locale in octal, and with ASCII quotes a
// single quote as "\'".
std::string localeQuoted(std::string_view text, Quotes quotes);

}  // namespace crcsum
