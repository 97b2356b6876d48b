#include "engine/FileReader.h"

#include "engine/FileBlocks.h"

// The reader's public functions, the same on every operating system: each
// says who takes the bytes, and the operating system's reader does the rest.

FileCrcResult fileCrc32(const std::string& path, KeepGoing keepGoing, void* context, const ByteSink* sink,
                        FileKinds kinds, int folder) {
    return fileblocks::readPath(path, {true, sink, keepGoing, context, kinds, folder});
}

FileCrcResult streamCrc32(int fd, KeepGoing keepGoing, void* context, const ByteSink* sink) {
    return fileblocks::readOpen(fd, {true, sink, keepGoing, context});
}

FileCrcResult fileBytes(const std::string& path, const ByteSink& sink, KeepGoing keepGoing, void* context,
                        FileKinds kinds, int folder) {
    return fileblocks::readPath(path, {false, &sink, keepGoing, context, kinds, folder});
}

FileCrcResult streamBytes(int fd, const ByteSink& sink, KeepGoing keepGoing, void* context) {
    return fileblocks::readOpen(fd, {false, &sink, keepGoing, context});
}
