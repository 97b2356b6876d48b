// velko-crc32sum: CRC-32 checksums (and the digests download pages publish)
// of files from the command line, through the same engine and block reader
// as the window.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/Checklist.h"
#include "cli/FolderWalk.h"
#include "cli/ListSignature.h"
#include "cli/NameEscape.h"
#include "cli/Options.h"
#include "cli/OrderedPool.h"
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

// Standard output, written in whole lines: an interruption (Ctrl-C) ends
// the program between two writes, and each write holds whole lines and is no
// longer than a pipe takes at once, so no line is ever left half-printed.
class Output {
public:
    static constexpr std::size_t kWrite = 4096;

    // Called before anything is written (a progress line is erased first).
    void setBeforeWrite(std::function<void()> before) { before_ = std::move(before); }
    // A terminal shows each line as it comes, as a person watching expects.
    void setLineByLine(bool lineByLine) { lineByLine_ = lineByLine; }
    void line(std::string_view text) {
        if (buffer_.size() + text.size() > kWrite) flush();
        buffer_ += text;
        if (lineByLine_) flush();
    }
    void flush() {
        if (buffer_.empty()) return;
        if (before_) before_();
        sys::writeOut(buffer_);
        buffer_.clear();
        if (sys::finishOutput() != 0) failed_.store(true, std::memory_order_relaxed);
    }
    // A write has failed (a full disk, a closed pipe): nothing more is read,
    // and the run ends with the failure. Readers ask from their threads.
    bool failed() const { return failed_.load(std::memory_order_relaxed); }

private:
    std::string buffer_;
    std::function<void()> before_;
    bool lineByLine_ = false;
    std::atomic<bool> failed_{false};
};

Output output;

void put(std::string_view text) { output.line(text); }

// Standard error follows what standard output has been given, so that on a
// terminal both read in the order they happened.
void writeError(const std::string& text) {
    output.flush();
    sys::writeErr(text);
}

// "velko-crc32sum: name: No such file or directory", as sha256sum says it.
void reportError(std::string_view name, const std::string& description) {
    writeError("velko-crc32sum: " + escapeName(name) + ": " + description + "\n");
}

void warn(const std::string& message) { writeError("velko-crc32sum: " + message + "\n"); }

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
                // A redraw ends in the line's text, an erasure in "\r". The
                // line counts as shown from before it is written until after
                // it is erased, so an interruption at any moment takes it away.
                const bool drawn = !text.empty() && text.back() != '\r';
                if (drawn) sys::setLineShown(true);
                sys::writeErr(text);
                std::fflush(stderr);
                if (!drawn) sys::setLineShown(false);
            },
            width_);
    }

private:
    bool enabled_;
    int width_ = 80;
};

// How the reader of one file reports how far it has come.
struct Reading {
    KeepGoing keepGoing = nullptr;
    void* context = nullptr;
};

// The engine's per-block hook: the reader says how far it has come, and the
// size of what it opened (only a regular file's size gives a share done).
bool advanceMeter(void* context, const ReadProgress& progress) {
    static_cast<ProgressMeter*>(context)->reached(progress.done, progress.total);
    return true;
}

// The files and bytes of a run of many files, on one progress line. Readers
// add bytes from their threads; the line is drawn from the main thread.
class RunProgress {
public:
    explicit RunProgress(const ProgressPolicy& policy) : meter_(policy.start("0 files")) {}

    bool shown() const { return meter_ && meter_->shown(); }
    void addBytes(std::uint64_t n) { bytes_.fetch_add(n, std::memory_order_relaxed); }
    void fileDone() {
        ++files_;
        tick();
    }
    // From a reader on the main thread, per block: cheap.
    void tick() {
        if (!meter_) return;
        label();
        meter_->reached(bytes_.load(std::memory_order_relaxed), std::nullopt);
    }
    // While the main thread waits for a file: the line moves on even when
    // no byte came.
    void refresh() {
        if (!meter_) return;
        tick();
        meter_->refresh();
    }
    void erase() {
        if (meter_) meter_->finish();
    }

private:
    std::unique_ptr<ProgressMeter> meter_;
    std::atomic<std::uint64_t> bytes_{0};
    std::uint64_t files_ = 0;
    std::uint64_t labelled_ = 0;

