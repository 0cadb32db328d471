#ifndef LIBS_VWR_CDESKTOP_H
#define LIBS_VWR_CDESKTOP_H

#include "lib2/rfb/PixelFormat.h"

class TXWindow;

namespace vwr {

  class CSession;

  // The session's window as the session sees it. These defaults make a
  // window that shows nothing, for sessions without a display.
  class CDesktop {
  public:
    virtual ~CDesktop() {}
    // Null detaches.
    virtual void setSession(CSession*) {}
    virtual void show() {}
    virtual void optionsChanged() {}
    virtual TXWindow* getTopLevelWindow() { return nullptr; }
    // The format the window shows best.
    virtual rfb::PixelFormat getNativePixelFormat() { return rfb::PixelFormat::rgb888(); }
  };

}

#endif
