#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>

// A surface that shows a picture at its top-left corner over its back colour
// and holds other controls. The resizer may ask it to draw the picture scaled.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    const QImage& Picture() const { return picture_; }
    void setPicture(const QImage& picture);

    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool on);

    void setBackColor(std::uint32_t oleColor);
    void setPictureScale(double sx, double sy);

    // A picture that says something (a banner of words): reached with Tab,
    // a picture to screen readers, read by its accessible name and
    // description. Its look does not change, but for a focus frame while the
    // keyboard is on it.
    bool isReadable() const { return readable_; }
    void setReadable(bool readable);

signals:
    void MouseMove(int button, int shift, double x, double y);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void paintPicture();
    QImage picture_;
    std::uint32_t backColor_ = 0x8000000F;
    bool autoSize_ = false;
    double sx_ = 1.0;
    double sy_ = 1.0;
    bool readable_ = false;
};
