#pragma once

#include "app/BoxVerdict.h"
#include "engine/Digest.h"

#include <QString>
#include <cstddef>
#include <vector>

// Every word the result boxes say, in one place: what a verdict is called,
// how its subject is named ("SHA-256 from SHA256SUMS listed for other.iso"),
// why there is none, and how a signature's clause joins it. The signature's
// own clause ("the list is signed by NAME (FINGERPRINT)") is the signature
// layer's, shared with the command line.
namespace VerdictWords {

// "matches" for a match, "does not match" for a mismatch, nothing else.
QString plain(BoxVerdict::Kind kind);
// The words a verdict shows: its own, or its kind's plain ones.
QString of(const BoxVerdict& verdict);

// "SHA-256", or "SHA-256 or SHA3-256"; "CRC-32" for none.
QString algorithms(const std::vector<DigestAlgorithm>& algorithms);
// What was checked: the algorithms, where the checksum came from (a list
// beside the file) and the name it was listed for, when that is another.
QString subject(const std::vector<DigestAlgorithm>& algorithms, const QString& listName, const QString& listedFor);

QString matches(const QString& subject);
QString doesNotMatch(const QString& subject);
QString verifying(const QString& subject);
// "SHA-256 does not match; verifying SHA3-256 ...".
QString thenVerifying(const QString& mismatched, const std::vector<DigestAlgorithm>& next);
QString notVerified(const QString& subject, const QString& reason);
// tried: what did not match so far ("SHA-256 does not match; "), or nothing.
QString notVerifiedAfter(const QString& tried, const QString& subject, const QString& reason);
QString noFileRead();
QString cannotBeReadAgain();
QString notComputedHere();
QString fileChanged();

QString notNamed(const QString& fileName);
// The box holds more text than it takes whole (most, in characters).
QString tooLong(int most);
// source: "the pasted text" or the list's file name; algorithms: the kind
// of the two checksums.
QString contradicts(const QString& source, const std::vector<DigestAlgorithm>& algorithms, const QString& fileName);

// Whose signature is being checked: "checking the list's signature ...".
enum class Signed { List, PastedText, File };
QString checkingSignature(Signed what);
// The signature is good, but what gpgv verified is not what was read.
QString notWhatWasSigned(Signed what);
QString outside(std::size_t lines);

// A verdict's words followed by a clause: "SHA-256 matches; the list is ...".
QString joined(const QString& words, const QString& clause);

}  // namespace VerdictWords
