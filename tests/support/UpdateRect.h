#ifndef TESTS_SUPPORT_UPDATERECT_H
#define TESTS_SUPPORT_UPDATERECT_H

#include "tests/support/Encodings.h"
#include "tests/support/Image.h"
#include "tests/support/WireWriter.h"

namespace zortest {

// One rectangle of a framebuffer update the test pushes. The server encodes
// it when it sends it, in the client's pixel format at that moment.
struct UpdateRect {
  enum class Content { Picture, Body, Copy, DesktopSize, Cursor, AlphaCursor };

  Content content = Content::Picture;
  Rect rect;
  int encoding = encoding::Raw;
  Bytes body;           // Body: sent as given after the rectangle header
  int srcX = 0, srcY = 0;
  Image shape;          // cursors
  int pixelEncoding = encoding::Raw; // alpha cursor: encoding of its pixels

  // A part of the server's picture in the given encoding.
  static UpdateRect picture(const Rect& r, int encoding);
  // Any header and body, e.g. malformed data or an unknown encoding.
  static UpdateRect withBody(const Rect& r, int encoding, Bytes body);
  // CopyRect; the server's own picture follows the copy.
  static UpdateRect copy(const Rect& dst, int srcX, int srcY);
  // The DesktopSize pseudo-rectangle; the server's picture becomes the
  // given one, or the test pattern of the new size.
  static UpdateRect desktopSize(int width, int height, Image newPicture = {});
  // The Cursor pseudo-rectangle; pixels with alpha below 128 are masked out.
  static UpdateRect cursor(int hotX, int hotY, const Image& shape);
  // CursorWithAlpha (or the older -311): its pixels in the given encoding.
  static UpdateRect alphaCursor(int hotX, int hotY, const Image& shape,
                                int pixelEncoding = encoding::Raw,
                                int pseudo = encoding::CursorWithAlpha);
};

} // namespace zortest

#endif
