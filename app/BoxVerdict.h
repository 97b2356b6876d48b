#pragma once

#include <QString>
#include <cstdint>

// What a result box says about a checksum, as a value: decided by the app,
// drawn by the box (its colour, and its words as tooltip and accessible
// description). Only a match is green and only a mismatch red; nothing that
// is still computed, cannot be had or contradicts itself is either.
struct BoxVerdict {
    enum class Kind {
        None,           // no verdict: neutral, no words
        Match,          // green
        Mismatch,       // red
        Pending,        // being computed or checked: neutral, with words
        Unverified,     // cannot be had, with the reason: neutral
        Contradictory,  // the list gives two checksums for the file: neutral, with words
    };
    Kind kind = Kind::None;
    QString words;  // what it says; empty: the kind's plain words ("matches")

    bool operator==(const BoxVerdict&) const = default;
};

// The box's colour for a verdict.
std::uint32_t verdictColor(BoxVerdict::Kind kind);
