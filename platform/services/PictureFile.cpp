#include "platform/services/PictureFile.h"

#include <QFileInfo>
#include <QImageReader>
#include <QResource>

#ifdef __linux__
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

// A picture stored uncompressed in the program's resources is read straight
// from the program's mapped file, whose pages then stay resident beside the
// decoded copy (1 MB for the background). Once it is read they are given
// back; a later read finds them in the page cache again. Only resources
// compiled into a loaded program or library are: one registered from memory
// of the program's own would lose its bytes.
void releaseResourcePages(const QString& path)
{
#ifdef __linux__
    if (!path.startsWith(QLatin1Char(':')))
        return;
    const QResource resource(path);
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression || !resource.data())
        return;
    Dl_info image{};
    if (::dladdr(resource.data(), &image) == 0)
        return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(resource.data());
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t last = (begin + static_cast<std::uintptr_t>(resource.size())) / page * page;
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);  // only advice
#else
    (void)path;
#endif
}

QImage readFromFile(const QString& path)
{
    if (path.isEmpty())
        return {};
    QImageReader byName(path, QFileInfo(path).suffix().toLower().toLatin1());
    byName.setAutoDetectImageFormat(false);
    QImage image = byName.read();
    if (image.isNull())
        image.load(path);
    // Set before the image is shared: setting it later copies every pixel.
    image.setText("source", path);
    releaseResourcePages(path);
    return image;
}

}  // namespace

struct PictureReadAhead::Shared {
    enum class State { Waiting, Reading, Done };
    struct Entry {
        QString path;
        State state = State::Waiting;
        QImage image;
    };

    explicit Shared(const QStringList& paths)
    {
        for (const QString& path : paths)
            if (!path.isEmpty() &&
                std::none_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.path == path; }))
                entries.push_back({path, State::Waiting, QImage()});
    }

    // The worker: every file nobody has asked for yet, in order.
    void run()
    {
        std::unique_lock lock(mutex);
        for (Entry& e : entries) {
            if (stopping)
                return;
            if (e.state == State::Waiting)
                read(e, lock);
        }
    }

    // The picture of a named path, or nothing for a path not named.
    std::optional<QImage> take(const QString& path)
    {
        std::unique_lock lock(mutex);
        const auto e = std::find_if(entries.begin(), entries.end(), [&](const Entry& x) { return x.path == path; });
        if (e == entries.end())
            return std::nullopt;
        if (e->state == State::Waiting)
            read(*e, lock);  // not reached yet: the caller reads it rather than wait
        else
            done.wait(lock, [&] { return e->state == State::Done; });
        return e->image;
    }

    // Reads e's file with the lock let go; whoever marks it Reading reads it.
    void read(Entry& e, std::unique_lock<std::mutex>& lock)
    {
        e.state = State::Reading;
        lock.unlock();
        QImage image;
        try {
            image = readFromFile(e.path);
        } catch (...) {  // out of memory: a picture that cannot be read
        }
        lock.lock();
        e.image = std::move(image);
        e.state = State::Done;
        done.notify_all();
    }

    std::mutex mutex;
    std::condition_variable done;
    std::vector<Entry> entries;  // never resized once made: readers hold references
    bool stopping = false;
    std::thread worker;
};

namespace {

// The read-aheads alive, oldest first.
std::mutex liveMutex;
std::vector<std::shared_ptr<PictureReadAhead::Shared>>& live()
{
    static std::vector<std::shared_ptr<PictureReadAhead::Shared>> readAheads;
    return readAheads;
}

}  // namespace

PictureReadAhead::PictureReadAhead(const QStringList& paths) : shared_(std::make_shared<Shared>(paths))
{
    shared_->worker = std::thread([shared = shared_] { shared->run(); });
    const std::lock_guard lock(liveMutex);
    live().push_back(shared_);
}

PictureReadAhead::~PictureReadAhead()
{
    {
        const std::lock_guard lock(liveMutex);
        auto& all = live();
        all.erase(std::remove(all.begin(), all.end(), shared_), all.end());
    }
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->worker.join();
}

QImage readPictureFile(const QString& path)
{
    if (path.isEmpty())
        return {};
    std::vector<std::shared_ptr<PictureReadAhead::Shared>> readAheads;
    {
        const std::lock_guard lock(liveMutex);
        readAheads = live();
    }
    for (auto r = readAheads.rbegin(); r != readAheads.rend(); ++r)
        if (std::optional<QImage> image = (*r)->take(path))
            return *image;
    return readFromFile(path);
}
