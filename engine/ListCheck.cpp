/*
 * Checks a checksum list against the files it names, and keeps the results in a compact form from
 * which a report can be rebuilt. One thread, the one in run(), reads the list, sets up each entry,
 * and records its name to find names given with contradicting checksums; pool readers do the
 * hashing, and the results come back to the running thread in list order. Rows are numbered by
 * entry only, and that number ties the name table, the update events and the kept rows together.
 * The name table is touched only on the running thread and is released when run() ends. Stopping
 * goes through the shared gauge, which both the reading loop and the pool tasks look at.
 */
#include "engine/ListCheck.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/Candidates.h"
#include "engine/FolderWalk.h"
#include "engine/OrderedPool.h"
#include "engine/System.h"

namespace {

using Clock = std::chrono::steady_clock;

// The candidates of an entry as one bit per algorithm (none: a CRC-32).
std::uint16_t kindsOf(std::span<const DigestAlgorithm> candidates) {
    // Each algorithm's enum value is its bit position, so the values must stay below 16. Values 0
    // and 2 give 1 | 4 = 5, and a mask of 0 means CRC-32.
    std::uint16_t mask = 0;
    for (const DigestAlgorithm a : candidates) mask |= static_cast<std::uint16_t>(1u << static_cast<unsigned>(a));
    return mask;
}

// The inverse of kindsOf, except that the order is that of allDigestAlgorithms(), not the order
// the candidates had.
std::vector<DigestAlgorithm> algorithmsOf(std::uint16_t mask) {
    std::vector<DigestAlgorithm> all;
    for (const DigestAlgorithm a : allDigestAlgorithms())
        if (mask & (1u << static_cast<unsigned>(a))) all.push_back(a);
    return all;
}

// 64-bit FNV-1a. With lower, ASCII capitals are folded first, so that "AB12" and "ab12" hash
// alike; digits are hashed that way, names are not, since their case matters.
std::uint64_t fnv1a(std::string_view text, bool lower) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (char c : text) {
        if (lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    }
    return h;
}

}  // namespace

// Every name the list gives, by two independent hashes of it (96 bits: two
// names of a million-line list share them with a chance far below one in
// 10^15), with a hash of its first checksum's digits (32 bits: two other
// checksums for one name pass as one once in four billion times) and that
// checksum's kind; a name given again keeps the rest of its rows and
// checksums aside. About 30 bytes a name (24 a slot, the table at most
// four fifths full, grown by half), where a map of the names themselves
// costs their length and some 60 bytes more.
struct ListCheck::Names {
    struct Slot {
        std::uint64_t a = 0;
        std::uint32_t b = 0;
        std::uint32_t row = 0;  // the name's first row
        std::uint32_t digits = 0;
        std::uint16_t kinds = 0;
        bool used = false;
    };
    // The fields take 8 + 4 + 4 + 4 + 2 + 1 = 23 bytes, padded to 24; a larger field would raise
    // the cost of every listed name.
    static_assert(sizeof(Slot) == 24);
    struct Again {
        std::vector<std::uint32_t> rows;  // after the first
        std::vector<std::pair<std::uint16_t, std::uint32_t>> checksums;
    };

    std::vector<Slot> slots = std::vector<Slot>(1024);
    std::size_t used = 0;
    std::unordered_map<std::uint32_t, Again> again;   // by first row
    // Filled once per name, at its first contradiction, and asked again whenever one of its rows
    // is handed on.
    std::unordered_set<std::uint32_t> contradictory;  // first rows of names listed twice

    // Different digits alone are no contradiction: sameKind must also accept the two candidate
    // sets, which are unpacked from their masks for it.
    static bool differ(std::uint16_t aKinds, std::uint32_t aDigits, std::uint16_t bKinds, std::uint32_t bDigits) {
        return aDigits != bDigits && sameKind(algorithmsOf(aKinds), algorithmsOf(bKinds));
    }

