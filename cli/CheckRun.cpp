#include "cli/CheckRun.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/CheckTally.h"
#include "cli/Checklist.h"
#include "cli/ExitStatus.h"
#include "cli/ListSignature.h"
#include "cli/ManyFiles.h"
#include "cli/NameEscape.h"
#include "cli/Output.h"
#include "cli/System.h"
#include "common/FileDescriptor.h"

namespace crcsum {

namespace {

ReadFn fdSource(int fd) {
    return [fd](char* into, std::size_t size) -> long { return sys::readSome(fd, into, size); };
}

// A listed file that could not be read, as sha256sum -c says it.
void reportListed(std::string_view name, const std::string& description) {
    writeError("velko-crc32sum: " + quoteName(name) + ": " + description + "\n");
}

void say(const CheckTally::Said& said) {
    if (!said.error.empty()) warn(said.error);
    if (!said.line.empty()) put(said.line);
}

CheckTally::Signature signatureOf(SignedList::Trust trust) {
    switch (trust) {
        case SignedList::Trust::Good: return CheckTally::Signature::Good;
        case SignedList::Trust::Bad: return CheckTally::Signature::Bad;
        case SignedList::Trust::Unsigned:
        case SignedList::Trust::Other: break;
    }
    return CheckTally::Signature::Other;
}

// Checks every entry of one list with the run's pool; the exit status.
int checkList(const std::string& listPath, const Options& o, ManyFiles& run) {
    FdCloser list;
    if (listPath == "-") {
        list.fd = kStandardInput;
        list.borrowed = true;
    } else {
        const sys::Opened opened = sys::openForReading(listPath);
        if (opened.fd < 0) {
            reportListed(listPath, sys::errorText(opened.error));
            return kExitFailed;
        }
        list.fd = opened.fd;
    }
    // Names are looked up from the current folder, then from the list's.
    std::string folder;
    if (listPath != "-") folder = listPath.substr(0, sys::folderLength(listPath));
    const std::string shownList = quoteName(listPath == "-" ? "standard input" : listPath);

    // A person typing the list sees each answer before typing the next line.
    const bool typed = sys::isTerminal(list.fd);
    // The list's signature is said before any of its lines.
    SignedList signedList =
        checkListSignature(listPath, fdSource(list.fd), typed, {o.signature, o.keyrings, o.signatureAsked()});
    for (const std::string& note : signedList.notes) warn(note);
    if (!signedList.status.empty()) warn(shownList + ": " + signedList.status);
    // A list whose signature does not match it is not the one its publisher
    // signed: none of its checksums is worth a file's reading.
    const bool distrusted = signedList.trust == SignedList::Trust::Bad;

    ChecklistReader reader(std::move(signedList.read));
    // Counted as the results are handed on, on this thread.
    CheckTally tally(o, shownList, signatureOf(signedList.trust));
    bool stopped = false, listFailed = false;
    while (!stopped && !output.failed()) {
        if (typed) run.catchUp();
        ChecklistReader::Event e = reader.next();
        switch (e.kind) {
            case ChecklistReader::Kind::End: stopped = true; continue;
            case ChecklistReader::Kind::ReadError:
                run.say([&, problem = e.problem] { reportListed(listPath, problem); });
                listFailed = true;
                stopped = true;
                continue;
            case ChecklistReader::Kind::TooLong:
                run.say([&, line = e.line, problem = e.problem] {
                    warn(shownList + ": " + std::to_string(line) + ": " + problem);
                });
                listFailed = true;
                stopped = true;
                continue;
            case ChecklistReader::Kind::Malformed:
                run.say([&, line = e.line] { say(tally.malformed(line)); });
                continue;
            case ChecklistReader::Kind::Entry: break;
        }
        std::string name = std::move(e.entry.name);
        if (distrusted) {
            run.say([&, name] { say(tally.distrusted(name)); });
            continue;
        }
        std::vector<DigestAlgorithm> digests = entryDigests(e.entry, o.digest);
        // Only what this system computes (Windows' CNG lacks some).
        const std::vector<DigestAlgorithm> all = digests;
        std::erase_if(digests, [](DigestAlgorithm a) { return !digestAvailable(a); });
        if (!all.empty() && digests.empty()) {
            run.say([&, name, algorithm = all.front()] { say(tally.unavailable(name, algorithm)); });
            continue;
        }
        ManyFiles::Listed listed;
        listed.expected = std::move(e.entry.crc);
        const std::optional<DigestAlgorithm> first =
            digests.empty() ? std::nullopt : std::optional<DigestAlgorithm>(digests.front());
        if (!digests.empty()) listed.others.assign(digests.begin() + 1, digests.end());
        if (!sys::isAbsolute(name) && !folder.empty()) listed.fallback = folder + name;
        std::string path = name;
        run.read(
            std::move(path), std::move(name), first, ManyFiles::Source::List,
            [&](ManyFiles::File& file) {
                const Outcome& r = file.outcome;
                say(r.ok ? tally.checked(file.name, r.upperHex == file.listed.expected)
                         : tally.unreadable(file.name, r.description, r.number == ENOENT));
            },
            std::move(listed));
    }
    run.finish();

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
