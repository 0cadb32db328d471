/*
 * Builds the rectangles of an update through static functions that each fill in the fields their
 * kind of content needs and leave the others at their defaults.
 */
#include "tests/support/UpdateRect.h"

namespace zortest {

UpdateRect UpdateRect::picture(const Rect& r, int enc)
{
  UpdateRect u;
  u.rect = r;
  u.encoding = enc;
  return u;
}

UpdateRect UpdateRect::withBody(const Rect& r, int enc, Bytes body)
{
  UpdateRect u;
  u.content = Content::Body;
  u.rect = r;
  u.encoding = enc;
  u.body = std::move(body);
  return u;
}

UpdateRect UpdateRect::copy(const Rect& dst, int srcX, int srcY)
{
  UpdateRect u;
  u.content = Content::Copy;
  u.rect = dst;
  u.encoding = encoding::CopyRect;
  u.srcX = srcX;
  u.srcY = srcY;
  return u;
}

UpdateRect UpdateRect::desktopSize(int width, int height, Image newPicture)
{
  UpdateRect u;
  u.content = Content::DesktopSize;
  u.rect = {0, 0, width, height};
  u.encoding = encoding::DesktopSize;
  u.shape = std::move(newPicture);
  return u;
}

UpdateRect UpdateRect::cursor(int hotX, int hotY, const Image& shape)
{
  UpdateRect u;
  u.content = Content::Cursor;
  // The position carries the hotspot: a 16 x 16 shape with its hotspot at 3, 5 gives {3, 5, 16,
  // 16}.
  u.rect = {hotX, hotY, shape.width(), shape.height()};
  u.encoding = encoding::Cursor;
  u.shape = shape;
  return u;
}

UpdateRect UpdateRect::alphaCursor(int hotX, int hotY, const Image& shape, int pixelEncoding,
                                   int pseudo)
{
  UpdateRect u = cursor(hotX, hotY, shape);
  // Replaces the content and encoding that cursor() has set, so these assignments must follow that
  // call.
  u.content = Content::AlphaCursor;
  u.encoding = pseudo;
  u.pixelEncoding = pixelEncoding;
  return u;
}

} // namespace zortest
