// velko-crc32sum: CRC-32 checksums (and the digests download pages publish)
// of files from the command line, through the same engine and block reader
// as the window.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Checklist.h"
#include "cli/NameEscape.h"
#include "cli/Options.h"
#include "cli/Progress.h"
#include "cli/System.h"
#include "common/HostError.h"
#include "common/Version.h"
#include "engine/Digest.h"
#include "engine/FileCrc32.h"
#include "engine/clsCRC32.h"

using namespace crcsum;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // a file that could not be read, or a check that failed
constexpr int kExitError = 2;   // usage
constexpr int kStandardInput = 0;

struct Outcome {
    bool ok = false;
    std::string upperHex;              // when ok: the CRC-32's 8 digits, or the first digest's
    std::vector<DigestValue> digests;  // when ok and digests were asked for
    int number = 0;
    std::string description;
};

// What to compute for a file: the digests named, or (none named) the CRC-32.
using Wanted = std::span<const DigestAlgorithm>;

// "velko-crc32sum: name: No such file or directory", as sha256sum says it.
void reportError(std::string_view name, const std::string& description) {
    sys::writeErr("velko-crc32sum: " + escapeName(name) + ": " + description + "\n");
}

void warn(const std::string& message) { sys::writeErr("velko-crc32sum: " + message + "\n"); }

void put(std::string_view text) { sys::writeOut(text); }

std::string toLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string toUpper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Progress goes to standard error only when that is a terminal.
class ProgressPolicy {
public:
    ProgressPolicy() : enabled_(sys::errorIsTerminal()) {
        if (!enabled_) return;
        if (const int width = sys::errorWidth(); width > 0) width_ = width;
        sys::eraseLineOnInterrupt(width_);
    }
    // The size comes from the reader, once it has opened the file.
    std::unique_ptr<ProgressMeter> start(std::string_view label) const {
        if (!enabled_) return nullptr;
        return std::make_unique<ProgressMeter>(
            label, std::nullopt, steadySeconds,
            [](std::string_view text) {
                sys::writeErr(text);
                std::fflush(stderr);
                // A redraw ends in the line's text, an erasure in "\r".
                sys::setLineShown(!text.empty() && text.back() != '\r');
            },
            width_);
    }

private:
    bool enabled_;
    int width_ = 80;
};

// The engine's per-block hook: the reader says how far it has come, and the
// size of what it opened (only a regular file's size gives a share done).
bool advanceMeter(void* context, const ReadProgress& progress) {
    static_cast<ProgressMeter*>(context)->reached(progress.done, progress.total);
    return true;
}

Outcome outcomeOf(const FileCrcResult& r) {
    if (r.status == FileCrcResult::Status::Ok) return {true, r.text, {}, 0, {}};
    return {false, {}, {}, r.errorNumber, r.errorDescription};
}

// Where the reader hands the bytes of a file whose digests are wanted; the
// reader itself tells the progress meter how far it has come.
struct DigestSink {
    DigestSet digests;
    static void consume(void* self, const std::uint8_t* data, std::size_t size) {
        static_cast<DigestSink*>(self)->digests.update(data, size);
    }
};

Outcome digestOutcome(const FileCrcResult& r, DigestSink& sink) {
    Outcome o = outcomeOf(r);
    if (o.ok) {
        o.digests = sink.digests.finish();
        o.upperHex = toUpper(o.digests.front().hex);
    }
    return o;
}

// An open descriptor read to its end (standard input, or a file again).
Outcome checksumOpen(int fd, std::string_view label, Wanted wanted, clsCRC32& engine, const ProgressPolicy& progress) {
    const auto meter = progress.start(label);
    if (!wanted.empty()) {
        DigestSink sink{DigestSet(wanted)};
        const ByteSink bytes{&DigestSink::consume, &sink};
        return digestOutcome(meter ? streamBytes(fd, bytes, advanceMeter, meter.get()) : streamBytes(fd, bytes), sink);
    }
    return outcomeOf(meter ? streamCrc32(fd, engine, advanceMeter, meter.get()) : streamCrc32(fd, engine));
}

// A file by its path, taken as it stands ("-" is a file called "-"). The
// reader reads pipes, devices and /proc files to their end itself.
Outcome checksumPath(const std::string& path, std::string_view label, Wanted wanted, clsCRC32& engine,
                     const ProgressPolicy& progress) {
    Outcome r;
    {
        const auto meter = progress.start(label);
        if (!wanted.empty()) {
            DigestSink sink{DigestSet(wanted)};
            const ByteSink bytes{&DigestSink::consume, &sink};
            r = digestOutcome(meter ? fileBytes(path, bytes, advanceMeter, meter.get()) : fileBytes(path, bytes), sink);
        } else {
            r = outcomeOf(meter ? fileCrc32(path, engine, advanceMeter, meter.get()) : fileCrc32(path, engine));
        }
    }
    // A regular file that ends before the size it states (a page-cache file
    // in /sys says 4096 bytes and holds 23) is read again, to its end, as
    // every other checksum tool reads it.
    if (!r.ok && r.number == HostErrors::InputPastEndOfFile) {
        const sys::Opened opened = sys::openForReading(path);
        if (opened.fd < 0) return {false, {}, {}, opened.error, sys::errorText(opened.error)};
        r = checksumOpen(opened.fd, label, wanted, engine, progress);
        sys::closeFile(opened.fd);
    }
    return r;
}

