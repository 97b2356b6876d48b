/*
 * Reads and writes clipboard text through one accessor, which throws when Qt provides no clipboard
 * object, so neither operation goes on without one.
 */
#include "platform/services/Clipboard.h"

#include "common/HostError.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {
QClipboard* clipboard()
{
    QClipboard* c = QGuiApplication::clipboard();
    if (!c)
        throw HostError(HostErrors::CantOpenClipboard, "Can't open Clipboard");
    return c;
}
}  // namespace

namespace Clipboard {

QString GetText()
{
    return clipboard()->text(QClipboard::Clipboard);
}

void SetText(const QString& text)
{
    clipboard()->setText(text, QClipboard::Clipboard);
}

}  // namespace Clipboard
