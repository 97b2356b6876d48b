#pragma once

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

// UTF-8 (as the program holds text) made wide for Windows' calls: the text
// converted with flags (MB_ERR_INVALID_CHARS: nothing for bytes that are not
// UTF-8), or empty when it cannot be.
inline std::wstring widenUtf8(std::string_view text, DWORD flags = 0) {
    if (text.empty()) return {};
    const int size = static_cast<int>(std::min<std::size_t>(text.size(), 0x7FFFFFFF));
    const int n = ::MultiByteToWideChar(CP_UTF8, flags, text.data(), size, nullptr, 0);
    if (n <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, flags, text.data(), size, wide.data(), n);
    return wide;
}
#endif