    void label() {
        if (files_ == labelled_) return;
        labelled_ = files_;
        meter_->setLabel(std::to_string(files_) + (files_ == 1 ? " file" : " files"));
    }
};

// One file's reading within a run: its bytes go to the run's count.
struct RunReading {
    RunProgress* run = nullptr;
    bool onMainThread = false;  // the line may be drawn from here
    std::uint64_t counted = 0;

    static bool advance(void* context, const ReadProgress& progress) {
        auto* self = static_cast<RunReading*>(context);
        if (progress.done > self->counted) {
            self->run->addBytes(progress.done - self->counted);
            self->counted = progress.done;
        }
        if (self->onMainThread) self->run->tick();
        // Output that has failed ends the run: a file still being read (or
        // waited on) is given up.
        return !output.failed();
    }
    Reading reading() { return run ? Reading{&RunReading::advance, this} : Reading{}; }
};

// Each reader thread keeps an engine of its own.
clsCRC32& threadEngine() {
    thread_local clsCRC32 engine;
    return engine;
}

Outcome outcomeOf(const FileCrcResult& r) {
    if (r.status == FileCrcResult::Status::Ok) return {true, r.text, {}, 0, {}};
    return {false, {}, {}, r.errorNumber, r.errorDescription};
}

// Where the reader hands the bytes of a file whose digests are wanted.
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
Outcome checksumOpen(int fd, Wanted wanted, Reading reading) {
    if (!wanted.empty()) {
        DigestSink sink{DigestSet(wanted)};
        const ByteSink bytes{&DigestSink::consume, &sink};
        return digestOutcome(streamBytes(fd, bytes, reading.keepGoing, reading.context), sink);
    }
    return outcomeOf(streamCrc32(fd, threadEngine(), reading.keepGoing, reading.context));
}

// What a file found in a folder is, when it turns out to be no regular file.
Outcome notRegular() { return {false, {}, {}, kNotRegularFile, "not a regular file"}; }

// A file by its path, taken as it stands ("-" is a file called "-"). The
// reader reads pipes, devices and /proc files to their end itself, unless
// kinds asks for a regular file only.
Outcome checksumPath(const std::string& path, Wanted wanted, Reading reading, FileKinds kinds = FileKinds::Any) {
    Outcome r;
    if (!wanted.empty()) {
        DigestSink sink{DigestSet(wanted)};
        const ByteSink bytes{&DigestSink::consume, &sink};
        r = digestOutcome(fileBytes(path, bytes, reading.keepGoing, reading.context, kinds), sink);
    } else {
        r = outcomeOf(fileCrc32(path, threadEngine(), reading.keepGoing, reading.context, nullptr, kinds));
    }
    // A regular file that ends before the size it states (a page-cache file
    // in /sys says 4096 bytes and holds 23) is read again, to its end, as
    // every other checksum tool reads it.
    if (!r.ok && r.number == HostErrors::InputPastEndOfFile) {
        const sys::Opened opened =
            kinds == FileKinds::RegularOnly ? sys::openRegularFile(path) : sys::openForReading(path);
        if (opened.notRegular) return notRegular();
        if (opened.fd < 0) return {false, {}, {}, opened.error, sys::errorText(opened.error)};
        r = checksumOpen(opened.fd, wanted, reading);
        sys::closeFile(opened.fd);
    }
    return r;
}

// A FILE operand: "-" is standard input, read through the descriptor the
// shell gave us, not reopened by name: reopening would lose a redirected
// file's current offset and fails for sockets, and it must not be made
// non-blocking, since other processes may share it.
Outcome checksumOperand(const std::string& operand, Wanted wanted, Reading reading) {
    if (operand == "-") return checksumOpen(kStandardInput, wanted, reading);
    return checksumPath(operand, wanted, reading);
}

// Said of a digest this system's library does not compute (on Windows, CNG
// has no SHA-224 and no BLAKE2b, and SHA-3 only on recent versions).
std::string notAvailable(DigestAlgorithm algorithm) {
    return std::string(digestDisplayName(algorithm)) + " is not available on this system";
}

