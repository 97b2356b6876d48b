/*
 * Turns gpgv's status lines into a verdict on a signature. parseGpgvStatus reads the text into a
 * StatusReport with one record per signature, in the order gpgv named them; judgeStatus weighs
 * that report together with the exit status and the number of signed texts expected. When several
 * runs covered the same signature with different keys, mergeRuns first combines their reports by
 * position into one that judgeStatus can read like a single run. leavesUnsettled and findsAnyKey
 * answer questions about one report. The functions keep no state between calls.
 */
#include "signature/GpgvStatus.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <optional>
#include <utility>

namespace signature {

namespace {

constexpr std::string_view kPrefix = "[GNUPG:] ";
// Long enough for any real name and address; a user id of kilobytes is cut.
constexpr std::size_t kMaxText = 256;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The first word of `rest` and what follows it (without the blank between).
std::string_view takeWord(std::string_view& rest) {
    // Without a blank, end is npos: the whole rest is the word and rest becomes empty. Two blanks
    // in a row give an empty word, which words() drops.
    const std::size_t end = rest.find(' ');
    const std::string_view word = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return word;
}

std::vector<std::string_view> words(std::string_view rest) {
    std::vector<std::string_view> out;
    while (!rest.empty()) {
        const std::string_view w = takeWord(rest);
        if (!w.empty()) out.push_back(w);
    }
    return out;
}

// Gives 0 for text that does not start with a number or does not fit an int, as from_chars then
// leaves value alone. Digits followed by something else count up to that point: "10x" gives 10.
int number(std::string_view text) {
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// A fingerprint is 40 (v4) or 64 (v5) hex digits; anything else is not one.
bool isFingerprint(std::string_view text) {
    if (text.size() != 40 && text.size() != 64) return false;
    for (const char c : text)
        if (hexValue(c) < 0) return false;
    return true;
}

// Cuts at kMaxText bytes without splitting a UTF-8 sequence.
void cutLong(std::string& text) {
    if (text.size() <= kMaxText) return;
    // If the byte at the cut continues a character, the cut moves back to that character's first
    // byte and drops it whole: a three-byte character at 255 to 257 makes the text end after 255
    // bytes. The dots come on top of the limit.
    std::size_t at = kMaxText;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    text.resize(at);
    text += "...";
}

}  // namespace

std::string decodeStatusText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A '%' without two hex digits after it is kept as it stands, so "100%" comes through
        // unchanged.
        if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            c = static_cast<char>(hexValue(text[i + 1]) << 4 | hexValue(text[i + 2]));
            i += 2;
        }
        // The test runs on the decoded byte, so "%0A" becomes '?' just as a raw control character
        // does. It needs the unsigned value: where char is signed, UTF-8 bytes are negative and
        // would all fall below 0x20.
        const auto u = static_cast<unsigned char>(c);
        out.push_back(u < 0x20 || u == 0x7F ? '?' : c);
    }
    cutLong(out);
    return out;
}

