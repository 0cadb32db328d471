#ifndef LIB2_QNUTIL_BORDERSCALEDIMAGE_H
#define LIB2_QNUTIL_BORDERSCALEDIMAGE_H

#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/rfb/PixelOp.h"

namespace qnutil {

  // Draws an image into a rectangle of any size as nine parts: the corners
  // unscaled, the edges stretched along their length and the centre
  // stretched both ways. Borders are in image pixels.
  class BorderScaledImage {
  public:
    BorderScaledImage() : image(nullptr), top_(0), right_(0), bottom_(0), left_(0) {}

    // image is not owned.
    void setImage(rfb::FullFramePixelBuffer* image_) { image = image_; }
    bool hasImage() const { return image != nullptr; }
    const rfb::PixelFormat& getPF() const { return image->getPf(); }
    // Negative sizes stop the program.
    void setBorders(int top, int right, int bottom, int left);

    // The smallest outer size that holds an inner area of size inner.
    rfb::Point minimumSize(rfb::Point inner) const;
    // The area of r inside the borders.
    rfb::Rect innerRect(const rfb::Rect& r) const;
    // Draws into r of dst with op. Borders that meet or cross inside the
    // image stop the program. Parts that a rectangle smaller than the
    // borders leaves no room for are not drawn.
    void draw(rfb::FullFramePixelBuffer* dst, const rfb::Rect& r, rfb::PixelOp op);

  private:
    // Stretches all of src over dr of dst.
    static void drawStretched(rfb::PixelBuffer* src, rfb::FullFramePixelBuffer* dst,
                              const rfb::Rect& dr, rfb::PixelOp op);

    rfb::FullFramePixelBuffer* image;
    int top_, right_, bottom_, left_;
  };

}

#endif
