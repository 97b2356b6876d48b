#pragma once

// The armor lines of a clear-signed list, and small lists built from them.
#include <string>

namespace armor {

inline const std::string kHeader = "-----BEGIN PGP SIGNED MESSAGE-----";
inline const std::string kSignature = "-----BEGIN PGP SIGNATURE-----";
inline const std::string kEnd = "-----END PGP SIGNATURE-----";
inline const std::string kByteOrderMark = "\xEF\xBB\xBF";

// A clear-signed block around `signedLines` (each ending in "\n"), with a
// made-up signature of one line.
inline std::string block(const std::string& signedLines) {
    return kHeader + "\nHash: SHA256\n\n" + signedLines + kSignature + "\n\niQEzBAEBCAAdFiEE\n" + kEnd + "\n";
}

}  // namespace armor