StatusReport parseGpgvStatus(std::string_view output) {
    StatusReport report;
    // Taken before the loop below consumes output. Empty output does not count as cut.
    report.cutShort = !output.empty() && output.back() != '\n';
    // The signature a *SIG or VALIDSIG line belongs to: the last NEWSIG's, or
    // a new one when that already has its outcome (gpgv before NEWSIG).
    auto current = [&report]() -> StatusSignature& {
        if (report.signatures.empty()) report.signatures.emplace_back();
        return report.signatures.back();
    };
    // An outcome fills the last record only while that one is Pending. NEWSIG then GOODSIG gives
    // one record; two GOODSIG lines without NEWSIG give two.
    auto forOutcome = [&]() -> StatusSignature& {
        if (report.signatures.empty() || report.signatures.back().outcome != StatusSignature::Outcome::Pending)
            report.signatures.emplace_back();
        return report.signatures.back();
    };
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        std::string_view line = output.substr(0, end);
        output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Requiring the prefix at the very start of the line keeps other text from being taken for
        // a status line.
        if (!line.starts_with(kPrefix)) continue;
        line.remove_prefix(kPrefix.size());
        const std::string_view keyword = takeWord(line);
        using Outcome = StatusSignature::Outcome;
        const auto sigOutcome = [&]() -> std::optional<Outcome> {
            if (keyword == "GOODSIG") return Outcome::Good;
            if (keyword == "BADSIG") return Outcome::Bad;
            if (keyword == "EXPSIG") return Outcome::ExpiredSignature;
            if (keyword == "EXPKEYSIG") return Outcome::ExpiredKey;
            if (keyword == "REVKEYSIG") return Outcome::RevokedKey;
            return std::nullopt;
        }();
        if (keyword == "NEWSIG") {
            report.signatures.emplace_back();
        } else if (sigOutcome) {
            StatusSignature& sig = forOutcome();
            sig.outcome = *sigOutcome;
            // takeWord removes the key id from line, so what is left for the next statement is the
            // user id with its blanks.
            sig.keyId = std::string(takeWord(line));
            sig.userId = decodeStatusText(line);
        } else if (keyword == "ERRSIG") {
            StatusSignature& sig = forOutcome();
            const auto args = words(line);
            sig.outcome = Outcome::Error;
            // Each field is read only if the line reaches that far; a shorter line leaves the
            // record's defaults. The fingerprint must also look like one, so a placeholder in its
            // place is ignored.
            if (!args.empty()) sig.keyId = std::string(args[0]);
            if (args.size() > 2) sig.hashAlgorithm = number(args[2]);
            if (args.size() > 5) sig.errorCode = number(args[5]);
            if (args.size() > 6 && isFingerprint(args[6])) sig.fingerprint = std::string(args[6]);
        } else if (keyword == "VALIDSIG") {
            // The signing key's fingerprint, then nine fields, then the
            // primary key's: the one people publish and compare.
            const auto args = words(line);
            StatusSignature& sig = current();
            if (args.size() > 7) sig.hashAlgorithm = number(args[7]);
            // With ten or more fields the last of the ten is the primary key's fingerprint; a
            // shorter line falls back to the signing key's own in field 0.
            const std::string_view primary = args.size() > 9 ? args[9] : args.empty() ? "" : args[0];
            // valid is set only together with a fingerprint, so a record that is valid can always
            // name its key in full.
            if (isFingerprint(primary)) {
                sig.valid = true;
                sig.fingerprint = std::string(primary);
            }
        } else if (keyword == "NO_PUBKEY") {
            StatusSignature& sig = current();
            // Only fills a gap: a key id already taken from ERRSIG stays, and the outcome is not
            // touched.
            if (sig.keyId.empty()) sig.keyId = std::string(takeWord(line));
        } else if (keyword == "PLAINTEXT") {
            ++report.plaintexts;
        } else if (keyword == "NODATA") {
            report.noData = true;
        } else if (keyword == "BADARMOR") {
            report.badArmor = true;
        } else if (keyword == "ERROR" || keyword == "FAILURE" || keyword == "UNEXPECTED") {
            report.failed = true;
            // judgeStatus looks these locations up to recognise a second signed text.
            if (keyword == "ERROR") report.errorLocations.emplace_back(takeWord(line));
        }
    }
    return report;
}

}  // namespace signature

