#pragma once

#include "engine/FileReader.h"
#include "platform/controls/AniGif.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

// Shows how far a long checksum has come: once a checksum has run for about a
// second, the window's title, the busy animation's tooltip and its value
// for screen readers carry its percentage; all go back to their designed texts when it ends, however it
// ends. Only files whose reader reports a size (regular files) get a
// percentage.
class ChecksumProgress {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The clock is read once per this many blocks, because reading it costs
    // about as much as hashing a block.
    static constexpr std::uint64_t kBlocksPerCheck = 32;
    static constexpr std::chrono::milliseconds kQuietTime{1000};

    // Remembers the designed title of window and tooltip of busy.
    ChecksumProgress(QWidget* window, AniGif* busy);

    // The title shown while a checksum is percent done.
    QString titleFor(int percent) const;
    static QString tipFor(int percent);

    // One running checksum, from before its first block to its end. Runs
    // nest (a checksum started while another yields); the innermost shows.
    class Run {
    public:
        explicit Run(ChecksumProgress& progress);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

        // Called after every block, with how far the reader has come.
        void blockDone(const ReadProgress& progress)
        {
            if (++blocks_ % kBlocksPerCheck == 0)
                check(progress);
        }

    private:
        friend class ChecksumProgress;
        void check(const ReadProgress& progress);

        ChecksumProgress& progress_;
        std::uint64_t blocks_ = 0;
        std::chrono::steady_clock::time_point start_;
        bool pastQuietTime_ = false;
        int shown_ = -1;
    };

private:
    // Tests replace the clock through tests/support/AppTestAccess.h.
    friend class AppTestAccess;
    // Replaces the clock; an empty one restores the steady clock.
    static void setClock(Clock clock);

    void show(Run& run, int percent);
    void restore();

    QPointer<QWidget> window_;
    QPointer<AniGif> busy_;
    QString title_;
    QString tip_;
    std::vector<Run*> runs_;
};
