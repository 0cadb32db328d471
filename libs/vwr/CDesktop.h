#ifndef LIBS_VWR_CDESKTOP_H
#define LIBS_VWR_CDESKTOP_H

#include "lib2/rfb/PixelFormat.h"
#include "lib2/rfb/Rect.h"

class TXWindow;

namespace rfb { class Region; }

namespace vwr {

  class CKeyboard;
  class CSession;

  // The session's window as the session sees it.
  class CDesktop {
  public:
    virtual ~CDesktop() {}
    // Null detaches; the default keeps the pointer.
    virtual void setSession(CSession* s) { session = s; }
    virtual void optionsChanged() {}
    virtual void exitFullScreen() {}
    virtual void requestExitFullScreen() {}
    virtual void show() {}
    virtual void updateTitle() {}
    // False when pixels both sizes share were not kept: the server must
    // send them again.
    virtual bool resize(const rfb::Point& size) = 0;
    // The window has drawn the last update: the connection may ask for more.
    virtual void updateDone();
    virtual rfb::PixelFormat getNativePixelFormat() = 0;
    virtual void setPixelFormat(const rfb::PixelFormat& pf) = 0;
    virtual void colourMapChanged(int /*first*/, int /*count*/) {}
    virtual void bell() {}
    // UTF-8 bytes; given also when the user refuses the server's text.
    virtual void serverCutText(int /*length*/, const char* /*text*/) {}
    virtual void layoutChanged() {}
    virtual void focusIn() {}
    // In desktop coordinates.
    virtual void drawDamage(const rfb::Region&) {}
    virtual void sync() {}
    virtual bool setCursor() { return false; }
    virtual bool showDotCursor(bool /*show*/) { return false; }
    virtual void setPointerGrab(bool /*grab*/) {}
    virtual bool hasPointer() { return false; }
    virtual TXWindow* getTopLevelWindow() { return nullptr; }
    virtual CKeyboard* getKeyboard() { return nullptr; }

  protected:
    CSession* session = nullptr;
  };

  // A position outside the desktop, given in desktop pixels, pulled back to
  // its edge; within threshold window pixels of a corner along that edge it
  // goes into the corner itself. A threshold of 0 or less leaves it as is.
  rfb::Point snapToCorner(rfb::Point p, const rfb::Point& desktopSize,
                          const rfb::Point& windowSize, int threshold);

}

#endif
