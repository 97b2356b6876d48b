/*
 * Gives one file's CRC-32 or digests as a SumResult, choosing the CRC-32 when no digest is wanted.
 * The reader passes each block to a DigestSink, and its final status is then turned into the
 * result. checksumListed goes through checksumPath, which opens the file a second time and hands
 * it to checksumOpen when the first read met an early end.
 */
#include "engine/PathSum.h"

#include <algorithm>
#include <cerrno>

#include "common/AsciiCase.h"
#include "common/HostError.h"
#include "engine/System.h"

namespace {

SumResult resultOf(const FileCrcResult& r) {
    SumResult o;
    switch (r.status) {
        case FileCrcResult::Status::Ok:
            o.ok = true;
            o.upperHex = r.text;
            o.bytes = r.bytes;
            break;
        case FileCrcResult::Status::Failed:
            o.number = r.errorNumber;
            o.description = r.errorDescription;
            break;
        // number stays 0 here, so a caller tells a stop from a failure by this flag alone.
        case FileCrcResult::Status::Abandoned: o.abandoned = true; break;
    }
    return o;
}

// Where the reader hands the bytes of a file whose digests are wanted.
struct DigestSink {
    DigestSet digests;
    std::size_t keptIfRereadable = kAllWanted;
    static void consume(void* self, const std::uint8_t* data, std::size_t size) {
        static_cast<DigestSink*>(self)->digests.update(data, size);
    }
    static void opened(void* self, bool rereadable) {
        auto* sink = static_cast<DigestSink*>(self);
        if (rereadable) sink->digests.keepFirst(sink->keptIfRereadable);
    }
};

// The digests are finished only after a complete read. front() needs at least one of them, so
// callers come here only when wanted is not empty.
SumResult digestResult(const FileCrcResult& r, DigestSink& sink) {
    SumResult o = resultOf(r);
    if (o.ok) {
        o.digests = sink.digests.finish();
        o.upperHex = ascii::upper(o.digests.front().hex);
    }
    return o;
}

SumResult notRegular() {
    SumResult o;
    o.number = kNotRegularFile;
    o.description = "not a regular file";
    return o;
}

}  // namespace

SumResult checksumOpen(int fd, Wanted wanted, ReadHook hook) {
    if (!wanted.empty()) {
        DigestSink sink{DigestSet(wanted)};
        // Without an opened callback, every digest wanted is computed.
        const ByteSink bytes{&DigestSink::consume, &sink};
        return digestResult(streamBytes(fd, bytes, hook.keepGoing, hook.context), sink);
    }
    return resultOf(streamCrc32(fd, hook.keepGoing, hook.context));
}

SumResult checksumPath(const std::string& path, Wanted wanted, ReadHook hook, FileKinds kinds, OpenFrom from,
                       std::size_t keptIfRereadable) {
    // Declared out here because opened may refer to it for the whole call. With path "a/b/c.txt"
    // and leaf 4, the reader is given "c.txt" to look up within the folder.
    std::string leafName;
    if (from.folder >= 0) leafName = path.substr(from.leaf);
    const std::string& opened = from.folder >= 0 ? leafName : path;
    SumResult r;
    if (!wanted.empty()) {
        DigestSink sink{DigestSet(wanted), keptIfRereadable};
        const ByteSink bytes{&DigestSink::consume, &sink, &DigestSink::opened};
        r = digestResult(fileBytes(opened, bytes, hook.keepGoing, hook.context, kinds, from.folder), sink);
    } else {
        r = resultOf(fileCrc32(opened, hook.keepGoing, hook.context, nullptr, kinds, from.folder));
    }
    if (!r.ok && r.number == HostErrors::InputPastEndOfFile) {
        // This opening uses the whole path even when a folder was given. The second read starts
        // with fresh digests, so nothing of the short read gets into them.
        const os::Opened again = kinds == FileKinds::RegularOnly ? os::openRegularFile(path) : os::openForReading(path);
        if (again.notRegular) return notRegular();
        if (again.fd < 0) {
            SumResult failed;
            failed.number = again.error;
            failed.description = os::errorText(again.error);
            return failed;
        }
        r = checksumOpen(again.fd, wanted, hook);
        // checksumOpen leaves the descriptor open, so it is closed here, whether the read
        // succeeded or not.
        os::closeFile(again.fd);
    }
    return r;
}

SumResult checksumListed(const std::string& path, const std::string& name, Wanted wanted, ReadHook hook,
                         FileKinds kinds, std::size_t keptIfRereadable) {
    SumResult r = checksumPath(path, wanted, hook, kinds, {}, keptIfRereadable);
    // The size test keeps the offset below from wrapping when name is longer than path.
    if (!r.ok && r.number == ENOENT && name.find('\\') != std::string::npos && path.size() >= name.size()) {
        std::string slashed = path;
        // Only the listed name at the end is changed: path "x\y/a\b" with name "a\b" starts at
        // offset 4 and gives "x\y/a/b".
        std::replace(slashed.begin() + static_cast<std::ptrdiff_t>(slashed.size() - name.size()), slashed.end(), '\\',
                     '/');
        SumResult second = checksumPath(slashed, wanted, hook, kinds, {}, keptIfRereadable);
        // A second ENOENT keeps the first result. Any other outcome replaces it, even an abandoned
        // read, whose number is 0.
        if (second.ok || second.number != ENOENT) r = std::move(second);
    }
    return r;
}
