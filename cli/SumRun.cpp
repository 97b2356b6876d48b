#include "cli/SumRun.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cli/FileSum.h"
#include "engine/FolderWalk.h"
#include "engine/ListMaking.h"
#include "cli/ManyFiles.h"
#include "cli/NameEscape.h"
#include "cli/Output.h"
#include "cli/ExitStatus.h"
#include "cli/System.h"
#include "engine/System.h"
#include "common/AsciiCase.h"
#include "engine/Candidates.h"
#include "engine/CheckWords.h"

namespace crcsum {

namespace {

// A file's line, or what is said in its place (a pipe, device or socket in
// a folder is passed over, which changes no status), as the window writes
// it too.
void printLine(const Options& o, const Outcome& r, const std::string& name, int& status) {
    const SumLine s = sumLine(r, name, o.style, o.digest, o.upper, o.zero);
    if (!s.note.empty()) warn(s.note);
    if (s.failed) status = std::max(status, kExitFailed);
    if (!s.line.empty()) put(s.line);
}

// One file named on the command line, read on this thread with its own
// progress line: the single big file keeps the one fast path.
int printOneSum(const Options& o, const ProgressPolicy& progress) {
    const std::string& f = o.files.front();
    Outcome r;
    {
        const auto meter = progress.start(f);
        r = checksumOperand(f, wantedBy(o.digest), meterReading(meter.get()));
    }
    int status = kExitOk;
    printLine(o, r, f, status);
    return status;
}

// Hands every file under a folder to the run, and says what it skips.
void walkInto(ManyFiles& run, const std::string& folder, const Options& o, const ManyFiles::Report& report,
              int& status) {
    walkFolder(folder, o.dereference, [&](WalkStep&& step) {
        switch (step.kind) {
            case WalkStep::Kind::File: {
                std::string path = step.name;
                run.read(std::move(path), std::move(step.name), o.digest, ManyFiles::Source::Walk, report,
                         std::move(step.folder), step.leaf);
                break;
            }
            case WalkStep::Kind::Unreadable:
            case WalkStep::Kind::Loop:
            case WalkStep::Kind::NotRegular:
            case WalkStep::Kind::BadName:
                run.say([&status, said = walkNote(step)] {
                    warn(said.note);
                    if (said.failed) status = std::max(status, kExitFailed);
                });
                break;
        }
        return !output.failed();
    });
}

}  // namespace

int printSums(const Options& o, const ProgressPolicy& progress) {
    if (o.files.size() == 1 && !o.recursive) return printOneSum(o, progress);
    int status = kExitOk;
    ManyFiles run(o, progress);
    const ManyFiles::Report report = [&](ManyFiles::File& file) { printLine(o, file.outcome, file.name, status); };
    for (const auto& f : o.files) {
        if (output.failed()) break;
        if (o.recursive && f != "-") {
            const os::Inspected what = os::inspect(f, true);
            if (what.error == 0 && what.kind == os::EntryKind::Folder) {
                walkInto(run, f, o, report, status);
                continue;
            }
        }
        // The name printed is the operand: the path read is the same text.
        std::string name = f;
        run.read(f, std::move(name), o.digest, ManyFiles::Source::Operand, report);
    }
    run.finish();
    return status;
}

int expect(const Options& o, const ProgressPolicy& progress) {
    const std::string& file = o.files.front();
    // Without -a the expected text says what to compute: a long checksum is
    // checked against the algorithms that make that many digits; anything
    // else is compared with the CRC-32.
    const Wanted candidates = o.algorithmGiven ? wantedBy(o.digest) : longChecksumCandidates(o.expected);
    // Only what this system computes; a candidate it lacks is named if the
    // others do not match.
    const Computable c = computable(candidates);
    if (!candidates.empty() && c.computed.empty()) {
        warn(notAvailable(c.lacking.front()));
        return kExitFailed;
    }
    // What cannot be read twice (standard input, a pipe) is read once for
    // every candidate.
    const os::Inspected what = file == "-" ? os::Inspected{} : os::inspect(file, true);
    const bool rereadable = file != "-" && what.error == 0 && what.kind == os::EntryKind::File;
    // Reads file for the algorithms of pass (none: the CRC-32); false when
    // it could not be read.
    std::vector<DigestValue> computed;
    bool crcMatch = false;
    const auto read = [&](Wanted pass) {
        Outcome r;
        {
            const auto meter = progress.start(file);
            r = checksumOperand(file, pass, meterReading(meter.get()));
        }
        if (!r.ok) {
            reportError(file, r.description);
            return false;
        }
        // Equal after both are upper-cased, as the window compares.
        if (pass.empty()) crcMatch = ascii::upper(o.expected) == r.upperHex;
        computed.insert(computed.end(), r.digests.begin(), r.digests.end());
        return true;
    };
    bool match = false;
    if (candidates.empty()) {
        if (!read({})) return kExitFailed;
        match = crcMatch;
    } else {
        // The most likely first, the others only when it does not match.
        for (std::vector<DigestAlgorithm> pass = nextRead(standing(c.computed, o.expected, computed), rereadable);
             !pass.empty(); pass = nextRead(standing(c.computed, o.expected, computed), rereadable))
            if (!read(pass)) return kExitFailed;
        match = standing(c.computed, o.expected, computed).match.has_value();
    }
    put(verdictLine(file, match ? "OK" : "FAILED"));
    if (!match)
        for (const DigestAlgorithm a : c.lacking) warn(notAvailable(a) + "; it was not checked");
    return match ? kExitOk : kExitFailed;
}

}  // namespace crcsum
