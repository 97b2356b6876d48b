#pragma once

#include <QAccessibleWidget>

class VistaButton;

// What screen readers see of a VistaButton: a push button named by its
// caption without the mnemonic ampersand (or by its accessible name, which
// picture-only buttons need), disabled while its Enabled flag is false, with
// a press action that clicks it.
class VistaButtonAccessible : public QAccessibleWidget {
public:
    explicit VistaButtonAccessible(VistaButton* button);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

    // Registers the interface factory with Qt once; every button calls it.
    static void install();

    // The caption as read aloud: "&&" becomes "&", a single "&" goes.
    static QString plainCaption(const QString& caption);

private:
    VistaButton* button() const;
};
