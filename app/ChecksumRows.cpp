/*
 * Decides which running checksum may still act, using one growing number per row. A job takes the
 * next number of its row when it starts and is current only while that number is the newest and
 * the window exists. The reader asks after every block, so an overtaken job stops in the middle of
 * a file. All three public reads go through one private read and differ in whether a failure is
 * shown and a CRC-32 computed. The busy state is counted across the jobs of all rows.
 */
#include "app/ChecksumRows.h"

#include "engine/FileReader.h"

#include <optional>

namespace {

struct Reading {
    const ChecksumRows::Job* job;
    ChecksumProgress::Run* progress;  // null: no percentage
    bool sized = false;               // the reader reported a size
};

// Asked after every block: the checksum goes on only while its job is
// current.
bool keepReading(void* context, const ReadProgress& read)
{
    auto* r = static_cast<Reading*>(context);
    // Stays true once any block has reported a size; read returns it as regularFile.
    r->sized = r->sized || read.total.has_value();
    const bool keep = r->job->current();
    if (keep && r->progress)
        r->progress->blockDone(read);
    return keep;
}

}  // namespace

ChecksumRows::ChecksumRows(View& view, std::unique_ptr<ChecksumProgress> progress)
    : view_(view), progress_(std::move(progress))
{
}

ChecksumRows::~ChecksumRows() = default;

ChecksumRows::Job ChecksumRows::start(Row row)
{
    return Job(*this, row);
}

// Covers the clipboard row as well. Numbers only grow, so no job taken earlier can become current
// again.
void ChecksumRows::overtakeAll()
{
    for (std::uint64_t& latest : latest_)
        ++latest;
}

// Raises this row alone: unlike starting a first-row job, overtaking Row::First leaves clipboard
// jobs current.
void ChecksumRows::overtake(Row row)
{
    ++latest_[static_cast<int>(row)];
}

// With latest_ at 4, the new job gets 5 and the job holding 4 is no longer current.
ChecksumRows::Job::Job(ChecksumRows& rows, Row row)
    : rows_(rows), row_(static_cast<int>(row)), number_(++rows.latest_[row_])
{
    if (row == Row::First)
        ++rows.latest_[static_cast<int>(Row::Clipboard)];
}

// Gives up the busy state however the command ends, including by an exception or an early return.
ChecksumRows::Job::~Job()
{
    idle();
}

bool ChecksumRows::Job::current() const
{
    return !rows_.view_.gone() && rows_.latest_[row_] == number_;
}

void ChecksumRows::Job::busy()
{
    if (holdsBusy_)
        return;
    // Shown before the count and the flag change, so if showBusy throws, this job holds nothing
    // that it would later release.
    if (rows_.busyJobs_ == 0)
        rows_.view_.showBusy(true);
    ++rows_.busyJobs_;
    holdsBusy_ = true;
}

void ChecksumRows::Job::idle()
{
    if (!holdsBusy_)
        return;
    // Cleared first, so the destructor's call after an explicit idle() does not count down twice.
    // With two jobs holding, the first release goes from 2 to 1 and the animation stays.
    holdsBusy_ = false;
    if (--rows_.busyJobs_ == 0) {
        // The destructor calls this, and an exception leaving a destructor would terminate the
        // program.
        try {
            rows_.view_.showBusy(false);
        } catch (...) {
            // A failed hide is skipped like any other handler step.
        }
    }
}

ChecksumRows::Checksum ChecksumRows::Job::checksum(const QByteArray& nativePath, const ByteSink* sink)
{
    Failure failure;
    Checksum crc = read(nativePath, sink, &failure);
    if (crc.outcome != Checksum::Outcome::Failed)
        return crc;
    // The message box gives the platform's number too.
    rows_.view_.showFailure(QStringLiteral("%1 - %2").arg(failure.number).arg(failure.description));
    // The person may have started something newer while the failure showed.
    if (!current()) {
        end();
        // A default Checksum is Abandoned, so the caller sees the same result as when the read
        // itself was overtaken.
        return {};
    }
    return crc;
}

ChecksumRows::Checksum ChecksumRows::Job::checksumQuietly(const QByteArray& nativePath, const ByteSink* sink,
                                                          QString* failure)
{
    Failure failed;
    Checksum crc = read(nativePath, sink, &failed);
    // Written after every outcome, so a successful read leaves an empty text here.
    if (failure)
        *failure = failed.description;
    return crc;
}

ChecksumRows::Checksum ChecksumRows::Job::bytesQuietly(const QByteArray& nativePath, const ByteSink& sink,
                                                       QString* failure)
{
    Failure failed;
    Checksum read = this->read(nativePath, &sink, &failed, false);
    if (failure)
        *failure = failed.description;
    return read;
}

ChecksumRows::Checksum ChecksumRows::Job::read(const QByteArray& nativePath, const ByteSink* sink, Failure* failure,
                                               bool crc)
{
    // A job overtaken before its read does not open the file.
    if (!current()) {
        end();
        return {};
    }
    FileCrcResult result;
    Reading reading{this, nullptr};
    {
        // The percentage is gone before any failure is shown.
        std::optional<ChecksumProgress::Run> progress;
        if (rows_.progress_)
            progress.emplace(*rows_.progress_);
        reading.progress = progress ? &*progress : nullptr;
        // Without a CRC-32 the sink is dereferenced and must not be null; bytesQuietly, the one
        // caller that passes false, takes it by reference.
        result = crc ? fileCrc32(nativePath.toStdString(), &keepReading, &reading, sink)
                     : fileBytes(nativePath.toStdString(), *sink, &keepReading, &reading);
    }
    switch (result.status) {
    case FileCrcResult::Status::Ok: return {Checksum::Outcome::Ok, QString::fromStdString(result.text), reading.sized};
    case FileCrcResult::Status::Abandoned: end(); return {};
    case FileCrcResult::Status::Failed: break;
    }
    *failure = {result.errorNumber, QString::fromLocal8Bit(result.errorDescription)};
    return {Checksum::Outcome::Failed, QString()};
}
