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

// One run of gpgv, read.
struct GpgvRun {
    StatusReport report;
    int exitCode = 0;
};

// Whether a key the run did not see could change its verdict: a signature
// was left unchecked (no public key, or another error that a missing or
// unreadable key may cause) or without an outcome, and none is BAD, which no
// other key can undo.
bool leavesUnsettled(const StatusReport& report);

// Whether the run found the key of at least one signature: one has an
// outcome other than "no public key" (BAD counts: a run over other data than
// the signed bytes tells which keyring holds a key).
bool findsAnyKey(const StatusReport& report);

// Runs of gpgv over the same signature and data, each with some of the keys,
// read as one run that had them all. Each signature's finding comes from the
// runs that had its key, the gravest when several did: BAD, revoked key,
// expired key, expired signature, good without proof, good, could not be
// checked, no outcome, no public key. A run may lack later signatures (gpgv
// stops at a BAD one). What concerns the input (signed texts, errors, a cut
// report) counts from every run; runs that name another key at the same
// place cannot be judged good. The exit status is the one a single run would
// give for the merged findings, or the worst of the runs' when one exited in
// a way its own findings do not explain. One run is its own merge.
struct MergedRuns {
    GpgvRun run;
    std::vector<std::size_t> from;  // for each signature, the run its finding came from
};
MergedRuns mergeRuns(const std::vector<GpgvRun>& runs);

}  // namespace signature
