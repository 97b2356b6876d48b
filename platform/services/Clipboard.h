#pragma once

#include <QString>

// Plain-text access to the system clipboard.
namespace Clipboard {
// The clipboard's plain text; empty when it holds none.
QString GetText();
void SetText(const QString& text);
}  // namespace Clipboard
