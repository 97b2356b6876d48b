#include "platform/controls/TextBox.h"

#include "platform/services/OleColor.h"

#include <QAccessible>

TextBox::TextBox(QWidget* parent) : QLineEdit(parent), backColor_(OleColor::Window)
{
    connect(this, &QLineEdit::textChanged, this, &TextBox::Change);
    applyBackColor();
}

void TextBox::setBackColor(std::uint32_t oleColor)
{
    setBackColor(oleColor, QString());
}

void TextBox::setBackColor(std::uint32_t oleColor, const QString& verdict)
{
    backColor_ = oleColor;
    if (verdict != verdictWords_) {
        verdictWords_ = verdict;
        setToolTip(verdict);
    }
    applyBackColor();
}

QString TextBox::verdictDescription(std::uint32_t oleColor)
{
    if (oleColor == OleColor::Green)
        return QStringLiteral("matches");
    if (oleColor == OleColor::Red)
        return QStringLiteral("does not match");
    return QString();
}

void TextBox::applyBackColor()
{
    QPalette pal = palette();
    const QColor c = OleColor::toQColor(backColor_);
    // Disabled and read-only boxes keep the colour they were given.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::Base, c);
    setPalette(pal);
    // The green or red verdict is also told to screen readers, so it is not
    // given by colour alone; they hear it once each time it changes, not on
    // every keystroke that leaves it as it was.
    const QString verdict = verdictWords_.isEmpty() ? verdictDescription(backColor_) : verdictWords_;
    if (verdict == accessibleDescription())
        return;
    setAccessibleDescription(verdict);
    // Setting the description tells the bridge nothing by itself (Qt 6.4).
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
    emit VerdictAnnounced(verdict);
}
