#pragma once

#include <cstddef>
#include <string>

// What a one-line terminal shows of `written` after carriage returns.
inline std::string visibleLine(const std::string& written) {
    std::string line;
    std::size_t col = 0;
    for (char c : written) {
        if (c == '\r') {
            col = 0;
            continue;
        }
        if (col < line.size())
            line[col] = c;
        else
            line += c;
        ++col;
    }
    return line;
}
