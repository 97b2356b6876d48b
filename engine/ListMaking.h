#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Digest.h"
#include "engine/FolderWalk.h"
#include "engine/NameEscape.h"
#include "engine/PathSum.h"
#include "engine/ReadGauge.h"

// What a run that writes checksum lines says of one file, as velko-crc32sum
// writes it: its line, or the note said in its place (without a program's
// name), and whether that note is a failure (a pipe or device passed over is
// none).
struct SumLine {
    std::string line;
    std::string note;
    bool failed = false;
};
// The line of a file read (r) for name: digits in lower case (upper with
// upper, and always in SFV lines), the name escaped as the style escapes it
// (zero: ended with NUL, unescaped); digest none: the CRC-32.
SumLine sumLine(const SumResult& r, std::string_view name, OutputStyle style, std::optional<DigestAlgorithm> digest,
                bool upper = false, bool zero = false);
// What a walk's step that is no file says (WalkStep::Kind other than File).
SumLine walkNote(const WalkStep& step);

// The name a file at path is written with in a list saved in folder: the
// path relative to it ("../" where it lies outside), folders separated by
// "/" ("\\" too on Windows, where "/" is written); path as it stands when
// folder is empty, or where no relative path leads (another drive).
std::string nameInList(std::string_view path, std::string_view folder);

// A new checksum list made from files and folders, for a window, as
// velko-crc32sum -a ALGO -r (or --sfv) writes one: folders walked as -r
// walks them (each folder's entries in name order, links to folders not
// followed, pipes, devices and sockets passed over with a note), each file
// read by a reader of the same pool as checking a list uses, its line handed
// on in order. The caller runs it on a thread of its own (run() blocks);
// progress() and stop() may be called from any thread meanwhile. Writing the
// list is the caller's (writeListFile below).
class ListMaking {
public:
    struct Request {
        std::vector<std::string> paths;  // files and folders, in the order chosen
        // The folder the list is to be saved in: every name is written
        // relative to it (nameInList).
        std::string saveFolder;
        // SHA-256 unless told; none: the CRC-32, written as SFV lines.
        std::optional<DigestAlgorithm> algorithm = DigestAlgorithm::Sha256;
        // The list about to be saved, which a walked folder may hold already:
        // left out.
        std::string listFile;
        unsigned jobs = 0;  // files read at once; 0: defaultJobs(os::usableProcessors())
    };

    // One file or note, handed on in order; the views are valid during the
    // call only.
    struct Item {
        std::string_view name;  // as the list names it
        std::string_view line;  // the list's line with its "\n"; empty when the file is not listed
        std::string_view note;  // why not, as velko-crc32sum says it (without its name)
        bool failed = false;    // the file could not be listed; a pipe passed over is no failure
        std::uint64_t bytes = 0;
    };
    struct Events {
        std::function<void(const Item&)> item;  // on the running thread
    };
    struct Summary {
        std::size_t listed = 0, skipped = 0, failed = 0;
        std::uint64_t bytes = 0;
        bool stopped = false;  // stop() came first: the items handed on are those made before it
        std::chrono::steady_clock::duration took{};
    };

    explicit ListMaking(Request request);
    ~ListMaking();
    ListMaking(const ListMaking&) = delete;
    ListMaking& operator=(const ListMaking&) = delete;

    // Once only; returns once every reader has ended.
    Summary run(const Events& events);
    void stop() { gauge_.stop(); }
    // found: the files found by the walk so far; allFound: the walk is over.
    FilesProgress progress() const { return gauge_.progress(); }

private:
    struct Piece;

    Request request_;
    ReadGauge gauge_;
    std::unique_ptr<GaugedPieces<Piece>> pieces_;
};

// Writes bytes as the file at path, whole or not at all: into a new file
// beside it, which then takes path's name; an existing file at path is
// never replaced unless `replace` (then error is EEXIST and nothing is
// written). The result: 0, or the errno (as a Linux build reports it) with
// its words.
struct WriteResult {
    int error = 0;
    std::string words;
    bool ok() const { return error == 0; }
};
WriteResult writeListFile(const std::string& path, std::string_view bytes, bool replace = false);
