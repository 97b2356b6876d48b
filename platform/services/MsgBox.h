#pragma once

#include <QString>
#include <memory>

class QWidget;

// Modal message boxes, behind an interface so tests can replace them.
class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    // owner: the window the box belongs to (modal to it and centred on it),
    // or nullptr for a box of the whole program.
    // style: the button set in the low bits (0 = OK) plus the icon
    // (16 critical, 32 question, 48 exclamation, 64 information).
    // Returns the button pressed (1 = OK).
    virtual int show(QWidget* owner, const QString& text, int style, const QString& title) = 0;
};

namespace MsgBoxStyle {
inline constexpr int OkOnly = 0;
inline constexpr int Exclamation = 48;
}  // namespace MsgBoxStyle

int MsgBox(QWidget* owner, const QString& text, int style, const QString& title);
int MsgBox(const QString& text, int style, const QString& title);

// Replaces the service; returns the previous one. Passing nullptr restores
// the Qt message box.
std::shared_ptr<MessageBoxService> setMessageBoxService(std::shared_ptr<MessageBoxService> service);
