#include "lib2/rfb/ConfigurablePixelBuffer.h"

#include "lib1/plat/LogWriter.h"

namespace {

  plat::LogWriter vlog("ConfigurablePixelBuffer");

}

namespace rfb {

  void ConfigurablePixelBuffer::setRetainContents(bool retain) {
    if (retainContents && !retain) {
      // Alpha 0 as well, so a true-colour black is the value 0.
      fillRect(getRect(), format.rgbaToPixel(Rgba(0, 0, 0, 0), colourMap));
    }
    retainContents = retain;
  }

}
