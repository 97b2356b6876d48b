#pragma once

#include <QWidget>
#include <cstdint>

// A plain rectangle with an opaque fill and a thin border.
class Shape : public QWidget {
    Q_OBJECT
public:
    explicit Shape(QWidget* parent = nullptr);

    void setFillColor(std::uint32_t oleColor);
    void setBorderColor(std::uint32_t oleColor);
    std::uint32_t FillColor() const { return fill_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::uint32_t fill_ = 0;
    std::uint32_t border_ = 0x80000008;
};