namespace signature {

namespace {

// Only a to f are changed, which is enough for the hex key ids and fingerprints given to it.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

SignerInfo signerOf(const StatusSignature& sig) {
    return {sig.userId, upper(sig.fingerprint.empty() ? sig.keyId : sig.fingerprint)};
}

}  // namespace

// The tests run from gravest to mildest and the first match returns, so their order is the rule:
// moving one changes the verdict for reports with mixed findings.
Judgement judgeStatus(const StatusReport& report, int exitCode, int expectedPlaintexts) {
    using Outcome = StatusSignature::Outcome;
    const auto& sigs = report.signatures;
    auto first = [&](auto&& test) {
        return std::find_if(sigs.begin(), sigs.end(), [&](const StatusSignature& s) { return test(s); });
    };
    auto with = [&](Outcome o) { return first([o](const StatusSignature& s) { return s.outcome == o; }); };

    // One bad signature decides, whatever the exit status and however many good ones stand beside
    // it.
    if (const auto bad = with(Outcome::Bad); bad != sigs.end()) return {Verdict::Bad, signerOf(*bad), {}};

    // GOODSIG alone is not enough; without a usable VALIDSIG the record cannot lead to Good.
    const auto good = first([](const StatusSignature& s) { return s.outcome == Outcome::Good && s.valid; });
    // gpgv exits 2 when some signature could not be checked: fine only when
    // each one besides the good ones is such a signature.
    const bool othersUnchecked =
        with(Outcome::Error) != sigs.end() && std::all_of(sigs.begin(), sigs.end(), [](const StatusSignature& s) {
            // One good and one unchecked signature with exit status 2 pass. One good, one
            // unchecked and one by an expired key do not, and the verdict becomes ExpiredKey
            // below.
            return (s.outcome == Outcome::Good && s.valid) || s.outcome == Outcome::Error;
        });
    const bool sound = !report.failed && !report.badArmor && !report.cutShort;
    if (good != sigs.end()) {
        // A second signed text is refused by gpgv at its start.
        const bool secondText = std::find(report.errorLocations.begin(), report.errorLocations.end(),
                                          "proc_pkt.plaintext") != report.errorLocations.end();
        if (report.plaintexts > expectedPlaintexts || secondText)
            return {Verdict::NotSignature, {}, "holds more than one signed text"};
        // Too few signed texts also fail here, without a detail of their own. A good signature
        // that misses one of these conditions falls through to the findings below and, if none
        // fits, ends as NotSignature.
        if (sound && report.plaintexts == expectedPlaintexts && (exitCode == 0 || (exitCode == 2 && othersUnchecked)))
            return {Verdict::Good, signerOf(*good), {}};
    }
    // The loop's order ranks the three: a revoked key is reported before an expired key, and that
    // before an expired signature.
    for (const Outcome o : {Outcome::RevokedKey, Outcome::ExpiredKey, Outcome::ExpiredSignature}) {
        if (const auto it = with(o); it != sigs.end()) {
            const Verdict v = o == Outcome::RevokedKey ? Verdict::RevokedKey
                            : o == Outcome::ExpiredKey ? Verdict::ExpiredKey
                                                       : Verdict::ExpiredSignature;
            return {v, signerOf(*it), {}};
        }
    }
    // Must come before the general Error test, which would otherwise report a merely missing key
    // as Unsupported.
    if (const auto unknown =
            first([](const StatusSignature& s) { return s.outcome == Outcome::Error && s.errorCode == 9; });
        unknown != sigs.end())
        return {Verdict::UnknownKey, signerOf(*unknown), {}};
    if (const auto error = with(Outcome::Error); error != sigs.end()) {
        std::string why = error->hashAlgorithm == 2 ? "was made with SHA-1, which is no longer safe"
                                                    : "uses an algorithm gpgv cannot check";
        return {Verdict::Unsupported, signerOf(*error), std::move(why)};
    }
    if (report.cutShort) return {Verdict::VerifierFailed, {}, "gpgv's report was cut short"};
    // Nothing reported and an exit status other than 2 points to the verifier rather than the
    // input. With status 2, NODATA or BADARMOR the input is taken to be no signature.
    if (sigs.empty() && !report.noData && !report.badArmor && exitCode != 2)
        return {Verdict::VerifierFailed, {}, "gpgv reported no result (exit status " + std::to_string(exitCode) + ")"};
    return {Verdict::NotSignature, {}, {}};
}

namespace {

using Outcome = StatusSignature::Outcome;

bool noPublicKey(const StatusSignature& s) { return s.outcome == Outcome::Error && s.errorCode == 9; }

// How grave a finding is, for choosing among runs.
int gravity(const StatusSignature& s) {
    // Only the order of the numbers matters. Good without proof (4) outranks proven good (3), so
    // mergeRuns keeps the doubtful finding; a missing key (0) ranks below everything, so a run
    // that had the key always replaces it.
    switch (s.outcome) {
        case Outcome::Bad: return 8;
        case Outcome::RevokedKey: return 7;
        case Outcome::ExpiredKey: return 6;
        case Outcome::ExpiredSignature: return 5;
        case Outcome::Good: return s.valid ? 3 : 4;
        case Outcome::Error: return noPublicKey(s) ? 0 : 2;
        case Outcome::Pending: return 1;
    }
    return 1;
}

// gpgv's exit status for these findings: 2 when one could not be checked
// (it logged an error), else 1 for a BAD or expired signature, else 0.
int exitFor(const std::vector<StatusSignature>& sigs) {
    auto any = [&](auto&& test) { return std::any_of(sigs.begin(), sigs.end(), test); };
    if (any([](const StatusSignature& s) { return s.outcome == Outcome::Error || s.outcome == Outcome::Pending; }))
        return 2;
    if (any([](const StatusSignature& s) {
            return s.outcome == Outcome::Bad || s.outcome == Outcome::ExpiredSignature;
        }))
        return 1;
    // Expired and revoked keys do not raise the status by themselves, so a run with only such
    // findings is expected to exit 0.
    return 0;
}

// Whether two runs' words for a signature's key may name the same key: a
// long key id is the end of a v4 fingerprint and the start of a v5 one.
bool sameKey(std::string_view a, std::string_view b) {
    // A record without a key id, such as a Pending one, contradicts nothing.
    if (a.empty() || b.empty()) return true;
    if (a.size() > b.size()) std::swap(a, b);
    auto same = [](std::string_view x, std::string_view y) {
        return std::equal(x.begin(), x.end(), y.begin(), [](char p, char q) {
            auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
            return low(p) == low(q);
        });
    };
    // After the swap a is the shorter. A 16-digit id against 40 digits is compared with the first
    // 16 and with the last 16, ignoring case; with equal lengths both tests compare the whole.
    return same(a, b.substr(0, a.size())) || same(a, b.substr(b.size() - a.size()));
}

}  // namespace

bool leavesUnsettled(const StatusReport& report) {
    const auto& sigs = report.signatures;
    if (std::any_of(sigs.begin(), sigs.end(), [](const StatusSignature& s) { return s.outcome == Outcome::Bad; }))
        return false;
    // Any Error counts here, not only a missing public key.
    return std::any_of(sigs.begin(), sigs.end(), [](const StatusSignature& s) {
        return s.outcome == Outcome::Error || s.outcome == Outcome::Pending;
    });
}

bool findsAnyKey(const StatusReport& report) {
    return std::any_of(report.signatures.begin(), report.signatures.end(),
                       [](const StatusSignature& s) { return s.outcome != Outcome::Pending && !noPublicKey(s); });
}

MergedRuns mergeRuns(const std::vector<GpgvRun>& runs) {
    MergedRuns merged;
    // An empty merge has no signatures and exit status 0, which judgeStatus reports as
    // VerifierFailed, never as Good.
    if (runs.empty()) return merged;
    // A single run keeps its own exit status, even one its findings do not explain.
    if (runs.size() == 1) {
        merged.run = runs.front();
        merged.from.assign(merged.run.report.signatures.size(), 0);
        return merged;
    }
    StatusReport& out = merged.run.report;
    std::size_t count = 0;
    bool explained = true;
    int worstExit = 0;
    for (const GpgvRun& run : runs) {
        const StatusReport& r = run.report;
        count = std::max(count, r.signatures.size());
        // The runs read the same input, so their texts are the same ones: two runs with one each
        // make 1. A sum of 2 would exceed what judgeStatus expects and refuse a good text.
        out.plaintexts = std::max(out.plaintexts, r.plaintexts);
        out.noData = out.noData || r.noData;
        out.badArmor = out.badArmor || r.badArmor;
        out.failed = out.failed || r.failed;
        out.cutShort = out.cutShort || r.cutShort;
        out.errorLocations.insert(out.errorLocations.end(), r.errorLocations.begin(), r.errorLocations.end());
        // A run with only good signatures should exit 0; if it exits 2, something went wrong that
        // its records do not show, and the worst status is kept below.
        explained = explained && run.exitCode == exitFor(r.signatures);
        worstExit = std::max(worstExit, run.exitCode);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const StatusSignature* best = nullptr;
        std::size_t from = 0;
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const auto& sigs = runs[r].report.signatures;
            // This run stopped before the i-th signature. As count is the longest list's length,
            // at least one run has it, so best is set after the loop.
            if (i >= sigs.size()) continue;
            const StatusSignature& s = sigs[i];
            // The same place in the same signature file is the same signature.
            if (best && !sameKey(best->keyId, s.keyId)) out.failed = true;
            // Strictly greater, so on a tie the earliest run stays in from.
            if (!best || gravity(s) > gravity(*best)) {
                best = &s;
                from = r;
            }
        }
        out.signatures.push_back(*best);
        merged.from.push_back(from);
    }
    // If one run lacks the key (exit 2) and another finds the signature good (exit 0), the merged
    // record is Good and the status 0, so the first run's 2 no longer stands in the way.
    merged.run.exitCode = exitFor(out.signatures);
    // Raising the status to the worst one seen keeps an unexplained failure in any run from
    // vanishing in the merge.
    if (!explained) merged.run.exitCode = std::max(merged.run.exitCode, worstExit);
    return merged;
}

}  // namespace signature
