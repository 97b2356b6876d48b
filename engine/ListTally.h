#pragma once

#include <cstddef>

// What checking a whole list came to, entry by entry, and whether the list
// passed: the rules velko-crc32sum -c exits by (coreutils' sha256sum -c
// rules, and the signature's), for every program that checks a list.
class ListTally {
public:
    // What became of one entry.
    enum class Outcome {
        Ok,           // read, and its checksum is the listed one
        Failed,       // read, and it is not
        Unreadable,   // it could not be read
        Missing,      // it does not exist
        Unavailable,  // every algorithm that could have made it is one this system does not compute
        NotChecked,   // not read: the list's signature is BAD, or not good when one is required
    };
    struct Rules {
        bool strict = false;            // an improperly formatted line fails the list
        bool ignoreMissing = false;     // a listed file that does not exist is no failure
        bool requireSignature = false;  // only a good signature lets the list pass
    };
    struct Counts {
        std::size_t entries = 0, ok = 0, failed = 0, unreadable = 0, missing = 0, unavailable = 0, notChecked = 0,
                    malformed = 0;
    };

    void add(Outcome outcome);
    void addMalformed() { ++counts_.malformed; }
    const Counts& counts() const { return counts_; }

    // Entries read to their end, matching or not.
    std::size_t verified() const { return counts_.ok + counts_.failed; }
    // Entries that count as unreadable under the rules (a missing one unless
    // missing ones are ignored).
    std::size_t unreadable(const Rules& rules) const {
        return counts_.unreadable + (rules.ignoreMissing ? 0 : counts_.missing);
    }
    // Whether the files a list names are worth reading at all: not after a
    // BAD signature (the list is not the one its publisher signed), nor
    // without a good one when one is required.
    static bool entriesChecked(const Rules& rules, bool signatureGood, bool signatureBad) {
        return !signatureBad && (signatureGood || !rules.requireSignature);
    }
    // Whether the list passed: at least one file verified, none failed,
    // unreadable, unchecked or left for an algorithm this system lacks, no
    // improperly formatted line under the strict rule, and never after a
    // BAD signature, nor without a good one when one is required.
    bool passed(const Rules& rules, bool signatureGood, bool signatureBad) const;

private:
    Counts counts_;
};
