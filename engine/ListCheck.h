#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/CheckWords.h"
#include "engine/ChecksumList.h"
#include "engine/EntryCheck.h"
#include "engine/ReadGauge.h"

// A whole checksum list checked, as velko-crc32sum -c checks one, for a
// window that shows a row per entry: the list's entries read with
// ChecksumListReader, each checked by checkEntry (EntryCheck.h) on a few
// reader threads of an OrderedPool (as many as velko-crc32sum -c reads at
// once, defaultJobs), and handed on in list order. The caller runs it on a
// thread of its own (run() blocks) and posts what it is handed to its own
// thread; progress() and stop() may be called from any thread meanwhile.
class ListCheck {
public:
    struct Request {
        // The list's bytes from its start, and its shape (of a clear-signed
        // list only the signed text is read). The caller has opened it and
        // checked its signature (settings.signatureGood, signatureBad).
        ListSource source;
        ListShape shape = ListShape::Plain;
        std::uint64_t listSize = 0;  // the list's length in bytes when known, for progress ahead of its end
        // A relative name is looked up in lookIn (empty: the current folder),
        // and when nothing is there in fallback (empty: nowhere else).
        // velko-crc32sum -c looks in the current folder, then the list's; a
        // window looks in the list's folder.
        std::string lookIn;
        std::string fallback;
        // The rules, the signature's verdict and the algorithm asked for
        // (settings.digest: untagged 64 and 128 digits are taken as that
        // algorithm alone, as -a does). After a BAD signature (or without a
        // good one under the requireSignature rule) no file is read and
        // every entry is NotChecked.
        CheckWords::Settings settings;
        std::string shownList = "the list";  // the list's name as the warnings quote it (quoteName)
        unsigned jobs = 0;                   // files read at once; 0: defaultJobs(os::usableProcessors())
    };

    // One entry's result, handed on in list order. The views are valid
    // during the call only.
    struct Entry {
        std::size_t row = 0;   // among the list's entries, from 0
        std::size_t line = 0;  // the entry's line in the list, from 1
        std::string_view name;
        EntryStatus status = EntryStatus::Stopped;
        std::optional<DigestAlgorithm> algorithm;  // as EntryResult says
        std::uint64_t bytes = 0;
        std::string_view problem;  // Missing, Unreadable: the system's words
        bool atFallback = false;
        // The list gives this name again with a different checksum of the
        // same kind (contradicts, Candidates.h): every row of the name says so.
        bool listedTwice = false;
    };

    // Where what run() finds goes, each on the running thread, in the order
    // of the list; any may be empty.
    struct Events {
        std::function<void(const Entry&)> entry;
        // A row handed on before, now known to be listed twice: an update of
        // that row (rows handed on later carry listedTwice themselves).
        std::function<void(std::size_t row)> listedTwice;
        // A line that is no checksum line (its number, from 1).
        std::function<void(std::size_t line)> malformed;
    };

    // What stopped the list before its end.
    enum class ListProblem {
        None,
        ReadError,        // the list could not be read further
        TooLong,          // a line too long for a checksum list
        SignedBlockLate,  // a clear-signed block after lines that are not signed
    };

    struct Summary {
        ListTally::Counts counts;
        // The warnings and whether the list passed, as CheckWords::end()
        // says (nothing when the list had a problem, or the check was stopped).
        CheckWords::End end;
        std::vector<std::size_t> malformedLines;
        std::size_t listedTwice = 0;   // rows that say so
        std::size_t outsideLines = 0;  // of a clear-signed list, non-blank lines outside its signed text
        ListProblem problem = ListProblem::None;
        std::size_t problemLine = 0;
        std::string problemWords;
        bool stopped = false;  // stop() came first: the entries handed on are those checked before it
        std::uint64_t bytes = 0;
        std::chrono::steady_clock::duration took{};
    };

    // A moment of the run, readable at any time from any thread: found is
    // the entries read from the list so far, allFound the whole list read.
    struct Progress : FilesProgress {
        std::uint64_t listBytesRead = 0;
        std::uint64_t listSize = 0;  // as the request gave it

        // The total bytes to read: the sizes known, and those of the entries
        // not sized yet (those still unread in the list too, as many as its
        // part still unread suggests) taken as large as the rest on average.
        std::uint64_t estimatedTotal() const;
    };

    explicit ListCheck(Request request);
    ~ListCheck();
    ListCheck(const ListCheck&) = delete;
    ListCheck& operator=(const ListCheck&) = delete;

    // Checks the whole list on the calling thread and the pool's readers;
    // returns once every reader has ended. Once only.
    Summary run(const Events& events);
    // Ends all reading at once (each reader's question answers false): run()
    // returns soon after, with what was handed on so far. Any thread.
    void stop();
    Progress progress() const;

private:
    struct Piece;
    struct Names;
    struct Run;

    Request request_;
    ReadGauge gauge_;
    std::atomic<std::uint64_t> listBytesRead_{0};
    // Made at the start of run(), freed with the object: progress() may look
    // at any of them while run() goes on.
    std::unique_ptr<GaugedPieces<Piece>> pieces_;
    std::unique_ptr<Names> names_;
};

// The summary in a few words, for a status line: "3 files: 2 OK, 1 FAILED,
// 1 line improperly formatted".
std::string summaryWords(const ListCheck::Summary& summary);

// The rows a window keeps of a checked list, compactly (a million rows cost
// their names and 32 bytes each), and the report they make.
class ListRows {
public:
    void add(const ListCheck::Entry& entry);
    void markListedTwice(std::size_t row);
    void addMalformed(std::size_t line) { malformed_.push_back(line); }
    // What ListCheck::run() is given to keep here all it hands on.
    ListCheck::Events keeper();
    std::size_t size() const { return rows_.size(); }
    void clear();

    struct Row {
        std::size_t line = 0;
        std::string_view name;
        EntryStatus status = EntryStatus::Stopped;
        std::optional<DigestAlgorithm> algorithm;
        std::uint64_t bytes = 0;
        std::string_view problem;
        bool atFallback = false;
        bool listedTwice = false;
    };
    Row operator[](std::size_t row) const;
    const std::vector<std::size_t>& malformedLines() const { return malformed_; }

    // The report in sha256sum -c's words, as velko-crc32sum -c prints it for
    // the same list under the same settings: lines is what it prints on
    // standard output (a verdict line per entry), messages what it prints on
    // standard error, in order, each without the program's name (the files
    // not read, improperly formatted lines when warned of, the list's
    // problem, the WARNING lines). shownList: the list's name as messages
    // quote it (quoteName).
    struct Report {
        std::string lines;
        std::vector<std::string> messages;
    };
    Report report(const ListCheck::Summary& summary, const CheckWords::Settings& settings,
                  const std::string& shownList) const;

private:
    // Names are kept in chunks, rows in a deque: neither is ever copied
    // whole into a larger block as it grows, which would hold both at once.
    static constexpr std::size_t kNameChunk = std::size_t{1} << 20;
    struct Packed {
        std::uint64_t bytes;
        std::uint64_t name;  // chunk * kNameChunk + offset
        std::uint32_t nameLength;
        std::uint32_t line;
        std::uint32_t problem;  // index into problems_, 0: none
        EntryStatus status;
        std::uint8_t algorithm;  // 0: none, else the algorithm's position + 1
        std::uint8_t flags;
    };
    static_assert(sizeof(Packed) == 32);
    std::vector<std::unique_ptr<char[]>> names_;
    std::size_t used_ = 0;  // of the last chunk
    std::deque<Packed> rows_;
    std::vector<std::string> problems_{std::string()};
    std::vector<std::size_t> malformed_;
};
