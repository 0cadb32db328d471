#ifndef LIB2_TX_TXWINDOWICON_H
#define LIB2_TX_TXWINDOWICON_H

#include "lib1/plat/MBuf.h"

namespace rfb { class PixelBuffer; }

// The process-wide default icon of top-level windows, in the layout of
// _NET_WM_ICON: 16x16 and 48x48 pixels as 0xAARRGGBB longs, each image led
// by its width and height. Lives until exit once made.
class TXWindowIcon {
public:
  // Both images must be 32-bit with alpha (or alpha maximum 0 for opaque
  // images) above red, green and blue and of the sizes 16 and 48; when
  // either is missing the default icon stays unset.
  TXWindowIcon(rfb::PixelBuffer* image16, rfb::PixelBuffer* image48);
  // The embedded images of that name at 16x16 and 48x48.
  explicit TXWindowIcon(const char* imageName);
  ~TXWindowIcon();
  TXWindowIcon(const TXWindowIcon&) = delete;
  TXWindowIcon& operator=(const TXWindowIcon&) = delete;

  const unsigned long* data() const { return longs.data(); }
  int length() const { return longs.length(); }

  // Null while no icon has been made.
  static const TXWindowIcon* defaultIcon();

private:
  plat::MBuf<unsigned long> longs;
};

#endif
