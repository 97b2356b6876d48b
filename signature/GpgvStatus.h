#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "signature/Verdict.h"

// gpgv's machine-readable status lines ("[GNUPG:] KEYWORD args", written to
// the descriptor given with --status-fd; GnuPG's doc/DETAILS), read into one
// record per signature. Its prose on standard error is never read: it is
// translated, reworded between versions, and says nothing the status does not.
namespace signature {

struct StatusSignature {
    enum class Outcome {
        Pending,           // NEWSIG seen, nothing after it
        Good,              // GOODSIG
        Bad,               // BADSIG: the data or the signature was changed
        ExpiredSignature,  // EXPSIG
        ExpiredKey,        // EXPKEYSIG
        RevokedKey,        // REVKEYSIG
        Error,             // ERRSIG: could not be checked (see errorCode)
    };
    Outcome outcome = Outcome::Pending;
    std::string keyId;        // the long key id (or fingerprint) of the *SIG line
    std::string userId;       // the key's primary user id, decoded, control characters replaced
    std::string fingerprint;  // the primary key's full fingerprint (VALIDSIG), or ERRSIG's
    bool valid = false;       // VALIDSIG seen: the signature is mathematically correct
    int errorCode = 0;        // ERRSIG's rc: 9 no public key, 4 unknown algorithm, 5 refused digest
    int hashAlgorithm = 0;    // ERRSIG's or VALIDSIG's hash algorithm number (2 is SHA-1)
};

struct StatusReport {
    std::vector<StatusSignature> signatures;
    int plaintexts = 0;                       // PLAINTEXT lines: signed texts gpgv wrote out
    bool noData = false;                      // NODATA: no OpenPGP data where some was expected
    bool badArmor = false;                    // BADARMOR
    bool failed = false;                      // ERROR, FAILURE or UNEXPECTED: gpgv gave up on the input
    std::vector<std::string> errorLocations;  // each ERROR's location ("proc_pkt.plaintext")
    bool cutShort = false;                    // the last line had no line break (output cut at a limit)
};

// Reads the status output; lines that are not status lines are skipped.
StatusReport parseGpgvStatus(std::string_view output);

// The %XX escapes of a status argument decoded; control characters (which a
// user id may hold, and which would break a line on a terminal) become '?',
// and a very long text is cut.
std::string decodeStatusText(std::string_view text);

// The verdict of one run. Good needs at least one good signature whose
// VALIDSIG gives a fingerprint, none bad, no error about the input's
// structure, and exactly `expectedPlaintexts` signed texts (1 for a
// clear-signed text, 0 for a detached signature). Further signatures by keys
// not added do not spoil a good one (lists signed by several keys, as apt
// reads them). Otherwise the gravest finding wins: bad, revoked, expired
// key, expired signature, unknown key, unsupported.
struct Judgement {
    Verdict verdict = Verdict::NotSignature;
    SignerInfo signer;
    // For VerifierFailed a clause; for NotSignature and Unsupported what
    // follows the signature's name ("was made with SHA-1, ..."), or nothing.
    std::string detail;
};
Judgement judgeStatus(const StatusReport& report, int exitCode, int expectedPlaintexts);

}  // namespace signature
