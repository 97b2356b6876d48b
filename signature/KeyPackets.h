#pragma once

#include <string>
#include <string_view>
#include <vector>

// Which public keys in binary OpenPGP packets gpgv can read, judged by the
// packets' outside alone: their framing, their versions and the fields of
// each key packet, as gpgv 2.2's own parser reads them. No cryptography.
//
// This matters beyond the key itself: gpgv 2.2 finds no key at all in a
// keyring file that holds a packet it cannot parse (before or after the key
// sought), nor in any keyring named after that file.
namespace signature {

struct ReadableKeys {
    std::vector<std::string> keys;  // each readable key's packets as they were, in order
    int total = 0;                  // keys seen, readable or not; one cut short counts
    // Why the first unreadable key cannot be used, as words after "is"
    // ("a version 6 key, which gpgv cannot read ..."); empty when all can.
    std::string problem;
    int problemKey = 0;  // which key that is, from 1
};

// Adds the keys of `bytes` (binary packets; a key begins with its public-key
// packet and holds the packets up to the next) to `keys`. A packet that
// cannot be framed spoils the key it is in, and nothing after it can be
// read; packets before the first key spoil nothing but give no key either.
void addReadableKeys(std::string_view bytes, ReadableKeys& keys);

// The tag of the binary packet `bytes` begin with, by its first octet (the
// rest may be cut short), else 0.
int firstPacketTag(std::string_view bytes);

}  // namespace signature
