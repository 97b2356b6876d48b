#include "cli/CheckTally.h"

#include "cli/ExitStatus.h"
#include "cli/NameEscape.h"

namespace crcsum {

using signature::Trust;

namespace {

ListTally::Rules rulesOf(const Options& o) { return {o.strict, o.ignoreMissing, o.requireSignature}; }

// Why the listed files of a distrusted list are not read.
std::string notCheckedBecause(Trust signature) {
    return signature == Trust::Bad ? "the list's signature is BAD" : "the list has no good signature";
}

}  // namespace

bool CheckTally::distrusts(const Options& o, Trust signature) {
    return !ListTally::entriesChecked(rulesOf(o), signature == Trust::Good, signature == Trust::Bad);
}

CheckTally::CheckTally(const Options& o, std::string shownList, Trust signature)
    : o_(o),
      shownList_(std::move(shownList)),
      signature_(signature),
      rules_(rulesOf(o)),
      distrusted_(distrusts(o, signature)) {}

CheckTally::Said CheckTally::malformed(std::size_t line) {
    // Nothing more is said of a list whose files are not read.
    if (distrusted_) return {};
    tally_.addMalformed();
    if (!o_.warn) return {};
    // coreutils names the algorithm without its length (b2sum -l 256 says
    // BLAKE2b), so SHA3-256 and SHA3-512 lines are both SHA3 lines.
    std::string_view kind = o_.digest ? digestTag(*o_.digest) : "CRC32";
    kind = kind.substr(0, kind.find('-'));
    return {shownList_ + ": " + std::to_string(line) + ": improperly formatted " + std::string(kind) + " checksum line",
            {}};
}

CheckTally::Said CheckTally::unavailable(std::string_view name, DigestAlgorithm algorithm) {
    tally_.add(ListTally::Outcome::Unavailable);
    return {escapeName(name) + ": " + notAvailable(algorithm), {}};
}

CheckTally::Said CheckTally::distrusted(std::string_view name) {
    tally_.add(ListTally::Outcome::NotChecked);
    if (o_.status) return {};
    return {{}, verdictLine(name, "FAILED (not checked: " + notCheckedBecause(signature_) + ")")};
}

CheckTally::Said CheckTally::checked(std::string_view name, bool match) {
    tally_.add(match ? ListTally::Outcome::Ok : ListTally::Outcome::Failed);
    if (o_.status || (match && o_.quiet)) return {};
    return {{}, verdictLine(name, match ? "OK" : "FAILED")};
}

CheckTally::Said CheckTally::unreadable(std::string_view name, std::string_view description, bool missing) {
    tally_.add(missing ? ListTally::Outcome::Missing : ListTally::Outcome::Unreadable);
    if (missing && o_.ignoreMissing) return {};
    Said said{quoteName(name) + ": " + std::string(description), {}};
    if (!o_.status) said.line = verdictLine(name, "FAILED open or read");
    return said;
}

CheckTally::End CheckTally::end() const {
    End e;
    const ListTally::Counts& n = tally_.counts();
    if (n.entries == 0) {
        e.warnings.push_back(shownList_ + ": no properly formatted checksum lines found");
        e.status = kExitFailed;
        return e;
    }
    if (!o_.status) {
        // "WARNING: 2 lines are improperly formatted", each only when it counts something.
        const auto count = [&e](std::size_t k, const char* one, const char* many, const char* what) {
            if (k) e.warnings.push_back("WARNING: " + std::to_string(k) + " " + (k == 1 ? one : many) + what);
        };
        count(n.malformed, "line is", "lines are", " improperly formatted");
        count(tally_.unreadable(rules_), "listed file", "listed files", " could not be read");
        count(n.failed, "computed checksum", "computed checksums", " did NOT match");
        count(n.unavailable, "listed file was", "listed files were",
              " not checked: the digest is not available on this system");
        const std::string because = " not checked: " + notCheckedBecause(signature_);
        count(n.notChecked, "listed file was", "listed files were", because.c_str());
        // As sha256sum, which says this too only without --status.
        if (!distrusted_ && tally_.verified() == 0 && tally_.unreadable(rules_) == 0 && o_.ignoreMissing)
            e.warnings.push_back(shownList_ + ": no file was verified");
    }
    e.status = tally_.passed(rules_, signature_ == Trust::Good, signature_ == Trust::Bad) ? kExitOk : kExitFailed;
    return e;
}

}  // namespace crcsum
