#ifndef LIB2_QNUTIL_NAMEDIMAGEFINDER_H
#define LIB2_QNUTIL_NAMEDIMAGEFINDER_H

#include "lib2/rfb/Rect.h"

namespace qnutil {

  // Chooses among the embedded variants of an image name: "<name>.png" at
  // normal density, "<name>@2x.png" at double density and "<name>WxH.png"
  // drawn for exactly W x H pixels, taking the display density (ppmm) into
  // account. Subclasses open the files.
  class NamedImageFinder {
  public:
    virtual ~NamedImageFinder() {}
    // Opens the file of name plus ".png"; false when there is none, which
    // keeps the file opened before.
    virtual bool open(const char* name) = 0;
    // The size of the file opened last.
    virtual rfb::Point openedSize() = 0;
    virtual bool isOpen() = 0;

    // Leaves the chosen file open. A size of (0, 0) asks for the natural
    // size at the current density, which is written to size. Throws
    // plat::Exception when no variant fits.
    void find(const char* name, rfb::Point& size);
  };

}

#endif
