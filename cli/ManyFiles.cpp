#include "cli/ManyFiles.h"

#include <cerrno>

#include "cli/Output.h"
#include "cli/System.h"
#include "common/AsciiCase.h"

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

// The other algorithms of a checksum's length, after the most likely one
// did not match: one more read of the same file (a regular file only: a pipe
// is not there twice). The first result stands unless one of them matches.
void tryOthers(ManyFiles::File& file, Reading reading) {
    Outcome& r = file.outcome;
    if (!r.ok || file.listed.others.empty() || r.upperHex == file.listed.expected) return;
    const sys::Inspected what = sys::inspect(file.path, true);
    if (what.error != 0 || what.kind != sys::EntryKind::File) return;
    const Outcome again = checksumPath(file.path, file.listed.others, reading);
    if (!again.ok) return;
    for (const DigestValue& v : again.digests)
        if (ascii::upper(v.hex) == file.listed.expected) r.upperHex = file.listed.expected;
}

}  // namespace

ManyFiles::ManyFiles(const Options& o, const ProgressPolicy& policy)
    : progress_(policy),
      readers_(o.jobs > 1 ? o.jobs : 0),
      // A few hundred small results at most: enough that readers seldom
      // wait for the walk or the walk for them.
      pool_(readers_, 32 * std::size_t{o.jobs} + 16, [this] { whileWaiting(); }) {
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
                     Report report, Listed listed, std::shared_ptr<const sys::FolderHandle> folder, std::size_t leaf) {
    if (output.failed()) return;
    Piece& piece = takePiece();
    File& file = piece.file;
    file.path = std::move(path);
    file.name = std::move(name);
    file.digest = digest;
    file.listEntry = source == Source::List;
    file.outcome = {};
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
            const OpenFrom from{file.folder ? file.folder->fd() : -1, file.leaf};
            file.outcome = checksumListed(file.path, file.name, wanted, reading, file.listEntry, p->kinds, from);
            // A relative name is looked up from the current folder, then
            // (as SFV tools do) from the list's.
            Outcome& r = file.outcome;
            if (!r.ok && r.number == ENOENT && !file.listed.fallback.empty()) {
                Outcome second = checksumListed(file.listed.fallback, file.name, wanted, reading, true);
                if (second.ok || second.number != ENOENT) {
                    r = std::move(second);
                    file.path = file.listed.fallback;
                }
            }
            tryOthers(file, reading);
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