    // Returns the slot holding the name, or the free slot where it belongs, by probing forward and
    // wrapping at the end. The search ends only because add() keeps some slots free.
    std::size_t find(std::uint64_t a, std::uint32_t b) const {
        // The hash spread over a table of any size below 2^32, not only a
        // power of two.
        const std::uint64_t mixed = (a * 0x9E3779B97F4A7C15ull) >> 32;
        // mixed is below 2^32, so this scales it to an index below the table's size without a
        // division: with 1024 slots, a mixed value of 2^31 starts at slot 512.
        std::size_t i = static_cast<std::size_t>((mixed * slots.size()) >> 32);
        while (slots[i].used && (slots[i].a != a || slots[i].b != b)) i = i + 1 == slots.size() ? 0 : i + 1;
        return i;
    }

    void grow() {
        std::vector<Slot> old(slots.size() + slots.size() / 2);
        // The swap comes before the refill because find() works on slots: it must see the new size
        // and the empty table. Going from 1024 to 1536 slots changes where names start, so each
        // used slot is placed anew.
        old.swap(slots);
        for (const Slot& s : old)
            if (s.used) slots[find(s.a, s.b)] = s;
    }

    // Records row's checksum for name; returns the name's first row. When
    // this row makes the name listed twice, says so of every earlier row of
    // it handed on already (below handed).
    std::uint32_t add(std::string_view name, std::uint16_t kinds, std::string_view digits, std::uint32_t row,
                      std::size_t handed, const std::function<void(std::size_t)>& update, std::size_t& updates) {
        const std::uint64_t a = fnv1a(name, false);
        const auto b = static_cast<std::uint32_t>(std::hash<std::string_view>()(name));
        const std::uint64_t wide = fnv1a(digits, true);
        // Folds the upper half into the lower, so that all 64 bits have a say in the 32 that are
        // kept.
        const auto d = static_cast<std::uint32_t>(wide ^ (wide >> 32));
        // Grows before the slot is looked up, since growing would invalidate the reference taken
        // next. With 1024 slots, 819 names fit (819 * 5 = 4095), and the 820th (4100 > 4096) makes
        // the table 1536 slots.
        if ((used + 1) * 5 > slots.size() * 4) grow();
        Slot& slot = slots[find(a, b)];
        if (!slot.used) {
            slot = {a, b, row, d, kinds, true};
            ++used;
            return row;
        }
        Again& g = again[slot.row];
        // The new checksum is compared with the first one and with every other kept for the name,
        // because a row may agree with one and contradict another. An exact repeat is not stored
        // again, but its row still is.
        bool listedTwice = differ(slot.kinds, slot.digits, kinds, d);
        bool seen = slot.kinds == kinds && slot.digits == d;
        for (const auto& [k, digitsHash] : g.checksums) {
            listedTwice = listedTwice || differ(k, digitsHash, kinds, d);
            seen = seen || (k == kinds && digitsHash == d);
        }
        if (!seen) g.checksums.emplace_back(kinds, d);
        g.rows.push_back(row);
        // insert() reports true only at the name's first contradiction, so earlier rows are told
        // once. Rows not yet handed on, this one included, are skipped here and pick up the mark
        // in handOn(); that way each row is counted as listed twice once.
        if (listedTwice && contradictory.insert(slot.row).second) {
            const auto tell = [&](std::size_t earlier) {
                if (earlier >= handed) return;
                ++updates;
                if (update) update(earlier);
            };
            tell(slot.row);
            for (const std::uint32_t r : g.rows) tell(r);
        }
        return slot.row;
    }

    bool listedTwice(std::uint32_t firstRow) const {
        return !contradictory.empty() && contradictory.count(firstRow) > 0;
    }
};

// One entry on its way through the pool: set up on the running thread,
// read on a reader, handed on on the running thread; used again once
// handed on.
struct ListCheck::Piece {
    explicit Piece(ReadGauge& gauge) : reading(gauge) {}
    ListedEntry entry;
    EntryResult result;
    std::size_t row = 0;
    std::size_t line = 0;
    std::uint32_t firstRow = 0;  // of its name
    bool read = false;           // checked by a reader, not decided before
    bool isEntry = true;         // else an improperly formatted line
    ReadGauge::Reading reading;
};

