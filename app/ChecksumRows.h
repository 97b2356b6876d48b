#pragma once

#include "app/ChecksumProgress.h"
#include "platform/forms/StepGuard.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <utility>

struct ByteSink;

// The main window's two checksum rows (the first file, the second file) and
// the checksums that run for them. Each command that checksums takes a job
// for its row. A newer command of the same row, or Clear, overtakes every
// job of the row taken before it, and the window going away (Exit, closing
// it) ends them all: an overtaken or ended job reads no further, shows no
// failure, and none of its remaining steps runs, so a result is written
// only while it still belongs to the path on screen. The busy state shows
// while any job holds it.
class ChecksumRows {
public:
    // The clipboard box's own reads (a published checksum verified against
    // the first file) are a row too; they belong to the first file, so a
    // newer command of the first row overtakes them as well.
    enum class Row { First, Second, Clipboard };

    // What the rows need of the window.
    class View {
    public:
        virtual ~View() = default;
        // True once the window has unloaded.
        virtual bool gone() const = 0;
        virtual void showBusy(bool shown) = 0;
        // Tells the person that a file could not be read. Modal: other
        // handlers may run before it returns.
        virtual void showFailure(const QString& text) = 0;
    };

    struct Checksum {
        enum class Outcome { Ok, Failed, Abandoned };
        Outcome outcome = Outcome::Abandoned;
        QString text;              // 8 upper-case hex digits when Ok
        bool regularFile = false;  // the file had a size: it can be read again
    };

    class Job;

    // Without progress no percentage shows.
    explicit ChecksumRows(View& view, std::unique_ptr<ChecksumProgress> progress = nullptr);
    ~ChecksumRows();
    ChecksumRows(const ChecksumRows&) = delete;
    ChecksumRows& operator=(const ChecksumRows&) = delete;

    // A newer command of row: it overtakes every job of the row taken
    // before.
    Job start(Row row);
    // Clear: every job of both rows is overtaken.
    void overtakeAll();
    // Something newer for row that is no job of it (a text judged by the
    // checksum rule): every job of the row is overtaken.
    void overtake(Row row);
    // How many jobs hold the busy state now.
    int running() const { return busyJobs_; }

private:
    friend class Job;

    View& view_;
    std::unique_ptr<ChecksumProgress> progress_;
    std::uint64_t latest_[3] = {0, 0, 0};  // the newest job's number, per row
    int busyJobs_ = 0;
};

// One command's hold on its row: the command's steps, its share of the busy
// state and its checksum.
class ChecksumRows::Job {
public:
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // True while nothing has overtaken the job and the window is there.
    bool current() const;

    // Runs one step of the command with failures ignored, as a window's
    // handler does; no step runs once the job has ended or is no longer
    // current.
    template <class Step>
    Job& operator()(Step&& step)
    {
        steps_(std::forward<Step>(step));
        return *this;
    }
    // Ends the command: no later step runs.
    void end() { steps_.end(); }

    // The busy state is held from busy() until idle() or the job's end; it
    // shows from the first job's busy() until the last job's idle().
    void busy();
    void idle();

    // Checksums the file named by the exact bytes nativePath. A failure is
    // shown to the person unless the job was overtaken first. Abandoned
    // (the job was overtaken, or the window went) ends the job. With a sink,
    // the same read hands it every byte too.
    Checksum checksum(const QByteArray& nativePath, const ByteSink* sink = nullptr);
    // As checksum, but a failure is not shown: its words are returned
    // ("No such file or directory").
    Checksum checksumQuietly(const QByteArray& nativePath, const ByteSink* sink, QString* failure);
    // As checksumQuietly, but the bytes go only to sink: no CRC-32 (its
    // text stays empty).
    Checksum bytesQuietly(const QByteArray& nativePath, const ByteSink& sink, QString* failure);

private:
    friend class ChecksumRows;
    struct StillCurrent {
        const Job* job;
        bool operator()() const { return job->current(); }
    };

    struct Failure {
        int number = 0;
        QString description;
    };

    Job(ChecksumRows& rows, Row row);
    Checksum read(const QByteArray& nativePath, const ByteSink* sink, Failure* failure, bool crc = true);

    ChecksumRows& rows_;
    int row_;
    std::uint64_t number_;
    bool holdsBusy_ = false;
    HandlerSteps<StillCurrent> steps_{StillCurrent{this}};
};
