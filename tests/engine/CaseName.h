#pragma once

#include <cctype>
#include <string>

// A table case's label as a test's name: letters and digits kept, the rest "_".
inline std::string caseName(const char* label) {
    std::string name;
    for (const char* c = label; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}