// What run() keeps on the running thread.
struct ListCheck::Run {
    ListCheck& check;
    const Events& events;
    Summary summary;
    CheckWords words;
    GaugedPieces<Piece>& pieces;
    std::size_t handed = 0;  // entries handed on (or passed over after a stop)
    bool gap = false;        // an entry was stopped: nothing after it is handed on

    void handOn(Piece& p) {
        if (!p.isEntry) {
            // An improperly formatted line has no row number, so it must not raise handed, which
            // add() compares with row numbers.
            summary.malformedLines.push_back(p.line);
            words.countMalformed();
            if (events.malformed) events.malformed(p.line);
            pieces.handedOn(p, false);
            return;
        }
        ++handed;
        check.gauge_.handedOn();
        // Once set, gap stays set: entries after a stopped one are dropped even if their reading
        // finished, so the results handed on are an unbroken run from the start of the list.
        gap = gap || p.result.status == EntryStatus::Stopped;
        if (!gap) {
            Entry e;
            e.row = p.row;
            e.line = p.line;
            e.name = p.entry.name;
            e.status = p.result.status;
            e.algorithm = p.result.algorithm;
            e.bytes = p.result.bytes;
            e.problem = p.result.problem;
            e.atFallback = p.result.atFallback;
            // Asked now rather than when the row was set up, because a later line may have
            // contradicted this name while the entry was waiting in the pool.
            e.listedTwice = check.names_->listedTwice(p.firstRow);
            words.count(e.status);
            summary.bytes += e.bytes;
            if (e.listedTwice) ++summary.listedTwice;
            if (events.entry) events.entry(e);
        }
        // Comes last, since the piece may be taken for another entry afterwards.
        pieces.handedOn(p, p.read);
    }
};

std::uint64_t ListCheck::Progress::estimatedTotal() const {
    // The entries still unread taken as long, in the list, as those read.
    std::uint64_t entries = found;
    // With 1000 entries found in the first 10000 of 50000 bytes, the estimate is 5000 entries. An
    // unknown size (0), or a list that has outgrown its size, leaves the count found so far; the
    // doubles keep the product from overflowing 64 bits.
    if (!allFound && listBytesRead > 0 && listSize > listBytesRead)
        entries = static_cast<std::uint64_t>(static_cast<double>(found) * static_cast<double>(listSize) /
                                             static_cast<double>(listBytesRead));
    return FilesProgress::estimatedTotal(entries);
}

// The name table is made here and released at the end of run(), so one object serves one run.
ListCheck::ListCheck(Request request) : request_(std::move(request)), names_(std::make_unique<Names>()) {}

// Defined here, where Names and Piece are complete types, which deleting them through the
// unique_ptr members requires.
ListCheck::~ListCheck() = default;

void ListCheck::stop() { gauge_.stop(); }

ListCheck::Progress ListCheck::progress() const {
    Progress p;
    static_cast<FilesProgress&>(p) = gauge_.progress();
    // Relaxed order is enough: the count stands on its own and no other data is read on the
    // strength of it.
    p.listBytesRead = listBytesRead_.load(std::memory_order_relaxed);
    p.listSize = request_.listSize;
    return p;
}

