#ifndef LIBS_VWR_TX_CDESKTOPX11_H
#define LIBS_VWR_TX_CDESKTOPX11_H

#include "lib1/plat/Timer.h"
#include "lib2/qnutil/Scaler.h"
#include "lib2/rfb/ManagedPixelBuffer.h"
#include "lib2/rfb/Region.h"
#include "lib2/tx/TXClipboardWindow.h"
#include "lib2/tx/TXCursor.h"
#include "lib2/tx/TXFocusManager.h"
#include "lib2/tx/TXFullScreenManager.h"
#include "lib2/tx/TXImage.h"
#include "lib2/tx/TXViewport.h"
#include "lib2/tx/TXWindow.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/ScalingSetting.h"
#include "libs/vwr/tx/CKeyboardX11.h"

#include <memory>

namespace vwr {

  // The session's X11 window: a top-level viewport scrolling the
  // framebuffer window. Unscaled, the decoders draw straight into the
  // window's image; scaled, they draw into a framebuffer of the desktop's
  // size that is scaled onto the screen in strips of stripHeight rows (the
  // shared image of a strip is reused only after a round trip, so strips
  // are tall enough that few round trips make a frame).
  class CDesktopX11 : public CDesktop,
                      public TXDeleteWindowCallback,
                      public TXClipboardWindow::Callback,
                      public TXViewportCallback,
                      public tx::TXFocusManager::Child,
                      public TXEventHandler,
                      public plat::Timer::Callback {
  public:
    enum {
      stripHeight = 256, colourMapDelayMs = 100, keyboardGrabRetryMs = 100,
      maxDesktopSide = 32767, layoutIntervalMs = 100
    };

    CDesktopX11();
    ~CDesktopX11() override;
    CDesktopX11(const CDesktopX11&) = delete;
    CDesktopX11& operator=(const CDesktopX11&) = delete;

    // CDesktop
    void setSession(CSession* session) override;
    void optionsChanged() override;
    void exitFullScreen() override;
    void requestExitFullScreen() override;
    void show() override;
    void updateTitle() override;
    // Throws for a size no image can have; the window stays as it was.
    // Of the old picture only what the viewport shows is kept: the rest
    // would cost a copy of up to the whole desktop, and the server sends it
    // again.
    bool resize(const rfb::Point& size) override;
    rfb::PixelFormat getNativePixelFormat() override;
    void setPixelFormat(const rfb::PixelFormat& pf) override;
    void colourMapChanged(int first, int count) override;
    void bell() override;
    void serverCutText(int length, const char* text) override;
    void focusIn() override;
    void drawDamage(const rfb::Region& damage) override;
    void sync() override;
    bool setCursor() override;
    bool showDotCursor(bool show) override;
    void setPointerGrab(bool grab) override;
    bool hasPointer() override;
    TXWindow* getTopLevelWindow() override;
    CKeyboard* getKeyboard() override;

    void deleteWindow(TXWindow* w) override;
    bool usePrimary() override;
    void cutTextChanged(int length, const char* text) override;
    void viewportResized(TXViewport* v) override { viewportChanged(v); }
    TXWindow* getFocusWindow() override;
    void handleEvent(TXWindow* w, XEvent* event) override;
    bool timerExpired(plat::Timer* timer) override;

    void layout(bool force);
    // The layout after a desktop size change: at once unless one was made
    // less than layoutIntervalMs ago, else when that interval ends, with
    // the size then in force. Every layout tells the window manager new
    // size hints and a new geometry; a flood of size changes told it each
    // one would keep it too busy to serve anyone, the user's close
    // included.
    void layoutSoon();
    void viewportChanged(TXViewport* v);
    // The window keeps what it shows at a size change, where only areas
    // newly shown are exposed; a picture scaled to a new size changes in
    // every pixel, so the whole window is exposed when the scaler's output
    // size is no longer shownAt. A desktop size change is not: its old
    // picture stays until the server sends the new one.
    void exposeIfRescaled(const rfb::Point& shownAt);
    void applyScalingOptions();
    void configureRendering();
    // r in window coordinates.
    void drawRect(const rfb::Rect& r);
    void updateKeyboardGrab();

    bool isScaled() const;
    // The size of the picture in the window.
    rfb::Point scaledSize() const;
    // A damage rectangle of the desktop as window pixels while scaled: every
    // output pixel any changed source pixel contributes to.
    static rfb::Rect scaleRect(const rfb::Rect& r, const rfb::Point& src, const rfb::Point& dst);
    // The image translates only from native byte order: pixels in another
    // order are kept in the framebuffer and converted while drawn.
    bool needsFramebuffer() const;
    bool needsFramebuffer(const rfb::Point& source, const rfb::Point& out) const;
    // The render buffer the decoders draw into.
    rfb::ConfigurablePixelBuffer* renderBuffer();
    // The part of the window, and of the desktop in its own pixels, that
    // the viewport can show.
    rfb::Rect shownInWindow() const;
    rfb::Rect shownArea() const;

    TXViewport viewport;
    TXWindow window;
    tx::TXFullScreenManager fullScreen;
    std::unique_ptr<TXClipboardWindow> clipboard;
    std::unique_ptr<rfb::ManagedPixelBuffer> framebuffer;
    // The part of the framebuffer drawn into since it was made or resized,
    // in its own pixels; the rest is black.
    rfb::Region painted;
    TXImage image;
    tx::TXCursor dotCursor;
    tx::TXCursor emptyCursor;
    tx::TXCursor serverCursor;
    plat::Timer colourMapTimer;
    plat::Timer keyboardGrabRetry;
    plat::Timer layoutTimer;
    // Monotonic ticks of the last layout.
    int64_t lastLayout = 0;
    tx::TXFocusManager focusManager;
    CKeyboardX11 keyboard;
    int savedAccelNumerator = 0, savedAccelDenominator = 0, savedAccelThreshold = 0;
    rfb::Point lastPointerPos;
    // The buttons of the last pointer event handled.
    int lastButtonMask = 0;
    // Relative mode: the request serial of the last warp to the screen's
    // centre; warpPending until the motion the warp causes has arrived.
    unsigned long warpSerial = 0;
    bool warpPending = false;
    bool pointerInside = false;
    qnutil::Scaler scaler;
    ScalingSetting scaling;

  private:
    void handlePointer(XEvent* event, int mask);
    // The scaling for the session's desktop size and the fit area, whatever
    // size the buffers have.
    void updateScaling();
    // A new framebuffer of size with the image's pixels of keep, and back:
    // the rest comes black, as the server sends it again.
    void makeFramebuffer(const rfb::Point& size, const rfb::Rect& keep);
    void dropFramebuffer(const rfb::Point& size, const rfb::Rect& keep);
  };

}

#endif
