/*
 * Turns the options and a signature's verdict into settings for CheckWords, forwards each line's
 * outcome to it, and maps its final pass or fail to an exit status.
 */
#include "cli/CheckTally.h"

#include "cli/ExitStatus.h"

namespace crcsum {

using signature::Trust;

CheckWords::Settings checkSettings(const Options& o, Trust signature) {
    CheckWords::Settings s;
    s.rules = {o.strict, o.ignoreMissing, o.requireSignature};
    s.status = o.status;
    s.quiet = o.quiet;
    s.warn = o.warn;
    s.digest = o.digest;
    // Any other verdict, such as Trust::None, leaves both flags false: an unsigned list is neither
    // good nor bad.
    s.signatureGood = signature == Trust::Good;
    s.signatureBad = signature == Trust::Bad;
    return s;
}

bool CheckTally::distrusts(const Options& o, Trust signature) {
    // Uses the same settings as the constructor, so both judge a signature from the same values.
    return CheckWords::distrusts(checkSettings(o, signature));
}

CheckTally::CheckTally(const Options& o, std::string shownList, Trust signature)
    : words_(checkSettings(o, signature), std::move(shownList)) {}

CheckTally::Said CheckTally::malformed(std::size_t line) { return words_.malformed(line); }

CheckTally::Said CheckTally::unavailable(std::string_view name, DigestAlgorithm algorithm) {
    return words_.unavailable(name, algorithm);
}

CheckTally::Said CheckTally::distrusted(std::string_view name) { return words_.distrusted(name); }

CheckTally::Said CheckTally::checked(std::string_view name, bool match) { return words_.checked(name, match); }

CheckTally::Said CheckTally::unreadable(std::string_view name, std::string_view description, bool missing) {
    return words_.unreadable(name, description, missing);
}

CheckTally::End CheckTally::end() const {
    CheckWords::End words = words_.end();
    // Moves from the local result only, so words_ keeps its counts.
    return {std::move(words.warnings), words.passed ? kExitOk : kExitFailed};
}

}  // namespace crcsum
