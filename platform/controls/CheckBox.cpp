#include "platform/controls/CheckBox.h"

#include "platform/services/OleColor.h"

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent)
{
    connect(this, &QCheckBox::toggled, this, [this] { emit Click(); });
}

void CheckBox::setBackColor(std::uint32_t oleColor)
{
    // A button's ground is its Button role; the check box's back colour is
    // the window ground behind its caption, so it fills from that role.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, OleColor::toQColor(oleColor));
    setPalette(pal);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
}
