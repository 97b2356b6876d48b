#include "platform/controls/TextBox.h"

#include "platform/controls/LineEditAccessible.h"
#include "platform/services/OleColor.h"

#include <QAccessible>

TextBox::TextBox(QWidget* parent) : QLineEdit(parent), backColor_(OleColor::Window)
{
    LineEditAccessible::install();
    connect(this, &QLineEdit::textChanged, this, &TextBox::Change);
    applyBackColor(QString(), QString());
}

void TextBox::setBackColor(std::uint32_t oleColor)
{
    backColor_ = oleColor;
    applyBackColor(QString(), QString());
}

void TextBox::setBackColor(std::uint32_t oleColor, const QString& verdict)
{
    backColor_ = oleColor;
    applyBackColor(verdict, verdict);
}

void TextBox::setBackColorSpoken(std::uint32_t oleColor, const QString& verdict)
{
    backColor_ = oleColor;
    applyBackColor(verdict, QString());
}

void TextBox::applyBackColor(const QString& verdict, const QString& toolTip)
{
    if (toolTip != toolTip_) {
        toolTip_ = toolTip;
        setToolTip(toolTip);
    }
    QPalette pal = palette();
    const QColor c = OleColor::toQColor(backColor_);
    // Disabled and read-only boxes keep the colour they were given.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::Base, c);
    setPalette(pal);
    // The words are told to screen readers once each time they change, not
    // on every keystroke that leaves them as they were.
    if (verdict == verdict_)
        return;
    verdict_ = verdict;
    describe();
    emit VerdictAnnounced(verdict);
}

void TextBox::announceVerdict()
{
    if (!verdict_.isEmpty())
        emit VerdictAnnounced(verdict_);
}

void TextBox::setSubject(const QString& subject)
{
    if (subject == subject_)
        return;
    subject_ = subject;
    describe();
}

void TextBox::describe()
{
    QString description = subject_;
    if (!description.isEmpty() && !verdict_.isEmpty())
        description += QStringLiteral("; ");
    description += verdict_;
    if (description == accessibleDescription())
        return;
    setAccessibleDescription(description);
    // Setting the description tells the bridge nothing by itself (Qt 6.4).
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}
