#include "engine/EntryCheck.h"

#include <algorithm>
#include <cerrno>

#include "common/AsciiCase.h"
#include "engine/Candidates.h"
#include "engine/PathSum.h"

namespace {

// Reads the entry's file, from path and then (nothing there) from the
// fallback, which is then where every later read looks.
class EntryReads {
public:
    EntryReads(const ListedEntry& entry, ReadHook hook) : entry_(entry), hook_(hook) {}

    SumResult read(Wanted wanted, FileKinds kinds, std::size_t keptIfRereadable = kAllWanted) {
        SumResult r = checksumListed(atFallback_ ? entry_.fallback : entry_.path, entry_.name, wanted, hook_, kinds,
                                     keptIfRereadable);
        if (!atFallback_ && !r.ok && r.number == ENOENT && !entry_.fallback.empty()) {
            SumResult second = checksumListed(entry_.fallback, entry_.name, wanted, hook_, kinds, keptIfRereadable);
            if (second.ok || second.number != ENOENT) {
                r = std::move(second);
                atFallback_ = true;
            }
        }
        if (r.ok) bytes_ = std::max(bytes_, r.bytes);
        return r;
    }
    bool atFallback() const { return atFallback_; }
    std::uint64_t bytes() const { return bytes_; }

private:
    const ListedEntry& entry_;
    ReadHook hook_;
    bool atFallback_ = false;
    std::uint64_t bytes_ = 0;
};

EntryResult failure(const SumResult& r, const EntryReads& reads) {
    EntryResult e;
    e.atFallback = reads.atFallback();
    if (r.abandoned) return e;
    e.status = r.number == ENOENT          ? EntryStatus::Missing
             : r.number == kNotRegularFile ? EntryStatus::NotRegular
                                           : EntryStatus::Unreadable;
    e.number = r.number;
    e.problem = r.description;
    return e;
}

EntryResult checked(bool match, std::optional<DigestAlgorithm> algorithm, const EntryReads& reads) {
    EntryResult e;
    e.status = match ? EntryStatus::Ok : EntryStatus::Failed;
    e.algorithm = algorithm;
    e.bytes = reads.bytes();
    e.atFallback = reads.atFallback();
    return e;
}

}  // namespace

EntryResult checkEntry(const ListedEntry& entry, ReadHook hook, FileKinds kinds) {
    EntryReads reads(entry, hook);
    const std::vector<DigestAlgorithm>& candidates = entry.candidates;
    if (candidates.empty()) {
        const SumResult r = reads.read({}, kinds);
        if (!r.ok) return failure(r, reads);
        return checked(ascii::equalIgnoringCase(r.upperHex, entry.expected), std::nullopt, reads);
    }
    Standing s = standing(candidates, entry.expected, {});
    // Every candidate is asked for; the reader, once it has opened the file,
    // keeps only the most likely for one it can read again (a pipe or a
    // device gives its bytes once). Nothing opens the file only to look:
    // that would let a FIFO's writer in and lose what it wrote.
    SumResult r = reads.read(nextRead(s, false), kinds, nextRead(s, true).size());
    if (!r.ok) return failure(r, reads);
    std::vector<DigestValue> computed = std::move(r.digests);
    s = standing(candidates, entry.expected, computed);
    // The others, in one more read; the first result stands unless one of
    // them matches.
    if (const std::vector<DigestAlgorithm> more = nextRead(s, true); !more.empty()) {
        const SumResult again = reads.read(more, FileKinds::RegularOnly);
        if (again.abandoned) return failure(again, reads);
        if (again.ok) {
            computed.insert(computed.end(), again.digests.begin(), again.digests.end());
            s = standing(candidates, entry.expected, computed);
        }
    }
    return checked(s.match.has_value(), s.match ? s.match : candidates.front(), reads);
}
