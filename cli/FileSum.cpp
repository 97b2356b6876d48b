#include "cli/FileSum.h"

#include <algorithm>
#include <cerrno>

#include "cli/System.h"
#include "engine/System.h"
#include "common/AsciiCase.h"
#include "common/HostError.h"

namespace crcsum {

namespace {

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
        o.upperHex = ascii::upper(o.digests.front().hex);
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
    return outcomeOf(streamCrc32(fd, reading.keepGoing, reading.context));
}

// What a file found in a folder is, when it turns out to be no regular file.
Outcome notRegular() { return {false, {}, {}, kNotRegularFile, "not a regular file"}; }

}  // namespace

Outcome checksumPath(const std::string& path, Wanted wanted, Reading reading, FileKinds kinds, OpenFrom from) {
    std::string leafName;
    if (from.folder >= 0) leafName = path.substr(from.leaf);
    const std::string& opened = from.folder >= 0 ? leafName : path;
    Outcome r;
    if (!wanted.empty()) {
        DigestSink sink{DigestSet(wanted)};
        const ByteSink bytes{&DigestSink::consume, &sink};
        r = digestOutcome(fileBytes(opened, bytes, reading.keepGoing, reading.context, kinds, from.folder), sink);
    } else {
        r = outcomeOf(fileCrc32(opened, reading.keepGoing, reading.context, nullptr, kinds, from.folder));
    }
    // A regular file that ends before the size it states (a page-cache file
    // in /sys says 4096 bytes and holds 23) is read again, to its end, as
    // every other checksum tool reads it.
    if (!r.ok && r.number == HostErrors::InputPastEndOfFile) {
        const os::Opened opened =
            kinds == FileKinds::RegularOnly ? os::openRegularFile(path) : os::openForReading(path);
        if (opened.notRegular) return notRegular();
        if (opened.fd < 0) return {false, {}, {}, opened.error, os::errorText(opened.error)};
        r = checksumOpen(opened.fd, wanted, reading);
        os::closeFile(opened.fd);
    }
    return r;
}

Outcome checksumOperand(const std::string& operand, Wanted wanted, Reading reading) {
    if (operand == "-") return checksumOpen(kStandardInput, wanted, reading);
    return checksumPath(operand, wanted, reading);
}

Outcome checksumListed(const std::string& path, const std::string& name, Wanted wanted, Reading reading, bool listEntry,
                       FileKinds kinds, OpenFrom from) {
    Outcome r = checksumPath(path, wanted, reading, kinds, from);
    if (listEntry && !r.ok && r.number == ENOENT && name.find('\\') != std::string::npos) {
        std::string slashed = path;
        std::replace(slashed.begin() + static_cast<std::ptrdiff_t>(slashed.size() - name.size()), slashed.end(), '\\',
                     '/');
        Outcome second = checksumPath(slashed, wanted, reading);
        if (second.ok || second.number != ENOENT) r = std::move(second);
    }
    return r;
}

}  // namespace crcsum
