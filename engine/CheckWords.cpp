/*
 * Turns the outcome of each checksum list entry into the words to print, and tallies it for the
 * closing summary. A status given to entry is routed to the method that both counts it and
 * composes a Said, made of a message and a verdict line, either of which may be empty. Whether the
 * list is distrusted is settled once, at construction. Since end reads the tally, it belongs after
 * the last entry and malformed line.
 */
#include "engine/CheckWords.h"

#include "engine/NameEscape.h"

namespace {

// The switch has no default, so a compiler that warns of unhandled enumerators points here when a
// status is added; until it gets a case, it counts as Unreadable.
ListTally::Outcome outcomeOf(EntryStatus status) {
    switch (status) {
        case EntryStatus::Ok: return ListTally::Outcome::Ok;
        case EntryStatus::Failed: return ListTally::Outcome::Failed;
        case EntryStatus::Missing: return ListTally::Outcome::Missing;
        case EntryStatus::Unavailable: return ListTally::Outcome::Unavailable;
        case EntryStatus::NotChecked: return ListTally::Outcome::NotChecked;
        case EntryStatus::Unreadable:
        case EntryStatus::NotRegular:
        case EntryStatus::Stopped: break;
    }
    return ListTally::Outcome::Unreadable;
}

// Why the listed files of a distrusted list are not read.
std::string notCheckedBecause(const CheckWords::Settings& s) {
    return s.signatureBad ? "the list's signature is BAD" : "the list has no good signature";
}

}  // namespace

std::string notAvailable(DigestAlgorithm algorithm) {
    return std::string(digestDisplayName(algorithm)) + " is not available on this system";
}

bool CheckWords::distrusts(const Settings& s) {
    return !ListTally::entriesChecked(s.rules, s.signatureGood, s.signatureBad);
}

// The list's name goes into messages as it stands, unlike entry names, which are escaped or quoted
// here.
CheckWords::CheckWords(const Settings& settings, std::string shownList)
    : settings_(settings), shownList_(std::move(shownList)), distrusted_(distrusts(settings)) {}

void CheckWords::count(EntryStatus status) { tally_.add(outcomeOf(status)); }

void CheckWords::countMalformed() {
    // Nothing more is said of a list whose files are not read.
    if (!distrusted_) tally_.addMalformed();
}

CheckWords::Said CheckWords::malformed(std::size_t line) {
    // Counted before the early return, so that end can still report malformed lines when warn is
    // off.
    countMalformed();
    if (distrusted_ || !settings_.warn) return {};
    // coreutils names the algorithm without its length (b2sum -l 256 says
    // BLAKE2b), so SHA3-256 and SHA3-512 lines are both SHA3 lines.
    std::string_view kind = settings_.digest ? digestTag(*settings_.digest) : "CRC32";
    // For a name without a dash, such as CRC32, find returns npos and substr keeps the whole name.
    kind = kind.substr(0, kind.find('-'));
    return {shownList_ + ": " + std::to_string(line) + ": improperly formatted " + std::string(kind) + " checksum line",
            {}};
}

// The message is returned even with status set; that setting holds back verdict lines and summary
// warnings, not this.
CheckWords::Said CheckWords::unavailable(std::string_view name, DigestAlgorithm algorithm) {
    count(EntryStatus::Unavailable);
    return {escapeName(name) + ": " + notAvailable(algorithm), {}};
}

CheckWords::Said CheckWords::distrusted(std::string_view name) {
    count(EntryStatus::NotChecked);
    if (settings_.status) return {};
    return {{}, verdictLine(name, "FAILED (not checked: " + notCheckedBecause(settings_) + ")")};
}

// The status setting silences both verdicts, quiet only the OK ones. Counting comes first, so a
// silenced entry still weighs in the result of end.
CheckWords::Said CheckWords::checked(std::string_view name, bool match) {
    count(match ? EntryStatus::Ok : EntryStatus::Failed);
    if (settings_.status || (match && settings_.quiet)) return {};
    return {{}, verdictLine(name, match ? "OK" : "FAILED")};
}

CheckWords::Said CheckWords::unreadable(std::string_view name, std::string_view description, bool missing) {
    count(missing ? EntryStatus::Missing : EntryStatus::Unreadable);
    // With ignoreMissing a missing file is passed over in silence, but it is already in the tally
    // as Missing.
    if (missing && settings_.rules.ignoreMissing) return {};
    Said said{quoteName(name) + ": " + std::string(description), {}};
    if (!settings_.status) said.line = verdictLine(name, "FAILED open or read");
    return said;
}

CheckWords::Said CheckWords::entry(std::string_view name, EntryStatus status, std::optional<DigestAlgorithm> algorithm,
                                   std::string_view problem) {
    switch (status) {
        case EntryStatus::Ok: return checked(name, true);
        case EntryStatus::Failed: return checked(name, false);
        case EntryStatus::Missing: return unreadable(name, problem, true);
        case EntryStatus::Unavailable:
            // With no algorithm to name, the entry is worded and also counted as unreadable.
            if (algorithm) return unavailable(name, *algorithm);
            break;
        case EntryStatus::NotChecked: return distrusted(name);
        case EntryStatus::Unreadable:
        case EntryStatus::NotRegular:
        case EntryStatus::Stopped: break;
    }
    return unreadable(name, problem, false);
}

CheckWords::End CheckWords::end() const {
    End e;
    const ListTally::Counts& n = tally_.counts();
    // This warning is given even with status set, and passed stays as End initialises it.
    if (n.entries == 0) {
        e.warnings.push_back(shownList_ + ": no properly formatted checksum lines found");
        return e;
    }
    const ListTally::Rules& rules = settings_.rules;
    if (!settings_.status) {
        // "WARNING: 2 lines are improperly formatted", each only when it counts something.
        const auto count = [&e](std::size_t k, const char* one, const char* many, const char* what) {
            // A count of zero adds no warning, and 1 takes the singular: "WARNING: 1 line is
            // improperly formatted".
            if (k) e.warnings.push_back("WARNING: " + std::to_string(k) + " " + (k == 1 ? one : many) + what);
        };
        count(n.malformed, "line is", "lines are", " improperly formatted");
        count(tally_.unreadable(rules), "listed file", "listed files", " could not be read");
        count(n.failed, "computed checksum", "computed checksums", " did NOT match");
        count(n.unavailable, "listed file was", "listed files were",
              " not checked: the digest is not available on this system");
        const std::string because = " not checked: " + notCheckedBecause(settings_);
        count(n.notChecked, "listed file was", "listed files were", because.c_str());
        // As sha256sum, which says this too only without --status.
        if (!distrusted_ && tally_.verified() == 0 && tally_.unreadable(rules) == 0 && rules.ignoreMissing)
            e.warnings.push_back(shownList_ + ": no file was verified");
    }
    // Set outside the status block, so a silent run still gets its result.
    e.passed = tally_.passed(rules, settings_.signatureGood, settings_.signatureBad);
    return e;
}
