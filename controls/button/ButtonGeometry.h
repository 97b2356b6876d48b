#pragma once

#include "platform/forms/Canvas.h"

#include <cmath>

// Placement arithmetic of the button face, picture and caption, kept apart
// from the widget so the rounding can be checked on its own.
namespace ButtonGeometry {

// Nearest integer, halves to the even neighbour (2.5 gives 2, 3.5 gives 4):
// the conversion every layout figure of the button goes through.
inline int roundHalfEven(double v)
{
    const double lower = std::floor(v);
    const double fraction = v - lower;
    if (fraction > 0.5)
        return int(lower) + 1;
    if (fraction < 0.5)
        return int(lower);
    const int l = int(lower);
    return (l % 2 == 0) ? l : l + 1;
}

// The row where the upper face gradient ends and the lower one begins.
inline int SplitRow(double height)
{
    return roundHalfEven(height / 2.2);
}

struct PictureInput {
    double width = 0;  // surface size
    double height = 0;
    int pictureWidth = 0;  // the whole strip
    int pictureHeight = 0;
    int pictures = 1;  // frames in the strip (values below 1 count as 1)
    bool hasCaption = false;
    int captionWidth = 0;
    bool isPressed = false;
    int pictureOffset = 0;
    bool enabled = true;
};

// One frame copy: from (sourceX, sourceY) of the strip to (x, y) of the
// surface, width x height pixels (nothing to copy when either is <= 0).
struct PictureCopy {
    int x = 0;
    int y = 0;
    int sourceX = 0;
    int sourceY = 0;
    int width = 0;
    int height = 0;
    int leftCut = 0;  // pixels cut off the frame's left side, rounded
};

// Centres the frame (beside the caption when there is one), moves it by the
// picture offset while held, and cuts it to the inner area x 3..W-3, y 3..H-3.
PictureCopy placePicture(const PictureInput& in);

// The rectangle the caption is drawn in, for a text of textHeight pixels.
// With a picture the text starts after the frame (frameWidth + 8 - leftCut).
Canvas::Rect captionRect(double width, double height, int textHeight, bool hasPicture, double frameWidth, int leftCut);

}  // namespace ButtonGeometry