ListCheck::Summary ListCheck::run(const Events& events) {
    const Clock::time_point start = Clock::now();
    gauge_.start();
    const CheckWords::Settings& settings = request_.settings;
    // A request for 0 jobs means a number derived from the usable processors.
    const unsigned jobs = request_.jobs ? request_.jobs : defaultJobs(os::usableProcessors());
    const std::size_t window = poolWindow(jobs);
    pieces_ = std::make_unique<GaugedPieces<Piece>>(gauge_, window);
    // Initialised by position, so the order of Run's members must match this line.
    Run run{*this, events, {}, CheckWords(settings, request_.shownList), *pieces_, 0, false};
    const bool distrusted = CheckWords::distrusts(settings);

    ChecksumListReader reader(
        [this, source = request_.source](char* into, std::size_t size) {
            // Zero and negative results are passed on to the list reader unchanged, and only real
            // bytes count towards the progress.
            const long n = source(into, size);
            if (n > 0) listBytesRead_.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
            return n;
        },
        request_.shape);
    std::size_t rows = 0;
    {
        // The pool lives in this inner block, so it is gone before the names are released and the
        // summary is taken out of run.
        OrderedPool pool(poolReaders(jobs), window);
        const auto take = [this]() -> Piece& { return pieces_->take(); };
        // Captures the pointer by value: the loop's reference p ends with each turn, while the
        // task runs later.
        const auto handOn = [&run](Piece* p) { return [&run, p] { run.handOn(*p); }; };
        bool ended = false;
        while (!ended && !gauge_.stopping()) {
            ChecksumListReader::Event e = reader.next();
            switch (e.kind) {
                case ChecksumListReader::Kind::End:
                    // Told only at the true end of the list. After a stop or a problem with the
                    // list it stays untold, and the summary's stopped flag below depends on that.
                    gauge_.allFound();
                    ended = true;
                    continue;
                case ChecksumListReader::Kind::ReadError:
                case ChecksumListReader::Kind::TooLong:
                case ChecksumListReader::Kind::SignedBlockLate:
                    run.summary.problem = e.kind == ChecksumListReader::Kind::ReadError ? ListProblem::ReadError
                                        : e.kind == ChecksumListReader::Kind::TooLong   ? ListProblem::TooLong
                                                                                        : ListProblem::SignedBlockLate;
                    run.summary.problemLine = e.line;
                    run.summary.problemWords = std::move(e.problem);
                    // Ends only the reading of the list; entries already in the pool are still
                    // finished and handed on.
                    ended = true;
                    continue;
                case ChecksumListReader::Kind::Malformed: {
                    Piece& p = take();
                    p.isEntry = false;
                    p.line = e.line;
                    // An empty task does no reading, but takes the line through the pool so that
                    // it is reported in its place among the entries.
                    pool.add({}, handOn(&p));
                    continue;
                }
                case ChecksumListReader::Kind::Entry: break;
            }
            const std::vector<DigestAlgorithm> all = listedCandidates(e.entry, settings.digest);
            Piece& p = take();
            p.isEntry = true;
            // Counts entries only, so a row number equals the entry's place in the order of
            // handing on, and also its index in ListRows.
            p.row = rows++;
            p.line = e.line;
            // Must come before the name and digits are moved away below. It is given all the
            // listed candidates, not just the computable ones, so a contradiction shows even for a
            // digest this system lacks.
            p.firstRow = names_->add(e.entry.name, kindsOf(all), e.entry.digits, static_cast<std::uint32_t>(p.row),
                                     run.handed, events.listedTwice, run.summary.listedTwice);
            // Pieces are used again, so what an earlier entry left must be cleared.
            p.result = {};
            p.read = false;
            const bool absolute = os::isAbsolute(e.entry.name);
            // An absolute name is taken as it stands and gets no fallback; a relative one is
            // joined to each folder that was given.
            p.entry.path = absolute || request_.lookIn.empty() ? e.entry.name : joinPath(request_.lookIn, e.entry.name);
            p.entry.fallback =
                absolute || request_.fallback.empty() ? std::string() : joinPath(request_.fallback, e.entry.name);
            p.entry.name = std::move(e.entry.name);
            p.entry.expected = std::move(e.entry.digits);
            // Only what this system computes (Windows' CNG lacks some).
            const Computable candidates = computable(all);
            // Three cases: a distrusted list has nothing read, an entry whose digests cannot be
            // computed here is unavailable, and the rest are read. An empty list of candidates
            // means CRC-32, hence the test of all before calling anything unavailable.
            if (distrusted) {
                p.result.status = EntryStatus::NotChecked;
            } else if (!all.empty() && candidates.computed.empty()) {
                p.result.status = EntryStatus::Unavailable;
                p.result.algorithm = all.front();
            } else {
                p.read = true;
                p.entry.candidates = candidates.computed;
            }
            if (!p.read) {
                // Counted as found with no bytes to read; it still passes through the pool to keep
                // its place.
                gauge_.found(0);
                pool.add({}, handOn(&p));
                continue;
            }
            // Its size, looked up ahead, for the progress of the whole list.
            std::optional<std::uint64_t> size;
            // The fallback's size is used only when the first path has none. If neither gives one,
            // the entry is still counted, with its size unknown.
            if (gauge_.looksAhead()) {
                size = os::regularFileSize(p.entry.path);
                if (!size && !p.entry.fallback.empty()) size = os::regularFileSize(p.entry.fallback);
            }
            gauge_.found(size);
            // Set up before the task is added, because a reader may start on the piece at once.
            p.reading.begin(p.entry.name, size);
            pieces_->reading(p);
            pool.add(
                [this, &p] {
                    // An entry whose turn comes after a stop is not opened and keeps the result as
                    // it was reset above.
                    if (gauge_.stopping()) return;
                    p.result = checkEntry(p.entry, p.reading.hook(), FileKinds::Any);
                    p.reading.end(p.result.bytes);
                },
                handOn(&p));
        }
        // Comes before the names are released, since handOn() asks them about each entry.
        pool.finish();
    }
    gauge_.setCurrent(nullptr);
    // The names are not needed once every row is handed on.
    names_.reset();
    Summary summary = std::move(run.summary);
    // A stop that arrives after the whole list was read and that cut no entry short does not
    // count: every result is there, so the run is complete.
    summary.stopped = gauge_.stopping() && (!gauge_.progress().allFound || run.gap);
    summary.counts = run.words.tally().counts();
    summary.outsideLines = reader.outsideLines();
    // The closing words judge the list as a whole, so they are left out when part of it was not
    // read or checked.
    if (summary.problem == ListProblem::None && !summary.stopped) summary.end = run.words.end();
    summary.took = Clock::now() - start;
    gauge_.finish();
    return summary;
}

