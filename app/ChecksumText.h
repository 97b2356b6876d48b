#pragma once

#include <QString>

// Two checksum texts are equal when they are identical after both are
// upper-cased: letter case is ignored, every other difference (spaces, line
// breaks, extra characters) counts, and two empty texts are equal.
inline bool checksumsEqual(const QString& a, const QString& b)
{
    return a.toUpper() == b.toUpper();
}

// A checksum as the upper-case switch wants it shown.
inline QString checksumForDisplay(const QString& text, bool upperCase)
{
    return upperCase ? text.toUpper() : text.toLower();
}
