#include "TextBox.h"

#include "OleColor.h"

#include <QEvent>

TextBox::TextBox(QWidget* parent) : QLineEdit(parent), backColor_(OleColor::Window)
{
    connect(this, &QLineEdit::textChanged, this, &TextBox::Change);
    applyBackColor();
}

void TextBox::setBackColor(std::uint32_t oleColor)
{
    backColor_ = oleColor;
    applyBackColor();
}

void TextBox::applyBackColor()
{
    QPalette pal = palette();
    const QColor c = OleColor::toQColor(backColor_);
    // Disabled and read-only boxes keep the colour they were given.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::Base, c);
    setPalette(pal);
}

void TextBox::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    // A system colour follows the system palette.
    if (event->type() == QEvent::ApplicationPaletteChange && (backColor_ & 0x80000000u))
        applyBackColor();
}
