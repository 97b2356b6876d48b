#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>

class QFont;
class QImage;

// Typed readers of stored control properties. A value of the wrong type is
// the host's error 13 "Type mismatch"; a number out of the type's range is
// error 6 "Overflow".
namespace PropertyReaders {

[[noreturn]] void typeMismatch();
QString readString(const QVariant& v);
bool readBool(const QVariant& v);
int readInteger(const QVariant& v);          // the host's 16-bit Integer
std::uint32_t readColor(const QVariant& v);  // colours; system colours have the top bit set
QFont readFont(const QVariant& v);
QImage readPicture(const QVariant& v);  // a resource or file path, or an image; empty when none

}  // namespace PropertyReaders
