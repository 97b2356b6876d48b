#pragma once

#include <QAccessibleWidget>

class ShareImage;

// The share picture for screen readers: a group of five buttons, one per
// network drawn on it, each named ("Share on Twitter") and pressed like a
// click on it.
class ShareImageAccessible final : public QAccessibleWidget {
public:
    explicit ShareImageAccessible(ShareImage* image);
    ~ShareImageAccessible() override;

    // Registers the interface for every ShareImage; once per program.
    static void install();

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    ShareImage* image() const;

private:
    mutable QList<QAccessibleInterface*> bands_;
};
