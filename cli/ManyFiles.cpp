#include "cli/ManyFiles.h"

#include <cerrno>

#include "cli/Output.h"
#include "cli/System.h"
#include "common/AsciiCase.h"
#include "engine/Candidates.h"

namespace crcsum {

void RunProgress::fileDone() {
    ++files_;
    tick();
}

void RunProgress::tick() {
    if (!meter_) return;
    label();
    meter_->reached(bytes_.load(std::memory_order_relaxed), std::nullopt);
}

void RunProgress::refresh() {
    if (!meter_) return;
    tick();
    meter_->refresh();
}

void RunProgress::label() {
    if (files_ == labelled_) return;
    labelled_ = files_;
    meter_->setLabel(std::to_string(files_) + (files_ == 1 ? " file" : " files"));
}

bool RunReading::advance(void* context, const ReadProgress& progress) {
    auto* self = static_cast<RunReading*>(context);
    // A second read of the same file (another algorithm) starts again at 0:
    // only bytes beyond the first read's are new.
    if (progress.done > self->seen) self->seen = progress.done;
    const bool atEnd = progress.total && progress.done >= *progress.total;
    if (self->onMainThread || atEnd || self->seen - self->counted >= kAddEvery) self->settle();
    if (self->onMainThread) self->run->tick();
    // Output that has failed ends the run: a file still being read (or
    // waited on) is given up.
    return !output.failed();
}

void RunReading::settle() {
    if (seen == counted || !run->counting()) return;
    run->addBytes(seen - counted);
    counted = seen;
}

namespace {

// A file a list names, from the current folder, then (as SFV tools do) from
// the list's; the path it was found at is kept.
Outcome readListed(ManyFiles::File& file, Wanted wanted, Reading reading, FileKinds kinds) {
    Outcome r = checksumListed(file.path, file.name, wanted, reading, true, kinds);
    if (!r.ok && r.number == ENOENT && !file.listed.fallback.empty()) {
        Outcome second = checksumListed(file.listed.fallback, file.name, wanted, reading, true, kinds);
        if (second.ok || second.number != ENOENT) {
            r = std::move(second);
            file.path = file.listed.fallback;
        }
    }
    return r;
}

// Checks a list's entry: its candidates tried as nextRead says, the most
// likely first. Whether the file can be read again is learnt from the first
// read, which takes only a regular file: anything else (a pipe, a device)
// is read once, for every candidate.
void checkListed(ManyFiles::File& file, Reading reading, FileKinds kinds) {
    const ManyFiles::Listed& listed = file.listed;
    Outcome& r = file.outcome;
    if (listed.candidates.empty()) {
        r = readListed(file, {}, reading, kinds);
        file.matched = r.ok && ascii::equalIgnoringCase(r.upperHex, listed.expected);
        return;
    }
    Standing s = standing(listed.candidates, listed.expected, {});
    const bool several = listed.candidates.size() > 1;
    r = readListed(file, nextRead(s, true), reading, several ? FileKinds::RegularOnly : kinds);
    if (several && !r.ok && r.number == kNotRegularFile) r = readListed(file, nextRead(s, false), reading, kinds);
    if (!r.ok) return;
    std::vector<DigestValue> computed = std::move(r.digests);
    s = standing(listed.candidates, listed.expected, computed);
    // The others, in one more read; the first result stands unless one of
    // them matches.
    if (const std::vector<DigestAlgorithm> more = nextRead(s, true); !more.empty()) {
        const Outcome again = readListed(file, more, reading, FileKinds::RegularOnly);
        if (again.ok) {
            computed.insert(computed.end(), again.digests.begin(), again.digests.end());
            s = standing(listed.candidates, listed.expected, computed);
        }
    }
    r.digests = std::move(computed);
    file.matched = s.match.has_value();
}

}  // namespace

ManyFiles::ManyFiles(const Options& o, const ProgressPolicy& policy)
    : progress_(policy),
      readers_(poolReaders(o.jobs)),
      pool_(readers_, poolWindow(o.jobs), [this] { whileWaiting(); }) {
    output.setBeforeWrite([this] { progress_.erase(); });
}

ManyFiles::~ManyFiles() { output.setBeforeWrite({}); }

ManyFiles::Piece& ManyFiles::takePiece() {
    if (spare_.empty()) return *pieces_.emplace_back(std::make_unique<Piece>());
    Piece* piece = spare_.back();
    spare_.pop_back();
    return *piece;
}

void ManyFiles::read(std::string path, std::string name, std::optional<DigestAlgorithm> digest, Source source,
                     Report report, Listed listed, std::shared_ptr<const os::FolderHandle> folder, std::size_t leaf) {
    if (output.failed()) return;
    Piece& piece = takePiece();
    File& file = piece.file;
    file.path = std::move(path);
    file.name = std::move(name);
    file.digest = digest;
    file.listEntry = source == Source::List;
    file.outcome = {};
    file.matched = false;
    file.reading = {&progress_, readers_ == 0};
    file.listed = std::move(listed);
    file.folder = std::move(folder);
    file.leaf = leaf;
    piece.report = std::move(report);
    piece.operand = source == Source::Operand;
    // A walk's entry may have become a pipe or a device since its folder
    // was listed: only a regular file is read, as the folder promised.
    piece.kinds = source == Source::Walk ? FileKinds::RegularOnly : FileKinds::Any;
    // Both hold only a pointer, so the pool stores them without allocating.
    pool_.add(
        [p = &piece] {
            if (output.failed()) return;
            File& file = p->file;
            const Reading reading = file.reading.reading();
            const Wanted wanted = wantedBy(file.digest);
            if (p->operand) {
                file.outcome = checksumOperand(file.path, wanted, reading);
                return;
            }
            if (file.listEntry) {
                checkListed(file, reading, p->kinds);
                return;
            }
            const OpenFrom from{file.folder ? file.folder->fd() : -1, file.leaf};
            file.outcome = checksumListed(file.path, file.name, wanted, reading, false, p->kinds, from);
        },
        [this, p = &piece] {
            if (!output.failed()) {
                p->file.reading.settle();
                p->report(p->file);
                progress_.fileDone();
            }
            // The folder is let go here, on this thread, as soon as its
            // file is done with it.
            p->file.folder.reset();
            spare_.push_back(p);
        });
}

void ManyFiles::say(std::function<void()> message) {
    pool_.add({}, [message = std::move(message)] {
        if (!output.failed()) message();
    });
}

void ManyFiles::finish() {
    pool_.finish();
    progress_.erase();
}

void ManyFiles::catchUp() {
    finish();
    output.flush();
}

void ManyFiles::whileWaiting() {
    // Lines already known are shown while a long file is read.
    output.flush();
    progress_.refresh();
}

}  // namespace crcsum
