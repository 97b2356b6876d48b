#pragma once

// Sources that hand a list out the way pipes and files do, in reads of
// their own sizes, so that lines and armor straddle reads.
#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/ChecksumList.h"

// As a failing test names a shape.
inline void PrintTo(ListShape shape, std::ostream* os) {
    *os << (shape == ListShape::ClearSigned ? "ClearSigned" : "Plain");
}

namespace listsources {

// Hands out at most `step` bytes per read.
inline ListSource trickle(std::string bytes, std::size_t step) {
    auto state = std::make_shared<std::pair<std::string, std::size_t>>(std::move(bytes), 0);
    return [state, step](char* into, std::size_t size) -> long {
        const std::size_t n = std::min({step, size, state->first.size() - state->second});
        std::memcpy(into, state->first.data() + state->second, n);
        state->second += n;
        return static_cast<long>(n);
    };
}

// Hands out each piece in reads of its own (a piece larger than a read in
// several), never two pieces in one read, then `last` for ever: 0 for the
// end, or a -errno.
inline ListSource pieces(std::vector<std::string> parts, long last = 0) {
    struct State {
        std::vector<std::string> parts;
        std::size_t part = 0, at = 0;
    };
    auto s = std::make_shared<State>(State{std::move(parts)});
    return [s, last](char* into, std::size_t size) -> long {
        while (s->part < s->parts.size() && s->at == s->parts[s->part].size()) {
            ++s->part;
            s->at = 0;
        }
        if (s->part == s->parts.size()) return last;
        const std::string& p = s->parts[s->part];
        const std::size_t n = std::min(size, p.size() - s->at);
        std::memcpy(into, p.data() + s->at, n);
        s->at += n;
        return static_cast<long>(n);
    };
}

// `pattern` over and over without end, counting what it handed out.
inline ListSource endless(std::string pattern, std::size_t& handedOut) {
    return [pattern = std::move(pattern), &handedOut](char* into, std::size_t size) -> long {
        for (std::size_t i = 0; i < size; ++i) into[i] = pattern[(handedOut + i) % pattern.size()];
        handedOut += size;
        return static_cast<long>(size);
    };
}

// Everything a source gives up to its end; a failure ends it too.
inline std::string drain(const ListSource& source) {
    std::string out;
    char buffer[4096];
    for (long n; (n = source(buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    return out;
}

}  // namespace listsources
