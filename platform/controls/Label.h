#pragma once

#include "platform/controls/ClickRule.h"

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

    // A label that opens something when clicked: reached with Tab, pressed
    // with Enter or Space, and a link to screen readers. Its look does not
    // change, but for a focus frame while the keyboard is on it.
    bool isLink() const { return link_; }
    void setLink(bool link);

signals:
    void Click();
    void DblClick();
    void MouseMove(int button, int shift, double x, double y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool autoSize_ = false;
    ClickRule clicks_;
    bool link_ = false;
};
