/*
 * Turns the outcome of each line of one checksum list into the text to show for it, and keeps the
 * counts from which the list's exit status follows. The methods for single results print nothing:
 * they return a Said, whose error text the caller writes before its verdict line. They also update
 * the counters that end() reads, so end() gives the right answer only once every result has been
 * handed in.
 */
#include "cli/CheckTally.h"

#include "cli/ExitStatus.h"
#include "cli/NameEscape.h"

namespace crcsum {

CheckTally::CheckTally(const Options& o, std::string shownList, Signature signature)
    : o_(o), shownList_(std::move(shownList)), signature_(signature) {}

CheckTally::Said CheckTally::malformed(std::size_t line) {
    // Nothing more is said of a list whose signature is BAD.
    if (signature_ == Signature::Bad) return {};
    // Counted even when the line itself is not reported, since the closing summary and the strict
    // option need it. It does not add to entries_, so a list of nothing but malformed lines fails
    // as having no proper lines.
    ++malformed_;
    if (!o_.warn) return {};
    const std::string lineKind = std::string(o_.digest ? digestTag(*o_.digest) : "CRC32") + " checksum line";
    return {shownList_ + ": " + std::to_string(line) + ": improperly formatted " + lineKind, {}};
}

CheckTally::Said CheckTally::unavailable(std::string_view name, DigestAlgorithm algorithm) {
    ++entries_;
    ++unchecked_;
    return {escapeName(name) + ": " + notAvailable(algorithm), {}};
}

CheckTally::Said CheckTally::distrusted(std::string_view name) {
    ++entries_;
    ++distrusted_;
    if (o_.status) return {};
    return {{}, verdictLine(name, "FAILED (not checked: the list's signature is BAD)")};
}

CheckTally::Said CheckTally::checked(std::string_view name, bool match) {
    ++entries_;
    // A mismatch counts as verified too: verified_ means the file was read and compared.
    ++verified_;
    if (!match) ++mismatched_;
    if (o_.status || (match && o_.quiet)) return {};
    return {{}, verdictLine(name, match ? "OK" : "FAILED")};
}

CheckTally::Said CheckTally::unreadable(std::string_view name, std::string_view description, bool missing) {
    ++entries_;
    // Such a file stays in entries_ but not in unreadable_, so it cannot fail the list unless no
    // file at all was verified.
    if (missing && o_.ignoreMissing) return {};
    ++unreadable_;
    Said said{quoteName(name) + ": " + std::string(description), {}};
    if (!o_.status) said.line = verdictLine(name, "FAILED open or read");
    return said;
}

CheckTally::End CheckTally::end() const {
    End e;
    // Comes before the status test, so this warning is given even when the summary is silenced.
    if (entries_ == 0) {
        e.warnings.push_back(shownList_ + ": no properly formatted checksum lines found");
        e.status = kExitFailed;
        return e;
    }
    if (!o_.status) {
        // "WARNING: 2 lines are improperly formatted", each only when it counts something.
        const auto count = [&e](std::size_t n, const char* one, const char* many, const char* what) {
            if (n) e.warnings.push_back("WARNING: " + std::to_string(n) + " " + (n == 1 ? one : many) + what);
        };
        count(malformed_, "line is", "lines are", " improperly formatted");
        count(unreadable_, "listed file", "listed files", " could not be read");
        count(mismatched_, "computed checksum", "computed checksums", " did NOT match");
        count(unchecked_, "listed file was", "listed files were",
              " not checked: the digest is not available on this system");
        count(distrusted_, "listed file was", "listed files were", " not checked: the list's signature is BAD");
    }
    if (signature_ == Signature::Bad) {
        e.status = kExitFailed;
        return e;
    }
    if (verified_ == 0 && unreadable_ == 0 && o_.ignoreMissing)
        e.warnings.push_back(shownList_ + ": no file was verified");
    // With ignoreMissing, three entries of which two match and one is missing give verified_ 2 and
    // unreadable_ 0, which passes; if all three are missing, verified_ is 0 and the list fails.
    const bool passed = (!o_.requireSignature || signature_ == Signature::Good) && verified_ > 0 && mismatched_ == 0 &&
                        unreadable_ == 0 && (malformed_ == 0 || !o_.strict) && unchecked_ == 0;
    e.status = passed ? kExitOk : kExitFailed;
    return e;
}

}  // namespace crcsum
