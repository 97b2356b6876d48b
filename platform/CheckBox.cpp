/*
 * Raises Click whenever the checked state changes, by the user or by code, and paints an OLE
 * colour behind the box.
 */
#include "CheckBox.h"

#include "OleColor.h"

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent)
{
    connect(this, &QCheckBox::toggled, this, [this] { emit Click(); });
}

void CheckBox::setBackColor(std::uint32_t oleColor)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, OleColor::toQColor(oleColor));
    setPalette(pal);
    setAutoFillBackground(true);
}