// The one digest -a names, or none (CRC-32).
Wanted wantedBy(const std::optional<DigestAlgorithm>& digest) { return digest ? Wanted(&*digest, 1) : Wanted(); }

// A file a list names, by its path; lists made on Windows separate folders
// with "\\", so such a name is also tried with "/".
Outcome checksumListed(const std::string& path, const std::string& name, Wanted wanted, Reading reading, bool listEntry,
                       FileKinds kinds = FileKinds::Any) {
    Outcome r = checksumPath(path, wanted, reading, kinds);
    if (listEntry && !r.ok && r.number == ENOENT && name.find('\\') != std::string::npos) {
        std::string slashed = path;
        std::replace(slashed.begin() + static_cast<std::ptrdiff_t>(slashed.size() - name.size()), slashed.end(), '\\',
                     '/');
        Outcome second = checksumPath(slashed, wanted, reading);
        if (second.ok || second.number != ENOENT) r = std::move(second);
    }
    return r;
}

// The other algorithms of a checksum's length, after the most likely one
// did not match: one more read of the same file (a regular file only: a pipe
// is not there twice). The first result stands unless one of them matches.
template <class File>
void tryOthers(File& file, Reading reading) {
    Outcome& r = file.outcome;
    if (!r.ok || file.listed.others.empty() || r.upperHex == file.listed.expected) return;
    const sys::Inspected what = sys::inspect(file.path, true);
    if (what.error != 0 || what.kind != sys::EntryKind::File) return;
    const Outcome again = checksumPath(file.path, file.listed.others, reading);
    if (!again.ok) return;
    for (const DigestValue& v : again.digests)
        if (toUpper(v.hex) == file.listed.expected) r.upperHex = file.listed.expected;
}

// A run over many files: files are read by the pool, in parallel, and each
// result is handed on in order; one progress line counts them all.
class ManyFiles {
public:
    ManyFiles(const Options& o, const ProgressPolicy& policy)
        : progress_(policy),
          readers_(o.jobs > 1 ? o.jobs : 0),
          // A few hundred small results at most: enough that readers seldom
          // wait for the walk or the walk for them.
          pool_(readers_, 32 * std::size_t{o.jobs} + 16, [this] { whileWaiting(); }) {
        output.setBeforeWrite([this] { progress_.erase(); });
    }
    ~ManyFiles() { output.setBeforeWrite({}); }

    // What checking a list's entry needs besides the first digest.
    struct Listed {
        std::string expected;                 // the list's digits, upper case
        std::vector<DigestAlgorithm> others;  // tried, in one more read, when the first does not match
        std::string fallback;                 // where to look when nothing is at path: the list's folder
    };
    // The result of reading one file, computed by the pool.
    struct File {
        std::string path;
        std::string name;
        std::optional<DigestAlgorithm> digest;  // none: the CRC-32
        bool listEntry = false;                 // named by a checksum list
        Outcome outcome;
        RunReading reading;
        Listed listed;
    };
    using Report = std::function<void(File&)>;

