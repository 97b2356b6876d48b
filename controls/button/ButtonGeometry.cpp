/*
 * Works out which part of a button's picture is copied where, and the rectangle for its caption.
 * placePicture centres one frame of a side-by-side strip, shifts it while pressed and cuts it to a
 * margin of 3 on every side. captionRect takes a frame width and a left cut, so the caption can
 * start just after what is left of the picture.
 */
#include "controls/button/ButtonGeometry.h"

#include <algorithm>

namespace ButtonGeometry {

PictureCopy placePicture(const PictureInput& in)
{
    const int frames = std::max(1, in.pictures);
    const double fw = double(in.pictureWidth) / frames;
    const int ph = in.pictureHeight;
    const double W = in.width;
    const double H = in.height;

    // Picture, caption and a gap of 5 are centred together: width 100, caption 40 and frame 16
    // give 19.5.
    double x = in.hasCaption ? (W - in.captionWidth - fw - 5) / 2 : (W - fw) / 2;
    int y = roundHalfEven((H - ph) / 2);
    if (in.isPressed) {
        x += in.pictureOffset;
        y += in.pictureOffset;
    }

    double rightCut = 0;
    // The cut is negative and is added to the width later: x 30, frame 20 and W 50 give -3.
    if (x + fw > W - 3)
        rightCut = (W - 3) - x - fw;
    double leftCut = 0;
    if (x < 3) {
        leftCut = 3 - x;
        x = 3;
    }
    int bottomCut = 0;
    if (y + ph > H - 3)
        bottomCut = roundHalfEven((H - 3) - y - ph);
    int topCut = 0;
    if (y < 3) {
        topCut = 3 - y;
        y = 3;
    }

    int frame = 0;
    // A single picture serves every state.
    if (in.pictures >= 2 && !in.enabled)
        frame = 1;
    if (in.pictures == 3 && in.enabled && in.isPressed)
        frame = 2;

    PictureCopy out;
    out.width = roundHalfEven(fw - leftCut + rightCut);
    out.height = ph - topCut + bottomCut;
    out.sourceX = roundHalfEven(frame * fw + leftCut);
    out.sourceY = topCut;
    out.x = roundHalfEven(x);
    out.y = y;
    out.leftCut = roundHalfEven(leftCut);
    return out;
}

Canvas::Rect captionRect(double width, double height, int textHeight, bool hasPicture, double frameWidth, int leftCut)
{
    Canvas::Rect r;
    r.left = hasPicture ? roundHalfEven(frameWidth + 8 - leftCut) : 3;
    r.top = roundHalfEven((height - textHeight) / 2);
    r.right = roundHalfEven(width - 3);
    r.bottom = roundHalfEven((height + textHeight) / 2);
    return r;
}

}  // namespace ButtonGeometry
