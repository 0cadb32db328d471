/*
 * Draws an image into a rectangle of another size without distorting its borders. The corners are
 * copied pixel for pixel, the edges are stretched along their length only, and the centre is
 * stretched both ways. The border sizes from setBorders divide the image and the target alike, and
 * innerRect gives the target's centre.
 */
#include "lib2/qnutil/BorderScaledImage.h"

#include "lib1/plat/Exception.h"
#include "lib2/qnutil/ScaledPixelBuffer.h"
#include "lib2/rfb/Region.h"

#include <algorithm>

namespace qnutil {

  namespace {

    [[noreturn]] void fail(const char* expression, const char* detail) {
      // The line recorded is the one in this helper, the same for each caller, so the expression
      // text tells the checks apart.
      plat::AssertionFail e(expression, "lib2/qnutil/BorderScaledImage", __LINE__);
      e.addDetail("%s", detail);
      plat::fatalError(e);
    }

  }

  void BorderScaledImage::setBorders(int top, int right, int bottom, int left) {
    top_ = top;
    right_ = right;
    bottom_ = bottom;
    left_ = left;
    if (!(top_ >= 0 && right_ >= 0 && bottom_ >= 0 && left_ >= 0))
      fail("top_ >= 0 && right_ >= 0 && bottom_ >= 0 && left_ >= 0", "Negative image border sizes");
  }

  // Never smaller than the image itself: with an image 30 wide and borders of 10 and 10, an inner
  // width of 5 gives 30 and one of 50 gives 70.
  rfb::Point BorderScaledImage::minimumSize(rfb::Point inner) const {
    if (!image) return inner;
    return rfb::Point(std::max(image->width(), left_ + right_ + inner.x),
                      std::max(image->height(), top_ + bottom_ + inner.y));
  }

  rfb::Rect BorderScaledImage::innerRect(const rfb::Rect& r) const {
    return rfb::Rect(r.tl.x + left_, r.tl.y + top_, r.br.x - right_, r.br.y - bottom_);
  }

  void BorderScaledImage::draw(rfb::FullFramePixelBuffer* dst, const rfb::Rect& r,
                               rfb::PixelOp op) {
    if (!image) return;
    rfb::Point is(image->width(), image->height());
    // Must come before the border check, which an image of no size would fail even with zero
    // borders.
    if (is.x * is.y == 0) return;
    // Strictly less, so at least one row and one column remain between the borders to be
    // stretched.
    if (!((top_ + bottom_ < is.y) && (left_ + right_ < is.x)))
      fail("(top + bottom < is.y) && (left + right < is.x)", "Intersecting image borders");
    rfb::Rect in = innerRect(r);
    // Source positions below count from the image's top left corner; this offset moves them to
    // where its rectangle really starts.
    rfb::Point itl = image->getRect().tl;

    // Unscaled corners: image pixels from a source point into dr.
    struct Corner {
      // For a 30 by 30 image, borders of 10 and r from (0,0) to (100,50), the centre is (10,10) to
      // (90,40). The top right corner is then taken from (20,0) and drawn at (90,0) to (100,10).
      bool shown;
      rfb::Point source;
      rfb::Rect dr;
    } corners[] = {
      {top_ > 0 && right_ > 0, {is.x - right_, 0}, {in.br.x, r.tl.y, r.br.x, in.tl.y}},
      {bottom_ > 0 && right_ > 0, {is.x - right_, is.y - bottom_},
       {in.br.x, in.br.y, r.br.x, r.br.y}},
      {bottom_ > 0 && left_ > 0, {0, is.y - bottom_}, {r.tl.x, in.br.y, in.tl.x, r.br.y}},
      {top_ > 0 && left_ > 0, {0, 0}, {r.tl.x, r.tl.y, in.tl.x, in.tl.y}},
    };
    for (const Corner& c : corners)
      if (c.shown && !c.dr.is_empty()) image->applyPixelOp(c.source + itl, dst, c.dr, op);

    // Stretched edges and centre: an image strip onto dr.
    struct Part {
      // In the same example the top strip, (10,0) to (20,10), goes onto (10,0) to (90,10): eight
      // times as wide, equally high.
      bool shown;
      rfb::Rect strip;
      rfb::Rect dr;
    } parts[] = {
      {top_ > 0, {left_, 0, is.x - right_, top_}, {in.tl.x, r.tl.y, in.br.x, in.tl.y}},
      {right_ > 0, {is.x - right_, top_, is.x, is.y - bottom_},
       {in.br.x, in.tl.y, r.br.x, in.br.y}},
      {bottom_ > 0, {left_, is.y - bottom_, is.x - right_, is.y},
       {in.tl.x, in.br.y, in.br.x, r.br.y}},
      {left_ > 0, {0, top_, left_, is.y - bottom_}, {r.tl.x, in.tl.y, in.tl.x, in.br.y}},
      {true, {left_, top_, is.x - right_, is.y - bottom_}, in},
    };
    for (const Part& p : parts) {
      // A rectangle smaller than the borders leaves parts of no or negative
      // size, which cannot be scaled.
      if (!p.shown || p.dr.is_empty()) continue;
      rfb::FullFramePixelBuffer strip(*image, p.strip + itl);
      drawStretched(&strip, dst, p.dr, op);
    }
  }

  void BorderScaledImage::drawStretched(rfb::PixelBuffer* src, rfb::FullFramePixelBuffer* dst,
                                        const rfb::Rect& dr, rfb::PixelOp op) {
    ScaledPixelBuffer scaled;
    scaled.setSource(src, true);
    scaled.setSize(rfb::Point(dr.width(), dr.height()));
    // The region comes from getRect, so the size has to be set before this call.
    scaled.pixelsChanged(rfb::Region(scaled.getRect()));
    scaled.applyPixelOp(rfb::Point(0, 0), dst, dr, op);
  }

}