std::string summaryWords(const ListCheck::Summary& s) {
    const ListTally::Counts& n = s.counts;
    std::string words = std::to_string(n.entries) + (n.entries == 1 ? " file" : " files");
    std::string parts;
    // Counts of zero are left out. Three entries, two OK and one failed, in a stopped run give "3
    // files: 2 OK, 1 FAILED; stopped". An entry listed twice also has a status of its own, so the
    // parts can add up to more than the total.
    const auto part = [&parts](std::size_t k, const std::string& what) {
        if (k == 0) return;
        parts += parts.empty() ? ": " : ", ";
        parts += std::to_string(k) + " " + what;
    };
    part(n.ok, "OK");
    part(n.failed, "FAILED");
    part(n.missing, "missing");
    part(n.unreadable, "unreadable");
    part(n.unavailable, "not checked (digest not available)");
    part(n.notChecked, "not checked (signature)");
    part(s.listedTwice, "listed twice");
    part(n.malformed, n.malformed == 1 ? "line improperly formatted" : "lines improperly formatted");
    words += parts;
    if (s.stopped) words += "; stopped";
    if (s.problem != ListCheck::ListProblem::None) words += "; the rest of the list was not read";
    return words;
}

void ListRows::add(const ListCheck::Entry& e) {
    Packed p{};
    p.bytes = e.bytes;
    // A name no longer than a list's line fits a chunk; one that does not
    // fit the last begins the next.
    if (names_.empty() || kNameChunk - used_ < e.name.size()) {
        // Each chunk is allocated on its own and never moved, so the name views that operator[]
        // gives out stay valid as rows are added, until clear().
        names_.push_back(std::make_unique<char[]>(std::max(kNameChunk, e.name.size())));
        used_ = 0;
    }
    std::copy(e.name.begin(), e.name.end(), names_.back().get() + used_);
    // One number holds both chunk and offset: offset 40 in the third chunk is 2 * kNameChunk + 40.
    // operator[] takes it apart with / and %.
    p.name = (names_.size() - 1) * kNameChunk + used_;
    p.nameLength = static_cast<std::uint32_t>(e.name.size());
    used_ += e.name.size();
    p.line = static_cast<std::uint32_t>(e.line);
    if (!e.problem.empty()) {
        const auto known = std::find(problems_.begin(), problems_.end(), e.problem);
        // Rows share equal problem texts by index. For a new text, find() returns the end, whose
        // distance is the very index the text gets when appended. Index 0 stays for rows without a
        // problem.
        p.problem = static_cast<std::uint32_t>(known - problems_.begin());
        if (known == problems_.end()) problems_.emplace_back(e.problem);
    }
    p.status = e.status;
    // Shifted up by one so that 0 can mean no algorithm; operator[] shifts it back.
    p.algorithm = e.algorithm ? static_cast<std::uint8_t>(static_cast<unsigned>(*e.algorithm) + 1) : 0;
    // Bit 1 is the fallback and bit 2 is listed twice, which markListedTwice() may set later on
    // its own.
    p.flags = static_cast<std::uint8_t>((e.atFallback ? 1 : 0) | (e.listedTwice ? 2 : 0));
    rows_.push_back(p);
}

