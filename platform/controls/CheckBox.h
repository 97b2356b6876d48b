#pragma once

#include <QCheckBox>
#include <cstdint>

// A check box whose Click comes after its Value has changed, whether the
// person clicked it or the program set Value.
class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(QWidget* parent = nullptr);

    int Value() const { return isChecked() ? 1 : 0; }
    void setValue(int value) { setChecked(value == 1); }

    void setBackColor(std::uint32_t oleColor);

signals:
    void Click();
};
