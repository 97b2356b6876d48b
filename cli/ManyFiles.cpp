#include "cli/ManyFiles.h"

#include "cli/Output.h"
#include "cli/System.h"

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
                     Report report, std::shared_ptr<const os::FolderHandle> folder, std::size_t leaf) {
    if (output.failed()) return;
    Piece& piece = takePiece();
    File& file = piece.file;
    file.path = std::move(path);
    file.name = std::move(name);
    file.digest = digest;
    file.listEntry = false;
    file.folder = std::move(folder);
    file.leaf = leaf;
    piece.report = std::move(report);
    piece.operand = source == Source::Operand;
    // A walk's entry may have become a pipe or a device since its folder
    // was listed: only a regular file is read, as the folder promised.
    piece.kinds = source == Source::Walk ? FileKinds::RegularOnly : FileKinds::Any;
    add(piece);
}

void ManyFiles::check(ListedEntry entry, Report report) {
    if (output.failed()) return;
    Piece& piece = takePiece();
    File& file = piece.file;
    file.entry = std::move(entry);
    file.listEntry = true;
    piece.report = std::move(report);
    piece.operand = false;
    piece.kinds = FileKinds::Any;
    add(piece);
}

void ManyFiles::add(Piece& piece) {
    File& file = piece.file;
    file.outcome = {};
    file.checked = {};
    file.reading = {&progress_, readers_ == 0};
    // Both hold only a pointer, so the pool stores them without allocating.
    pool_.add(
        [p = &piece] {
            if (output.failed()) return;
            File& file = p->file;
            const Reading reading = file.reading.reading();
            if (file.listEntry) {
                file.checked = checkEntry(file.entry, reading, p->kinds);
                return;
            }
            const Wanted wanted = wantedBy(file.digest);
            if (p->operand) {
                file.outcome = checksumOperand(file.path, wanted, reading);
                return;
            }
            const OpenFrom from{file.folder ? file.folder->fd() : -1, file.leaf};
            file.outcome = checksumPath(file.path, wanted, reading, p->kinds, from);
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