// Works on the run's row numbers because keeper() adds a row for each entry in order; at() throws
// for a row that was never added.
void ListRows::markListedTwice(std::size_t row) { rows_.at(row).flags |= 2; }

ListCheck::Events ListRows::keeper() {
    ListCheck::Events events;
    // The events hold this object's address, so it must stay in place until the run using them has
    // ended.
    events.entry = [this](const ListCheck::Entry& e) { add(e); };
    events.listedTwice = [this](std::size_t row) { markListedTwice(row); };
    events.malformed = [this](std::size_t line) { addMalformed(line); };
    return events;
}

void ListRows::clear() {
    names_.clear();
    used_ = 0;
    rows_.clear();
    // Keeps the first text, which rows without a problem point to.
    problems_.resize(1);
    malformed_.clear();
}

ListRows::Row ListRows::operator[](std::size_t row) const {
    const Packed& p = rows_[row];
    Row r;
    r.line = p.line;
    r.name = std::string_view(names_[p.name / kNameChunk].get() + p.name % kNameChunk, p.nameLength);
    r.status = p.status;
    if (p.algorithm) r.algorithm = static_cast<DigestAlgorithm>(p.algorithm - 1);
    r.bytes = p.bytes;
    r.problem = problems_[p.problem];
    r.atFallback = p.flags & 1;
    r.listedTwice = p.flags & 2;
    return r;
}

ListRows::Report ListRows::report(const ListCheck::Summary& summary, const CheckWords::Settings& settings,
                                  const std::string& shownList) const {
    Report report;
    // The kept rows are replayed through fresh CheckWords, so the same results can be worded again
    // with other settings without reading any file.
    CheckWords words(settings, shownList);
    const auto say = [&report](const CheckWords::Said& said) {
        if (!said.error.empty()) report.messages.push_back(said.error);
        report.lines += said.line;
    };
    // Entries and improperly formatted lines in the order of their lines.
    std::size_t malformed = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row row = (*this)[i];
        for (; malformed < malformed_.size() && malformed_[malformed] < row.line; ++malformed)
            say(words.malformed(malformed_[malformed]));
        say(words.entry(row.name, row.status, row.algorithm, row.problem));
    }
    for (; malformed < malformed_.size(); ++malformed) say(words.malformed(malformed_[malformed]));
    switch (summary.problem) {
        case ListCheck::ListProblem::None: break;
        case ListCheck::ListProblem::ReadError:
            // A read error belongs to no particular line, so unlike the two cases below it is
            // given without a line number.
            report.messages.push_back(shownList + ": " + summary.problemWords);
            break;
        case ListCheck::ListProblem::TooLong:
        case ListCheck::ListProblem::SignedBlockLate:
            report.messages.push_back(shownList + ": " + std::to_string(summary.problemLine) + ": " +
                                      summary.problemWords);
            break;
    }
    if (const std::string outside = outsideWords(summary.outsideLines); !outside.empty())
        report.messages.push_back(shownList + ": " + outside);
    // Must follow the replay, because the closing warnings rest on what words has been told by
    // then.
    if (summary.problem == ListCheck::ListProblem::None && !summary.stopped)
        for (std::string& warning : words.end().warnings) report.messages.push_back(std::move(warning));
    return report;
}
