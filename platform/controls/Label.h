#pragma once

#include <QLabel>
#include <cstdint>

// A label drawn straight onto what lies beneath (transparent background).
// With AutoSize it keeps itself the size of its text.
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);

    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool on);

    bool FontBold() const { return font().bold(); }
    void setFontBold(bool bold);

    void setForeColor(std::uint32_t oleColor);
    // Fills the label with a colour instead of showing what lies beneath.
    void setOpaqueBackground(std::uint32_t oleColor);

    // With AutoSize, takes the size of the text in the present font.
    void fitToText();

signals:
    void Click();
    void MouseMove(int button, int shift, double x, double y);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool autoSize_ = false;
    bool pressed_ = false;
};
