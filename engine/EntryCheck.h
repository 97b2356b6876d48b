#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Digest.h"
#include "engine/FileReader.h"

// One entry of a checksum list checked against the file it names: the one
// implementation velko-crc32sum -c and the list window share. The candidate
// algorithms are tried as nextRead (Candidates.h) says, the most likely
// first; what cannot be read again (a pipe or a device, told by a look at
// its name, never by opening it) is read once for every candidate. A
// relative name not found where it is looked up first is
// looked up in the list's folder, a name written with "\\" also with "/",
// and a regular file that ends before the size it states is read again to
// its end (PathSum.h).

// What checking an entry needs of the list's line.
struct ListedEntry {
    std::string path;      // where the file is looked up first; ends with name
    std::string name;      // as listed (unescaped)
    std::string expected;  // the list's digits, as written
    // The algorithms that may have made them that this system computes,
    // most likely first; none for a CRC-32.
    std::vector<DigestAlgorithm> candidates;
    std::string fallback;  // where to look when nothing is at path (the list's folder and name); empty: nowhere
};

// What became of one entry.
enum class EntryStatus : std::uint8_t {
    Ok,           // read, and its checksum is the listed one
    Failed,       // read, and it is not
    Missing,      // nothing is there
    Unreadable,   // it could not be read: problem says why, in the system's words
    NotRegular,   // not a regular file, where only one is read (FileKinds::RegularOnly)
    Unavailable,  // every algorithm that could have made it is one this system does not compute
    NotChecked,   // not read: the list's signature is BAD, or not good when one is required
    Stopped,      // the reading was stopped before its end
};

struct EntryResult {
    EntryStatus status = EntryStatus::Stopped;
    // Ok: the algorithm that matched; Failed: the most likely one, which did
    // not; Unavailable: the most likely one, which this system lacks; none
    // for a CRC-32.
    std::optional<DigestAlgorithm> algorithm;
    std::uint64_t bytes = 0;  // the file's bytes read (once, however many reads it took)
    int number = 0;           // Missing, Unreadable: errno or the reader's error number
    std::string problem;      // Missing, Unreadable, NotRegular: in words
    bool atFallback = false;  // found in the list's folder
};

// Checks entry on the calling thread; hook is asked after every block (false
// stops the reading: Stopped). kinds: what the file may be (Any: pipes and
// devices are read to their end).
EntryResult checkEntry(const ListedEntry& entry, ReadHook hook = {}, FileKinds kinds = FileKinds::Any);