    // Where a file's name came from: an operand "-" is standard input, and a
    // list's name written with backslashes is also tried with slashes.
    enum class Source { Walk, Operand, List };
    // Reads path, then hands the file to report, in the order of the calls.
    // Once output has failed, nothing more is read or reported.
    void read(std::string path, std::string name, std::optional<DigestAlgorithm> digest, Source source, Report report,
              Listed listed = {}) {
        if (output.failed()) return;
        const bool operand = source == Source::Operand;
        // A walk's entry may have become a pipe or a device since its folder
        // was listed: only a regular file is read, as the folder promised.
        const FileKinds kinds = source == Source::Walk ? FileKinds::RegularOnly : FileKinds::Any;
        auto file = std::make_shared<File>(File{std::move(path),
                                                std::move(name),
                                                digest,
                                                source == Source::List,
                                                {},
                                                {&progress_, readers_ == 0},
                                                std::move(listed)});
        pool_.add(
            [file, operand, kinds] {
                if (output.failed()) return;
                const Reading reading = file->reading.reading();
                const Wanted wanted = wantedBy(file->digest);
                if (operand) {
                    file->outcome = checksumOperand(file->path, wanted, reading);
                    return;
                }
                file->outcome = checksumListed(file->path, file->name, wanted, reading, file->listEntry, kinds);
                // A relative name is looked up from the current folder, then
                // (as SFV tools do) from the list's.
                Outcome& r = file->outcome;
                if (!r.ok && r.number == ENOENT && !file->listed.fallback.empty()) {
                    Outcome second = checksumListed(file->listed.fallback, file->name, wanted, reading, true);
                    if (second.ok || second.number != ENOENT) {
                        r = std::move(second);
                        file->path = file->listed.fallback;
                    }
                }
                tryOthers(*file, reading);
            },
            [this, file, report = std::move(report)] {
                if (output.failed()) return;
                report(*file);
                progress_.fileDone();
            });
    }
    // Something said in its place among the files.
    void say(std::function<void()> message) {
        pool_.add({}, [message = std::move(message)] {
            if (!output.failed()) message();
        });
    }
    // Everything read and reported.
    void finish() {
        pool_.finish();
        progress_.erase();
    }
    // Everything read, reported and written out, before the run waits for a
    // person to type more.
    void catchUp() {
        finish();
        output.flush();
    }

private:
    void whileWaiting() {
        // Lines already known are shown while a long file is read.
        output.flush();
        progress_.refresh();
    }

    RunProgress progress_;
    unsigned readers_;
    OrderedPool pool_;
};

// A pipe, device or socket in a folder is passed over; that changes no status.
void skipNotRegular(const std::string& name) { warn(escapeName(name) + ": not a regular file; skipped"); }

void printLine(const Options& o, const Outcome& r, const std::string& name, int& status) {
    const std::string_view tag = o.digest ? digestTag(*o.digest) : std::string_view("CRC32");
    if (!r.ok) {
        if (r.number == kNotRegularFile) {
            skipNotRegular(name);
            return;
        }
        reportError(name, r.description);
        status = std::max(status, kExitFailed);
        return;
    }
    // SFV lists carry upper-case checksums by custom.
    const bool upper = o.upper || o.style == OutputStyle::Sfv;
    const std::optional<std::string> line =
        formatLine(o.style, upper ? r.upperHex : toLower(r.upperHex), name, tag, o.zero);
    if (!line) {
        warn(escapeName(name) + ": " + kSfvCannotHold);
        status = kExitError;
        return;
    }
    put(*line);
}

// One file named on the command line, read on this thread with its own
// progress line: the single big file keeps the one fast path.
int printOneSum(const Options& o, const ProgressPolicy& progress) {
    const std::string& f = o.files.front();
    Outcome r;
    {
        const auto meter = progress.start(f);
        r = checksumOperand(f, wantedBy(o.digest), meter ? Reading{advanceMeter, meter.get()} : Reading{});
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
                run.read(std::move(path), std::move(step.name), o.digest, ManyFiles::Source::Walk, report);
                break;
            }
            case WalkStep::Kind::Unreadable:
                run.say([&status, name = std::move(step.name), error = step.error] {
                    reportError(name, sys::errorText(error));
                    status = std::max(status, kExitFailed);
                });
                break;
            case WalkStep::Kind::Loop:
                run.say([name = std::move(step.name), target = std::move(step.loopTarget)] {
                    warn(escapeName(name) + ": link back to " + escapeName(target) + "; not followed");
                });
                break;
            case WalkStep::Kind::NotRegular: run.say([name = std::move(step.name)] { skipNotRegular(name); }); break;
            case WalkStep::Kind::BadName:
                run.say([&status, name = std::move(step.name)] {
                    reportError(name, "a name in this folder cannot be written as UTF-8; that entry was skipped");
                    status = std::max(status, kExitFailed);
                });
                break;
        }
        return !output.failed();
    });
}

