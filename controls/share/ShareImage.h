#pragma once

#include <QImage>
#include <QWidget>

// The strip's image control: shows one picture stretched to its own size and
// reports pointer moves (in twips, as the host measures) and left clicks.
class ShareImage : public QWidget {
    Q_OBJECT

public:
    explicit ShareImage(QWidget* parent = nullptr);

    const QImage& Picture() const { return picture_; }
    void setPicture(const QImage& picture);

    // The control's own tooltip text; empty means none.
    QString ToolTipText() const { return toolTip(); }
    void setToolTipText(const QString& text) { setToolTip(text); }

    // Width in the unit of the MouseMove coordinates.
    float widthInTwips() const;

signals:
    void MouseMove(int button, int shift, float x, float y);
    void Click();
    void DblClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage picture_;
    bool clickArmed_ = false;
};
