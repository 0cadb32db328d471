#ifndef LIBS_RFB_INPUTHANDLER_H
#define LIBS_RFB_INPUTHANDLER_H

#include "lib2/rfb/Rect.h"

#include <cstdint>

namespace rfb {

  // Receives key, pointer and clipboard events on their way to the server.
  class InputHandler {
  public:
    virtual ~InputHandler() {}
    virtual void keyEvent(uint32_t /*keysym*/, bool /*down*/) {}
    // relative: pos holds the motion, not a position.
    virtual void pointerEvent(const Point& /*pos*/, int /*buttonMask*/, bool /*relative*/) {}
    // UTF-8 bytes.
    virtual void clientCutText(int /*length*/, const char* /*text*/) {}
  };

}

#endif
