/*
 * Sorts entry outcomes into counters, then judges the finished counts, so every add has to come
 * before passed.
 */
#include "engine/ListTally.h"

void ListTally::add(Outcome outcome) {
    ++counts_.entries;
    switch (outcome) {
        case Outcome::Ok: ++counts_.ok; break;
        case Outcome::Failed: ++counts_.failed; break;
        case Outcome::Unreadable: ++counts_.unreadable; break;
        case Outcome::Missing: ++counts_.missing; break;
        case Outcome::Unavailable: ++counts_.unavailable; break;
        case Outcome::NotChecked: ++counts_.notChecked; break;
    }
}

bool ListTally::passed(const Rules& rules, bool signatureGood, bool signatureBad) const {
    if (!entriesChecked(rules, signatureGood, signatureBad) || counts_.notChecked) return false;
    // With ignoreMissing, missing entries do no harm here, yet a list of nothing else still fails
    // because verified() stays 0.
    return verified() > 0 && counts_.failed == 0 && unreadable(rules) == 0 &&
           (counts_.malformed == 0 || !rules.strict) && counts_.unavailable == 0;
}