// Standard input is read through the descriptor the shell gave us, not
// reopened by name: reopening would lose a redirected file's current offset
// and fails for sockets, and it must not be made non-blocking, since other
// processes may share it.
Outcome checksumStandardInput(Wanted wanted, clsCRC32& engine, const ProgressPolicy& progress) {
    return checksumOpen(kStandardInput, "-", wanted, engine, progress);
}

// A FILE operand: "-" is standard input.
Outcome checksumOperand(const std::string& operand, Wanted wanted, clsCRC32& engine, const ProgressPolicy& progress) {
    if (operand == "-") return checksumStandardInput(wanted, engine, progress);
    return checksumPath(operand, operand, wanted, engine, progress);
}

// Said of a digest this system's library does not compute (on Windows, CNG
// has no SHA-224 and no BLAKE2b, and SHA-3 only on recent versions).
std::string notAvailable(DigestAlgorithm algorithm) {
    return std::string(digestDisplayName(algorithm)) + " is not available on this system";
}

// The one digest -a names, or none (CRC-32).
Wanted wantedBy(const std::optional<DigestAlgorithm>& digest) { return digest ? Wanted(&*digest, 1) : Wanted(); }

int printSums(const Options& o, clsCRC32& engine, const ProgressPolicy& progress) {
    int status = kExitOk;
    const std::string_view tag = o.digest ? digestTag(*o.digest) : std::string_view("CRC32");
    for (const auto& f : o.files) {
        const Outcome r = checksumOperand(f, wantedBy(o.digest), engine, progress);
        if (!r.ok) {
            reportError(f, r.description);
            status = std::max(status, kExitFailed);
            continue;
        }
        // SFV lists carry upper-case checksums by custom.
        const bool upper = o.upper || o.style == OutputStyle::Sfv;
        const std::optional<std::string> line =
            formatLine(o.style, upper ? r.upperHex : toLower(r.upperHex), f, tag, o.zero);
        if (!line) {
            warn(escapeName(f) + ": " + kSfvCannotHold);
            status = kExitError;
            continue;
        }
        put(*line);
    }
    return status;
}

int expect(const Options& o, clsCRC32& engine, const ProgressPolicy& progress) {
    const std::string& file = o.files.front();
    // Without -a the expected text says what to compute: a long checksum is
    // checked against every algorithm that makes that many digits, all from
    // one read; anything else is compared with the CRC-32.
    const Wanted candidates = o.algorithmGiven ? wantedBy(o.digest) : longChecksumCandidates(o.expected);
    // Only what this system computes; a candidate it lacks is named if the
    // others do not match.
    std::vector<DigestAlgorithm> wanted, lacking;
    for (const DigestAlgorithm a : candidates) (digestAvailable(a) ? wanted : lacking).push_back(a);
    if (!candidates.empty() && wanted.empty()) {
        warn(notAvailable(lacking.front()));
        return kExitError;
    }
    const Outcome r = checksumOperand(file, wanted, engine, progress);
    if (!r.ok) {
        reportError(file, r.description);
        return kExitFailed;
    }
    // Equal after both are upper-cased, as the window compares.
    const bool match =
        wanted.empty() ? toUpper(o.expected) == r.upperHex : matchingDigest(o.expected, r.digests).has_value();
    put(verdictLine(file, match ? "OK" : "FAILED"));
    if (!match)
        for (const DigestAlgorithm a : lacking) warn(notAvailable(a) + "; it was not checked");
    return match ? kExitOk : kExitFailed;
}

ReadFn fdSource(int fd) {
    return [fd](char* into, std::size_t size) -> long { return sys::readSome(fd, into, size); };
}