int printSums(const Options& o, const ProgressPolicy& progress) {
    if (o.files.size() == 1 && !o.recursive) return printOneSum(o, progress);
    int status = kExitOk;
    ManyFiles run(o, progress);
    const ManyFiles::Report report = [&](ManyFiles::File& file) { printLine(o, file.outcome, file.name, status); };
    for (const auto& f : o.files) {
        if (output.failed()) break;
        if (o.recursive && f != "-") {
            const sys::Inspected what = sys::inspect(f, true);
            if (what.error == 0 && what.kind == sys::EntryKind::Folder) {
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
    std::vector<DigestAlgorithm> wanted, lacking;
    for (const DigestAlgorithm a : candidates) (digestAvailable(a) ? wanted : lacking).push_back(a);
    if (!candidates.empty() && wanted.empty()) {
        warn(notAvailable(lacking.front()));
        return kExitError;
    }
    // The most likely algorithm first, the others only when it does not
    // match, in a second read; what cannot be read twice (standard input, a
    // pipe) is read once for all of them.
    const sys::Inspected what = file == "-" ? sys::Inspected{} : sys::inspect(file, true);
    const bool twice = file != "-" && what.error == 0 && what.kind == sys::EntryKind::File && wanted.size() > 1;
    // Reads file for the algorithms of pass (none: the CRC-32); false when
    // it could not be read.
    bool match = false;
    const auto check = [&](Wanted pass) {
        Outcome r;
        {
            const auto meter = progress.start(file);
            r = checksumOperand(file, pass, meter ? Reading{advanceMeter, meter.get()} : Reading{});
        }
        if (!r.ok) {
            reportError(file, r.description);
            return false;
        }
        // Equal after both are upper-cased, as the window compares.
        match = pass.empty() ? toUpper(o.expected) == r.upperHex : matchingDigest(o.expected, r.digests).has_value();
        return true;
    };
    const Wanted all(wanted);
    if (!check(twice ? all.first(1) : all)) return kExitFailed;
    if (!match && twice && !check(all.subspan(1))) return kExitFailed;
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

// A listed file that could not be read, as sha256sum -c says it.
void reportListed(std::string_view name, const std::string& description) {
    writeError("velko-crc32sum: " + quoteName(name) + ": " + description + "\n");
}

// Checks every entry of one list, reading the files with the run's pool and
// reporting in list order; true when all were good. As sha256sum -c:
// improperly formatted lines are counted and warned about once (each with
// --warn) and fail the check only with --strict.
bool checkList(const std::string& listPath, const Options& o, ManyFiles& run) {
    FdCloser list;
    if (listPath == "-") {
        list.fd = kStandardInput;
    } else {
        const sys::Opened opened = sys::openForReading(listPath);
        if (opened.fd < 0) {
            reportListed(listPath, sys::errorText(opened.error));
            return false;
        }
        list.fd = opened.fd;
    }
    // Names are looked up from the current folder, then from the list's.
    std::string folder;
    if (listPath != "-") folder = listPath.substr(0, sys::folderLength(listPath));
    const std::string shownList = quoteName(listPath == "-" ? "standard input" : listPath);
    const std::string lineKind = std::string(o.digest ? digestTag(*o.digest) : "CRC32") + " checksum line";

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
    struct Counts {
        std::size_t entries = 0, verified = 0, mismatched = 0, unreadable = 0, malformed = 0, unchecked = 0,
                    distrusted = 0;
    } counts;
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
                // Nothing more is said of a list whose signature is BAD.
                if (distrusted) continue;
                run.say([&, line = e.line] {
                    if (o.warn) warn(shownList + ": " + std::to_string(line) + ": improperly formatted " + lineKind);
                    ++counts.malformed;
                });
                continue;
            case ChecklistReader::Kind::Entry: break;
        }
        ++counts.entries;
        std::string name = std::move(e.entry.name);
        if (distrusted) {
            run.say([&, name] {
                if (!o.status) put(verdictLine(name, "FAILED (not checked: the list's signature is BAD)"));
                ++counts.distrusted;
            });
            continue;
        }
        std::vector<DigestAlgorithm> digests = entryDigests(e.entry, o.digest);
        // Only what this system computes (Windows' CNG lacks some).
        const std::vector<DigestAlgorithm> all = digests;
        std::erase_if(digests, [](DigestAlgorithm a) { return !digestAvailable(a); });
        if (!all.empty() && digests.empty()) {
            run.say([&, name, algorithm = all.front()] {
                warn(escapeName(name) + ": " + notAvailable(algorithm));
                ++counts.unchecked;
            });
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
                Outcome& r = file.outcome;
                const std::string& shown = file.name;
                if (!r.ok) {
                    if (r.number == ENOENT && o.ignoreMissing) return;
                    reportListed(shown, r.description);
                    if (!o.status) put(verdictLine(shown, "FAILED open or read"));
                    ++counts.unreadable;
                    return;
                }
                ++counts.verified;
                const bool match = r.upperHex == file.listed.expected;
                if (!match) ++counts.mismatched;
                if (!o.status && !(match && o.quiet)) put(verdictLine(shown, match ? "OK" : "FAILED"));
            },
            std::move(listed));
    }
    run.finish();

    if (listFailed || output.failed()) return false;
    if (counts.entries == 0) {
        warn(shownList + ": no properly formatted checksum lines found");
        return false;
    }
    if (!o.status) {
        if (counts.malformed)
            warn("WARNING: " + plural(counts.malformed, "line is", "lines are") + " improperly formatted");
        if (counts.unreadable)
            warn("WARNING: " + plural(counts.unreadable, "listed file", "listed files") + " could not be read");
        if (counts.mismatched)
            warn("WARNING: " + plural(counts.mismatched, "computed checksum", "computed checksums") + " did NOT match");
        if (counts.unchecked)
            warn("WARNING: " + plural(counts.unchecked, "listed file was", "listed files were") +
                 " not checked: the digest is not available on this system");
        if (counts.distrusted)
            warn("WARNING: " + plural(counts.distrusted, "listed file was", "listed files were") +
                 " not checked: the list's signature is BAD");
    }
    if (distrusted) return false;
    if (counts.verified == 0 && counts.unreadable == 0 && o.ignoreMissing) warn(shownList + ": no file was verified");
    if (o.requireSignature && signedList.trust != SignedList::Trust::Good) return false;
    return counts.verified > 0 && counts.mismatched == 0 && counts.unreadable == 0 &&
           (counts.malformed == 0 || !o.strict) && counts.unchecked == 0;
}

int usageError(const std::string& message) {
    sys::writeErr("velko-crc32sum: " + message + "\nTry 'velko-crc32sum --help' for more information.\n");
    return kExitError;
}

}  // namespace

