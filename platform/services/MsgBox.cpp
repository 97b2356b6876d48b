/*
 * Shows modal message boxes through a replaceable service. Both MsgBox overloads end in the
 * service the slot holds, which is the Qt box until setMessageBoxService installs another.
 */
#include "platform/services/MsgBox.h"

#include "platform/services/ServiceSlot.h"

#include <QMessageBox>
#include <QPointer>

namespace {

class QtMessageBox final : public MessageBoxService {
public:
    int show(QWidget* owner, const QString& text, int style, const QString& title) override
    {
        // With an owner the box is its child dialog: Qt centres it on the
        // owner, and it blocks that window only.
        QMessageBox box(owner ? owner->window() : nullptr);
        box.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
        box.setWindowTitle(title);
        box.setText(text);
        // The icon is one number in bits 4 to 6, not separate flags: style 48 is a warning, not
        // critical (16) plus question (32).
        switch (style & 0x70) {
        case 16: box.setIcon(QMessageBox::Critical); break;
        case 32: box.setIcon(QMessageBox::Question); break;
        case 48: box.setIcon(QMessageBox::Warning); break;
        case 64: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        box.setStandardButtons(QMessageBox::Ok);
        // exec runs a nested event loop, so timers and other handlers can run before show returns.
        box.exec();
        // OK is the sole button, so the result is 1 however the box is closed, Escape included.
        return 1;
    }
};

using Slot = ServiceSlot<MessageBoxService, QtMessageBox>;

}  // namespace

int MsgBox(QWidget* owner, const QString& text, int style, const QString& title)
{
    const auto service = Slot::current();
    return service->show(owner, text, style, title);
}

int MsgBox(const QString& text, int style, const QString& title)
{
    return MsgBox(nullptr, text, style, title);
}

std::shared_ptr<MessageBoxService> setMessageBoxService(std::shared_ptr<MessageBoxService> service)
{
    return Slot::replace(std::move(service));
}
