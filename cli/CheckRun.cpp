#include "cli/CheckRun.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/CheckTally.h"
#include "cli/ExitStatus.h"
#include "cli/ListSignature.h"
#include "cli/ManyFiles.h"
#include "cli/NameEscape.h"
#include "cli/Output.h"
#include "cli/System.h"
#include "engine/System.h"
#include "common/FileDescriptor.h"
#include "engine/Candidates.h"
#include "engine/ChecksumList.h"

namespace crcsum {

namespace {

// How far into a list its shape is looked for: as far as a signed list
// may reach.
constexpr std::size_t kMostLookedAt = 16u << 20;

ListSource fdSource(int fd) {
    return [fd](char* into, std::size_t size) -> long { return os::readSome(fd, into, size); };
}

// A listed file that could not be read, as sha256sum -c says it.
void reportListed(std::string_view name, const std::string& description) {
    writeError("velko-crc32sum: " + quoteName(name) + ": " + description + "\n");
}

void say(const CheckTally::Said& said) {
    if (!said.error.empty()) warn(said.error);
    if (!said.line.empty()) put(said.line);
}

// The list from its start, with its shape: a file is looked through for a
// clear-signed block and read again from where it began; a list that comes
// as it is written (a pipe, a person typing) is read up to the line that
// tells, and that much is read again before the rest. Nothing when the file
// cannot be gone back in (said, as a failure to read the list).
std::optional<ListToCheck> listToCheck(int fd) {
    const ListSource source = fdSource(fd);
    if (const std::int64_t start = sys::rereadPoint(fd); start >= 0) {
        const ListShape shape = scanListShape(source, kMostLookedAt);
        if (!sys::seekTo(fd, start)) return std::nullopt;
        return ListToCheck{source, shape};
    }
    ListPrelude prelude = readListPrelude(source, kMostLookedAt);
    ListSource rest = source;
    if (prelude.error)
        rest = [error = prelude.error](char*, std::size_t) { return error; };
    else if (prelude.ended)
        rest = nullptr;
    return ListToCheck{chainedListSource(std::move(prelude.taken), std::move(rest)), prelude.shape};
}

// Checks every entry of one list with the run's pool; the exit status.
int checkList(const std::string& listPath, const Options& o, ManyFiles& run) {
    FdCloser list;
    if (listPath == "-") {
        list.fd = kStandardInput;
        list.borrowed = true;
    } else {
        const os::Opened opened = os::openForReading(listPath);
        if (opened.fd < 0) {
            reportListed(listPath, os::errorText(opened.error));
            return kExitFailed;
        }
        list.fd = opened.fd;
    }
    // Names are looked up from the current folder, then from the list's.
    std::string folder;
    if (listPath != "-") folder = listPath.substr(0, os::folderLength(listPath));
    const std::string shownList = quoteName(listPath == "-" ? "standard input" : listPath);

    // A list that comes as it is written (a person typing, a slow pipe) is
    // answered line by line: before waiting for more of it, every line read
    // so far is checked and said.
    const int fd = list.fd;
    std::optional<ListToCheck> toCheck = listToCheck(fd);
    if (!toCheck) {
        reportListed(listPath, os::errorText(errno));
        return kExitFailed;
    }
    // The list's signature is said before any of its lines. An interruption
    // meanwhile ends the program only once the check has cleaned up.
    std::optional<SignedList> checked;
    {
        const sys::HeldInterruptions held;
        checked = checkListSignature(listPath, std::move(*toCheck), {o.signature, o.keyrings, o.signatureAsked()});
    }
    SignedList& signedList = *checked;
    for (const std::string& note : signedList.notes) warn(note);
    if (!signedList.status.empty()) warn(shownList + ": " + signedList.status);
    // A list whose signature does not match it is not the one its publisher
    // signed, and one without the good signature required is not known to
    // be: none of its checksums is worth a file's reading.
    const bool distrusted = CheckTally::distrusts(o, signedList.trust);

    ChecksumListReader reader(
        [&run, fd, read = std::move(signedList.read)](char* into, std::size_t size) {
            if (sys::inputWaiting(fd)) run.catchUp();
            return read(into, size);
        },
        signedList.shape);
    // Counted as the results are handed on, on this thread.
    CheckTally tally(o, shownList, signedList.trust);
    bool stopped = false, listFailed = false;
    while (!stopped && !output.failed()) {
        ChecksumListReader::Event e = reader.next();
        switch (e.kind) {
            case ChecksumListReader::Kind::End: stopped = true; continue;
            case ChecksumListReader::Kind::ReadError:
                run.say([&, problem = e.problem] { reportListed(listPath, problem); });
                listFailed = true;
                stopped = true;
                continue;
            case ChecksumListReader::Kind::TooLong:
            case ChecksumListReader::Kind::SignedBlockLate:
                run.say([&, line = e.line, problem = e.problem] {
                    warn(shownList + ": " + std::to_string(line) + ": " + problem);
                });
                listFailed = true;
                stopped = true;
                continue;
            case ChecksumListReader::Kind::Malformed:
                run.say([&, line = e.line] { say(tally.malformed(line)); });
                continue;
            case ChecksumListReader::Kind::Entry: break;
        }
        std::string name = std::move(e.entry.name);
        if (distrusted) {
            run.say([&, name] { say(tally.distrusted(name)); });
            continue;
        }
        // Only what this system computes (Windows' CNG lacks some).
        const std::vector<DigestAlgorithm> all = listedCandidates(e.entry, o.digest);
        const Computable candidates = computable(all);
        if (!all.empty() && candidates.computed.empty()) {
            run.say([&, name, algorithm = all.front()] { say(tally.unavailable(name, algorithm)); });
            continue;
        }
        ListedEntry listed;
        listed.expected = std::move(e.entry.digits);
        listed.candidates = candidates.computed;
        if (!os::isAbsolute(name) && !folder.empty()) listed.fallback = folder + name;
        listed.path = name;
        listed.name = std::move(name);
        run.check(std::move(listed), [&](ManyFiles::File& file) {
            const EntryResult& r = file.checked;
            const bool read = r.status == EntryStatus::Ok || r.status == EntryStatus::Failed;
            say(read ? tally.checked(file.entry.name, r.status == EntryStatus::Ok)
                     : tally.unreadable(file.entry.name, r.problem, r.status == EntryStatus::Missing));
        });
    }
    run.finish();
    if (const std::string outside = outsideWords(reader.outsideLines()); !outside.empty())
        warn(shownList + ": " + outside);

    if (listFailed || output.failed()) return kExitFailed;
    const CheckTally::End end = tally.end();
    for (const std::string& warning : end.warnings) warn(warning);
    return end.status;
}

}  // namespace

int checkLists(const Options& o, const ProgressPolicy& progress) {
    int status = kExitOk;
    ManyFiles run(o, progress);
    for (const auto& list : o.files)
        if (!output.failed()) status = std::max(status, checkList(list, o, run));
    return status;
}

}  // namespace crcsum