int main(int argc, char** argv) {
    const ParsedOptions parsed = parseOptions(sys::start(argc, argv));
    if (!parsed.ok) return usageError(parsed.error);
    // A digest named by -a that this system does not compute is refused
    // before any file is read.
    if (parsed.options.algorithmGiven && parsed.options.digest && !digestAvailable(*parsed.options.digest)) {
        warn(notAvailable(*parsed.options.digest));
        return kExitError;
    }
    if (parsed.options.signatureAsked() && !signaturesChecked())
        return usageError(
            "this build cannot check signatures (there is no OpenPGP verifier on Windows); "
            "--signature, --keyring and --require-signature are not available");

    output.setLineByLine(sys::outputIsTerminal());
    Options o = parsed.options;
    if (o.jobs == 0) o.jobs = defaultJobs(std::max(1u, std::thread::hardware_concurrency()));

    const ProgressPolicy progress;
    int status = kExitOk;
    switch (o.mode) {
        case Mode::Help: put(kHelp); break;
        case Mode::Version: put("velko-crc32sum " VELKO_VERSION "\n"); break;
        case Mode::Sum: status = printSums(o, progress); break;
        case Mode::Expect: status = expect(o, progress); break;
        case Mode::Check: {
            ManyFiles run(o, progress);
            for (const auto& list : o.files)
                if (!output.failed() && !checkList(list, o, run)) status = kExitFailed;
            break;
        }
    }
    output.flush();
    if (const int error = sys::finishOutput(); error != 0) {
        // As coreutils' tools say it.
        warn("write error: " + sys::errorText(error));
        return kExitFailed;
    }
    return status;
}
