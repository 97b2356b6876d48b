// What velko-crc32sum writes, the checking core reads back unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/NameEscape.h"
#include "common/AsciiCase.h"
#include "engine/ChecksumList.h"

using namespace crcsum;

namespace {

// The returned vector ends with the first event that is neither Entry nor Malformed; a malformed
// line is kept as an event and reading goes on.
std::vector<ChecksumListReader::Event> readAll(std::string_view bytes) {
    ChecksumListReader reader(memoryListSource(bytes), ListShape::Plain);
    std::vector<ChecksumListReader::Event> events;
    for (;;) {
        events.push_back(reader.next());
        const auto k = events.back().kind;
        if (k != ChecksumListReader::Kind::Entry && k != ChecksumListReader::Kind::Malformed) return events;
    }
}

TEST(ChecksumListReader, WhatItWritesItReadsBack) {
    const std::vector<std::string> names = {"plain", "a b",    "back\\slash", "new\nline", "cr\r",
                                            "-",     "x) = y", "# hash",      ";semi"};
    for (OutputStyle style : {OutputStyle::Plain, OutputStyle::Tag, OutputStyle::Sfv}) {
        std::string list;
        std::vector<std::string> written;
        // A style may refuse a name: Sfv returns no line for "new\nline", for instance. Only names
        // that got a line go into written, which keeps its indexes in step with the events.
        for (const auto& n : names)
            if (auto line = formatLine(style, "e8b7be43", n)) {
                list += *line;
                written.push_back(n);
            }
        const auto events = readAll(list);
        // The extra one is the closing event from readAll. This has to be an ASSERT, since the
        // loop below indexes events by positions in written.
        ASSERT_EQ(events.size(), written.size() + 1);
        for (std::size_t i = 0; i < written.size(); ++i) {
            EXPECT_EQ(events[i].kind, ChecksumListReader::Kind::Entry);
            EXPECT_EQ(events[i].entry.name, written[i]);
            EXPECT_EQ(ascii::upper(events[i].entry.digits), "E8B7BE43");
        }
    }
}

}  // namespace