struct FdCloser {
    int fd = -1;
    ~FdCloser() {
        if (fd > kStandardInput) sys::closeFile(fd);
    }
};

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Checks every entry of one list; true when all were good.
bool checkList(const std::string& listPath, const Options& o, clsCRC32& engine, const ProgressPolicy& progress) {
    FdCloser list;
    if (listPath == "-") {
        list.fd = kStandardInput;
    } else {
        const sys::Opened opened = sys::openForReading(listPath);
        if (opened.fd < 0) {
            reportError(listPath, sys::errorText(opened.error));
            return false;
        }
        list.fd = opened.fd;
    }
    // Names are relative to the list's folder (standard input: the current one).
    std::string folder;
    if (listPath != "-") folder = listPath.substr(0, sys::folderLength(listPath));
    const std::string shownList = listPath == "-" ? "standard input" : escapeName(listPath);

    ChecklistReader reader(fdSource(list.fd));
    std::size_t entries = 0, verified = 0, mismatched = 0, unreadable = 0, malformed = 0, unchecked = 0;
    bool stopped = false, listFailed = false;
    while (!stopped) {
        ChecklistReader::Event e = reader.next();
        switch (e.kind) {
            case ChecklistReader::Kind::End: stopped = true; continue;
            case ChecklistReader::Kind::ReadError:
                reportError(listPath, e.problem);
                listFailed = true;
                stopped = true;
                continue;
            case ChecklistReader::Kind::TooLong:
            case ChecklistReader::Kind::Malformed:
                warn(shownList + ":" + std::to_string(e.line) + ": " + e.problem);
                ++malformed;
                stopped = e.kind == ChecklistReader::Kind::TooLong;
                continue;
            case ChecklistReader::Kind::Entry: break;
        }
        ++entries;
        const std::string& name = e.entry.name;
        const std::string path = sys::isAbsolute(name) ? name : folder + name;
        const std::optional<DigestAlgorithm> digest = entryDigest(e.entry, o.digest);
        if (digest && !digestAvailable(*digest)) {
            warn(escapeName(name) + ": " + notAvailable(*digest));
            ++unchecked;
            continue;
        }
        Outcome r = checksumPath(path, name, wantedBy(digest), engine, progress);
        // Lists made on Windows separate folders with "\".
        if (!r.ok && r.number == ENOENT && name.find('\\') != std::string::npos) {
            std::string slashed = path;
            std::replace(slashed.begin() + static_cast<std::ptrdiff_t>(path.size() - name.size()), slashed.end(), '\\',
                         '/');
            const Outcome second = checksumPath(slashed, name, wantedBy(digest), engine, progress);
            if (second.ok || second.number != ENOENT) r = second;
        }
        if (!r.ok) {
            if (r.number == ENOENT && o.ignoreMissing) continue;
            reportError(name, r.description);
            if (!o.status) put(verdictLine(name, "FAILED open or read"));
            ++unreadable;
            continue;
        }
        ++verified;
        const bool match = r.upperHex == e.entry.crc;
        if (!match) ++mismatched;
        if (!o.status && !(match && o.quiet)) put(verdictLine(name, match ? "OK" : "FAILED"));
    }

    if (listFailed) return false;
    if (entries == 0)
        warn(shownList + ": no properly formatted checksum lines found");
    else if (verified == 0 && unreadable == 0 && o.ignoreMissing)
        warn(shownList + ": no file was verified");
    if (!o.status) {
        if (malformed) warn("WARNING: " + plural(malformed, "line is", "lines are") + " improperly formatted");
        if (unreadable) warn("WARNING: " + plural(unreadable, "listed file", "listed files") + " could not be read");
        if (mismatched)
            warn("WARNING: " + plural(mismatched, "computed checksum", "computed checksums") + " did NOT match");
        if (unchecked)
            warn("WARNING: " + plural(unchecked, "listed file was", "listed files were") +
                 " not checked: the digest is not available on this system");
    }
    return verified > 0 && mismatched == 0 && unreadable == 0 && malformed == 0 && unchecked == 0;
}

int usageError(const std::string& message) {
    sys::writeErr("velko-crc32sum: " + message + "\nTry 'velko-crc32sum --help' for more information.\n");
    return kExitError;
}

}  // namespace

int main(int argc, char** argv) {
    const ParsedOptions parsed = parseOptions(sys::start(argc, argv));
    if (!parsed.ok) return usageError(parsed.error);
    const Options& o = parsed.options;
    // A digest named by -a that this system does not compute is refused
    // before any file is read.
    if (o.algorithmGiven && o.digest && !digestAvailable(*o.digest)) {
        warn(notAvailable(*o.digest));
        return kExitError;
    }

    clsCRC32 engine;
    const ProgressPolicy progress;
    int status = kExitOk;
    switch (o.mode) {
        case Mode::Help: put(kHelp); break;
        case Mode::Version: put("velko-crc32sum " VELKO_VERSION "\n"); break;
        case Mode::Sum: status = printSums(o, engine, progress); break;
        case Mode::Expect: status = expect(o, engine, progress); break;
        case Mode::Check:
            for (const auto& list : o.files)
                if (!checkList(list, o, engine, progress)) status = kExitFailed;
            break;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int err = errno;
        reportError("standard output", sys::errorText(err));
        return kExitError;
    }
    return status;
}
