/*
 * Turns the mnemonic in a button's caption into a working window shortcut. update() finds or
 * creates one MnemonicFilter per button and gives it the caption's key; the filter then catches
 * the button's Shortcut events and emits Click. It must be called again after a caption change, as
 * nothing here watches the caption.
 */
#include "controls/button/VistaButtonMnemonic.h"

#include "controls/button/VistaButton.h"

#include <QEvent>
#include <QKeySequence>
#include <QShortcutEvent>

namespace {

// Lives as a child of its button and holds the button's shortcut grab.
class MnemonicFilter : public QObject {
public:
    explicit MnemonicFilter(VistaButton* button) : QObject(button), button_(button)
    {
        setObjectName(QStringLiteral("VistaButtonMnemonic"));
        button->installEventFilter(this);
    }

    void grab(const QKeySequence& key)
    {
        if (key == key_)
            return;
        // The old grab goes first, or the former letter would still be held once its id is
        // overwritten.
        if (id_ != 0)
            button_->releaseShortcut(id_);
        key_ = key;
        id_ = key.isEmpty() ? 0 : button_->grabShortcut(key, Qt::WindowShortcut);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != button_ || event->type() != QEvent::Shortcut)
            return false;
        auto* shortcut = static_cast<QShortcutEvent*>(event);
        // Shortcut events of other grabs on the same button pass through untouched.
        if (shortcut->shortcutId() != id_)
            return false;
        // Returning true consumes the key, so the button's own event handling never sees it.
        if (!button_->Enabled())
            return true;
        if (shortcut->isAmbiguous()) {
            button_->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
        emit button_->Click();
        return true;
    }

private:
    VistaButton* button_;
    QKeySequence key_;
    int id_ = 0;
};

}  // namespace

namespace VistaButtonMnemonic {

void update(VistaButton* button)
{
    // MnemonicFilter has no Q_OBJECT, so it is found by object name; the cast relies on no other
    // direct child bearing that name.
    auto* filter = static_cast<MnemonicFilter*>(
        button->findChild<QObject*>(QStringLiteral("VistaButtonMnemonic"), Qt::FindDirectChildrenOnly));
    const QKeySequence key = QKeySequence::mnemonic(button->Caption());
    if (!filter) {
        // An existing filter is kept when the letter disappears: grab() with an empty key releases
        // the old one.
        if (key.isEmpty())
            return;
        filter = new MnemonicFilter(button);
    }
    filter->grab(key);
}

}  // namespace VistaButtonMnemonic
