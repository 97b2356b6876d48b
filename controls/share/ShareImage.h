#pragma once

#include "platform/controls/ClickRule.h"

#include <QImage>
#include <QList>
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

    // The buttons drawn on the picture, as edges between 0 (left) and 1
    // (right): n + 1 edges for n buttons. The keyboard and screen readers
    // reach the buttons through them.
    void setBandEdges(const QList<float>& edges);
    int bandCount() const { return int(edges_.size()) - 1; }
    QRect bandRect(int band) const;
    // The button the keyboard is on; -1 before the first key or focus.
    int keyboardBand() const { return keyboardBand_; }
    // As Enter on that button: chooses it, then activates it.
    void activateBand(int band);

signals:
    void MouseMove(int button, int shift, float x, float y);
    void Click();
    // The keyboard moved to a button, or activated it.
    void BandChosen(int band);
    void BandActivated(int band);
    void DblClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QImage picture_;
    ClickRule clicks_;
    QList<float> edges_;
    int keyboardBand_ = -1;
    void chooseBand(int band);
    // Tells screen readers that the chosen band has the focus.
    void tellBandFocus();
};
