#include "libs/vwr/tx/CDesktopX11.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Time.h"
#include "lib2/qnutil/ScaleCursor.h"
#include "lib2/rfb/Cursor.h"
#include "lib2/rfb/CursorWithMask.h"
#include "lib2/rfb/Region.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/tx/WindowManager.h"
#include "libs/rfb/Proto.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CSession.h"

#include <X11/XKBlib.h>

#include <algorithm>
#include <cstdint>

namespace vwr {

  namespace {

    plat::LogWriter vlog("CDesktopX11");

    plat::StringParameter geometry("geometry", "Window geometry in the X form WIDTHxHEIGHT+X+Y", "", true);
    plat::IntParameter wmDecorationWidth("WMDecorationWidth",
      "Width of window manager decoration around a window", 6, true);
    plat::IntParameter wmDecorationHeight("WMDecorationHeight",
      "Height of window manager decoration around a window", 24, true);
    plat::IntParameter grabKeyboard("GrabKeyboard", plat::TextKey("vwr_param_grabkeyboard"), 1,
      false, nullptr, 0, 2);

    const long windowEvents = KeyPressMask | KeyReleaseMask | ButtonPressMask |
                              ButtonReleaseMask | EnterWindowMask | LeaveWindowMask |
                              PointerMotionMask | ExposureMask | FocusChangeMask;

    // GraphicsExpose has the same layout.
    rfb::Rect exposedRect(const XExposeEvent& e) {
      return rfb::Rect(e.x, e.y, e.x + e.width, e.y + e.height);
    }

    rfb::Point sizeOf(const rfb::PixelBuffer& pb) { return rfb::Point(pb.width(), pb.height()); }

    // Buttons beyond the wheel have no bit in the protocol's mask.
    int buttonBit(unsigned int button) { return button >= 1 && button <= 5 ? 1 << (button - 1) : 0; }

    int clampSide(int64_t v) {
      return static_cast<int>(std::min<int64_t>(std::max<int64_t>(v, 1),
                                                CDesktopX11::maxDesktopSide));
    }

    void copyPixels(rfb::PixelBuffer& from, rfb::FullFramePixelBuffer& to, const rfb::Rect& area) {
      rfb::Rect r = area.intersect(from.getRect()).intersect(to.getRect());
      if (r.is_empty()) return;
      int stride;
      const uint8_t* pixels = from.getPixelsR(r, &stride);
      to.imageRect(r, pixels, stride);
    }

  }

  CDesktopX11::CDesktopX11()
    : viewport(1, 1, nullptr, false), window(1, 1, nullptr, 0, true),
      fullScreen(&viewport, geometry.getValueText()),
      image(rfb::Point(window.width, window.height)), dotCursor(&rfb::dotCursor()),
      emptyCursor(&rfb::emptyCursor()), colourMapTimer(this), keyboardGrabRetry(this),
      layoutTimer(this), keyboard(nullptr, window.xWindow) {
    window.setEventHandler(this);
    // The picture covers the whole window: a background would only flash.
    XSetWindowBackgroundPixmap(toolkitDisplay, window.xWindow, None);
    // A size change keeps what the window shows, as the image does: only
    // areas newly shown are exposed and drawn again (a new scale is
    // exposed whole: exposeIfRescaled).
    XSetWindowAttributes attributes;
    attributes.bit_gravity = NorthWestGravity;
    XChangeWindowAttributes(toolkitDisplay, window.xWindow, CWBitGravity, &attributes);
    window.addEventMask(windowEvents);
    dotCursor.defineOn(window.xWindow);
    viewport.setChild(&window);
    viewport.callback = this;
    focusManager.setDefaultChild(this);
    focusManager.setWindow(&viewport);
    viewport.setWMProperties("", this);
  }

  CDesktopX11::~CDesktopX11() {
    setPointerGrab(false);
    colourMapTimer.stop();
    keyboardGrabRetry.stop();
    layoutTimer.stop();
    viewport.callback = nullptr;
  }

  // Rendering

  rfb::ConfigurablePixelBuffer* CDesktopX11::renderBuffer() {
    if (framebuffer) return framebuffer.get();
    return &image;
  }

  bool CDesktopX11::isScaled() const {
    return scaling.mode != ScalingSetting::modeNone && scaler.coords_.dstSz != scaler.coords_.srcSz;
  }

  rfb::Point CDesktopX11::scaledSize() const {
    rfb::Point desktop = session ? session->desktopSize : rfb::Point(1, 1);
    if (scaling.mode == ScalingSetting::modeNone) return rfb::Point(clampSide(desktop.x), clampSide(desktop.y));
    if (scaling.percent)
      return rfb::Point(clampSide((int64_t(desktop.x) * scaling.width + 50) / 100),
                        clampSide((int64_t(desktop.y) * scaling.height + 50) / 100));
    return rfb::Point(clampSide(scaling.width), clampSide(scaling.height));
  }

  rfb::Rect CDesktopX11::scaleRect(const rfb::Rect& r, const rfb::Point& s, const rfb::Point& d) {
    if (s.x <= 0 || s.y <= 0) return rfb::Rect();
    int64_t x1 = int64_t(r.tl.x) * d.x, y1 = int64_t(r.tl.y) * d.y;
    int64_t x2 = int64_t(r.br.x) * d.x, y2 = int64_t(r.br.y) * d.y;
    rfb::Point tl(static_cast<int>(x1 / s.x), static_cast<int>(y1 / s.y));
    if (!(x1 < x2 && y1 < y2)) return rfb::Rect(tl, tl);
    return rfb::Rect(tl, rfb::Point(static_cast<int>((x2 + s.x - 1) / s.x),
                                    static_cast<int>((y2 + s.y - 1) / s.y)));
  }

  void CDesktopX11::setSession(CSession* s) {
    session = s;
    keyboard.setTarget(s);
    image.setColourMap(s ? &s->colourMap : nullptr);
    if (s) configureRendering();
  }

  void CDesktopX11::updateScaling() {
    scaling.desktopWidth = session->desktopSize.x;
    scaling.desktopHeight = session->desktopSize.y;
    scaling.update();
    scaling.parse(session->options.scaling.getValueText());
  }

  void CDesktopX11::applyScalingOptions() {
    if (!session) return;
    updateScaling();
    scaler.setSource(renderBuffer(), false);
    scaler.coords_.dstSz = scaledSize();
    scaler.update();
  }

  bool CDesktopX11::needsFramebuffer() const {
    return needsFramebuffer(scaler.coords_.srcSz, scaler.coords_.dstSz);
  }

  bool CDesktopX11::needsFramebuffer(const rfb::Point& source, const rfb::Point& out) const {
    const rfb::PixelFormat& pf = framebuffer ? framebuffer->getPf() : image.getPf();
    return (scaling.mode != ScalingSetting::modeNone && out != source) || !pf.isNativeEndian();
  }

  void CDesktopX11::makeFramebuffer(const rfb::Point& size, const rfb::Rect& keep) {
    std::unique_ptr<rfb::ManagedPixelBuffer> fb(
      new rfb::ManagedPixelBuffer(image.getPf(), rfb::Point(), &session->colourMap));
    fb->preserveOnResize = true;
    fb->resizeKeeping(size, rfb::Rect());
    copyPixels(image, *fb, keep);
    painted = rfb::Region(keep.intersect(fb->getRect()));
    framebuffer = std::move(fb);
    scaler.setSource(framebuffer.get(), false);
  }

  void CDesktopX11::dropFramebuffer(const rfb::Point& size, const rfb::Rect& keep) {
    // The image held a strip of scratch rows: none of them is kept.
    image.resizeKeeping(size, rfb::Rect());
    image.setPF(framebuffer->getPf());
    copyPixels(*framebuffer, image, keep);
    scaler.setSource(&image, true);
    framebuffer.reset();
  }

  void CDesktopX11::configureRendering() {
    if (!session) return;
    if (!needsFramebuffer()) {
      if (framebuffer)
        dropFramebuffer(sizeOf(*framebuffer), framebuffer->getRect());
    } else {
      if (!framebuffer) makeFramebuffer(sizeOf(image), image.getRect());
      image.resizeKeeping(rfb::Point(scaler.coords_.dstSz.x, stripHeight), rfb::Rect());
      const rfb::PixelFormat& fbPF = framebuffer->getPf();
      if (fbPF.trueColour && fbPF.depth >= 15 && fbPF.isNativeEndian())
        image.setPF(fbPF);
      else if (image.nativePF.trueColour)
        image.setPF(image.nativePF);
      else
        image.setPF(rfb::PixelFormat::rgb888());
      scaler.dstPF = image.getPf();
      scaler.dstCM = &session->colourMap;
      scaler.update();
    }
    session->setRenderBuffer(renderBuffer());
    setCursor();
  }

  rfb::Rect CDesktopX11::shownInWindow() const {
    return rfb::Rect(-viewport.xOffset, -viewport.yOffset, viewport.width - viewport.xOffset,
                     viewport.height - viewport.yOffset);
  }

  rfb::Rect CDesktopX11::shownArea() const {
    if (!framebuffer) return shownInWindow();
    return scaleRect(shownInWindow(), scaler.coords_.dstSz, scaler.coords_.srcSz);
  }

  bool CDesktopX11::resize(const rfb::Point& size) {
    // Checked before anything changes, so that the connection ends with a
    // reason while the window keeps its last good picture.
    if (size.x < 0 || size.y < 0 || size.x > maxDesktopSide || size.y > maxDesktopSide)
      throw plat::ExceptionFmt("Desktop size %dx%d is too large to show", size.x, size.y);
    bool wasScaled = isScaled();
    if (session) updateScaling();
    rfb::Point out = scaledSize();
    bool scaled = scaling.mode != ScalingSetting::modeNone && out != size;
    bool drawnFromFramebuffer = needsFramebuffer(size, out);
    rfb::ConfigurablePixelBuffer* pb = renderBuffer();
    bool whole = true;
    if (pb->width() != size.x || pb->height() != size.y) {
      rfb::Rect shared = pb->getRect().intersect(rfb::Rect(0, 0, size.x, size.y));
      // Scaled to a size of its own, before or after, the picture changes
      // its scale with the desktop: none of it is shown as it was, and the
      // window keeps showing the old one until the server sends the new.
      bool rescaled = !scaling.percent && (wasScaled || scaled);
      rfb::Rect kept = rescaled ? rfb::Rect() : shared.intersect(shownArea());
      whole = shared.is_empty() || kept == shared;
      // The buffer that draws the new size takes the kept pixels straight,
      // so that a change between drawing scaled and not copies no more.
      if (drawnFromFramebuffer && !framebuffer)
        makeFramebuffer(size, kept);
      else if (!drawnFromFramebuffer && framebuffer)
        dropFramebuffer(size, kept);
      else
        pb->resizeKeeping(size, kept);
      if (framebuffer) painted = rfb::Region(kept.intersect(framebuffer->getRect()));
    }
    applyScalingOptions();
    configureRendering();
    rfb::Point s = scaledSize();
    window.resize(s.x, s.y);
    layoutSoon();
    return whole;
  }

  void CDesktopX11::setPixelFormat(const rfb::PixelFormat& pf) {
    if (!pf.isNativeEndian() && !framebuffer && session) makeFramebuffer(sizeOf(image), image.getRect());
    renderBuffer()->setPF(pf);
    if (framebuffer) painted = rfb::Region(framebuffer->getRect());
    scaler.setSource(renderBuffer(), false);
    configureRendering();
  }

  rfb::PixelFormat CDesktopX11::getNativePixelFormat() { return image.nativePF; }

  void CDesktopX11::drawDamage(const rfb::Region& damage) {
    bool scaled = framebuffer != nullptr;
    if (scaled) painted.setUnion(painted, damage);
    const rfb::RegionBox* boxes = damage.rects();
    int n = damage.is_empty() ? 0 : damage.numRects();
    for (int i = 0; i < n; i++) {
      rfb::Rect r = boxes[i].rect();
      if (scaled) r = scaleRect(r, scaler.coords_.srcSz, scaler.coords_.dstSz);
      drawRect(r);
    }
  }

  void CDesktopX11::drawRect(const rfb::Rect& rect) {
    if (rect.is_empty()) return;
    if (!framebuffer) {
      image.put(window.xWindow, toolkitGC, rect);
      return;
    }
    const rfb::Point& out = scaler.coords_.dstSz;
    rfb::Rect shown = rect.intersect(rfb::Rect(0, 0, out.x, out.y));
    if (shown.is_empty()) return;
    // What no pixel was drawn into since the framebuffer was made or resized
    // is black: filled, not scaled, so that a huge desktop just resized
    // costs no pass over its untouched memory.
    rfb::Rect paintedBox = painted.getBoundingRect();
    rfb::Rect r = shown.intersect(scaleRect(paintedBox, scaler.coords_.srcSz, out));
    // Shrunk so far that what was painted is under half a level of any
    // output pixel (a mean of it and black), the picture is black as well:
    // scaling it would read the whole untouched source for nothing, as a
    // huge desktop in the window laid out for a tiny one would in a flood.
    const rfb::Point& in = scaler.coords_.srcSz;
    if (framebuffer->getPf().trueColour &&
        (int64_t(paintedBox.width()) * 512 * out.x < in.x || int64_t(paintedBox.height()) * 512 * out.y < in.y))
      r = rfb::Rect();
    rfb::Region black;
    black.setSubtract(rfb::Region(shown), rfb::Region(r));
    if (!black.is_empty()) {
      Display* dpy = toolkitDisplay;
      XSetForeground(dpy, toolkitGC, BlackPixel(dpy, DefaultScreen(dpy)));
      for (int i = 0; i < black.numRects(); i++) {
        rfb::Rect b = black.rect(i);
        if (!b.is_empty())
          XFillRectangle(dpy, window.xWindow, toolkitGC, b.tl.x, b.tl.y, b.width(), b.height());
      }
      XSetForeground(dpy, toolkitGC, fgPixel);
    }
    if (r.is_empty()) return;
    if (r.width() > image.width())
      throw plat::AssertionFail("r.width() <= im.width()", __FILE__, __LINE__);
    for (int y = r.tl.y; y < r.br.y && !displayLost(); y += stripHeight) {
      // The server may still be reading the strip's shared memory.
      if (image.isShared()) XSync(toolkitDisplay, False);
      int h = std::min<int>(stripHeight, r.br.y - y);
      rfb::Rect strip(0, 0, r.width(), h);
      int stride;
      uint8_t* pixels = image.getPixelsRW(strip, &stride);
      scaler.getImage(pixels, rfb::Rect(r.tl.x, y, r.br.x, y + h), stride);
      image.put(window.xWindow, toolkitGC, strip, rfb::Point(r.tl.x, y));
    }
  }

  void CDesktopX11::sync() { XSync(toolkitDisplay, False); }

  void CDesktopX11::colourMapChanged(int, int) {
    if (!colourMapTimer.isRunning()) colourMapTimer.start(colourMapDelayMs);
  }

  bool CDesktopX11::timerExpired(plat::Timer* timer) {
    if (timer == &colourMapTimer && session) {
      image.setColourMap(&session->colourMap);
      // What is not shown is drawn when exposed: a huge desktop would
      // otherwise be translated whole.
      rfb::Point s = scaledSize();
      drawRect(shownInWindow().intersect(rfb::Rect(0, 0, s.x, s.y)));
    }
    if (timer == &keyboardGrabRetry) updateKeyboardGrab();
    if (timer == &layoutTimer) layout(false);
    return false;
  }

  bool CDesktopX11::setCursor() {
    if (!session || !session->cursor) return false;
    plat::LinkedPtr<rfb::Cursor> shape(session->cursor);
    if (isScaled()) qnutil::scaleCursor(rfb::PixelFormat::argb8888(), scaler.coords_, shape);
    if (!serverCursor.createCursor(shape.get())) return false;
    serverCursor.defineOn(window.xWindow);
    return true;
  }

  bool CDesktopX11::showDotCursor(bool show) {
    (show ? dotCursor : emptyCursor).defineOn(window.xWindow);
    return true;
  }

  // Structure and geometry

  void CDesktopX11::show() {
    if (!clipboard)
      clipboard.reset(new TXClipboardWindow(this, static_cast<size_t>(rfb::maxCutTextParam.getValue())));
    layout(true);
  }

  void CDesktopX11::layoutSoon() {
    if (!layoutTimer.isRunning()) {
      int64_t since = plat::monotonicTime() - lastLayout;
      int64_t interval = int64_t(layoutIntervalMs) * plat::ticksPerMs;
      if (since >= interval || since < 0) {
        layout(false);
        return;
      }
      layoutTimer.start(static_cast<int>((interval - since + plat::ticksPerMs - 1) / plat::ticksPerMs));
    }
    // The picture moves in the viewport at once; only the top-level window
    // waits.
    viewport.resizeNotify();
  }

  void CDesktopX11::layout(bool force) {
    if (!session) return;
    layoutTimer.stop();
    lastLayout = plat::monotonicTime();
    scaling.fitWidth = session->desktopSize.x;
    scaling.fitHeight = session->desktopSize.y;
    scaling.update();
    rfb::Point wanted = scaledSize();
    bool full = session->options.fullScreen;
    if (full || scaling.mode == ScalingSetting::modeFit)
      viewport.setMaxSize(0, 0);
    else
      viewport.setMaxSize(wanted.x, wanted.y);

    rfb::Rect area = getWorkArea();
    rfb::Point available(area.width() - wmDecorationWidth, area.height() - wmDecorationHeight);
    session->adjustWindowSize(wanted, available);
    rfb::Point size(std::min(wanted.x, available.x), std::min(wanted.y, available.y));
    int x = area.tl.x + (area.width() - size.x) / 2;
    int y = area.tl.y + (area.height() - size.y) / 2;
    fullScreen.setNormalRect(rfb::Rect(x, y, x + size.x, y + size.y));
    fullScreen.setFullScreen(full, force);
    viewport.setBumpScroll(fullScreen.fullScreen);
    updateKeyboardGrab();
    viewport.resizeNotify();
  }

  void CDesktopX11::viewportChanged(TXViewport* v) {
    if (!session) return;
    rfb::Point shownAt = scaler.coords_.dstSz;
    scaling.fitWidth = v->width;
    scaling.fitHeight = v->height;
    scaling.update();
    scaler.coords_.dstSz = scaledSize();
    scaler.update();
    configureRendering();
    rfb::Point s = scaledSize();
    window.resize(s.x, s.y);
    exposeIfRescaled(shownAt);
    session->layoutChanged();
  }

  void CDesktopX11::exposeIfRescaled(const rfb::Point& shownAt) {
    if (scaler.coords_.dstSz == shownAt) return;
    // An exposure, not a drawing: the exposures of a run of changes are
    // drawn together, at the size then in force.
    XClearArea(toolkitDisplay, window.xWindow, 0, 0, 0, 0, True);
  }

  void CDesktopX11::optionsChanged() {
    rfb::Point shownAt = scaler.coords_.dstSz;
    applyScalingOptions();
    layout(false);
    exposeIfRescaled(shownAt);
  }

  void CDesktopX11::exitFullScreen() {
    if (!session) return;
    if (session->options.relativePtr)
      session->options.relativePtr.setValue(false, plat::PreferencePriority);
    session->setFullScreen(false);
  }

  void CDesktopX11::requestExitFullScreen() {
    if (!fullScreen.useWmState) exitFullScreen();
  }

  void CDesktopX11::updateTitle() {
    if (session) viewport.setName(session->title.get());
  }

  TXWindow* CDesktopX11::getTopLevelWindow() { return &viewport; }

  CKeyboard* CDesktopX11::getKeyboard() { return &keyboard; }

  void CDesktopX11::deleteWindow(TXWindow*) {
    if (session) session->close(true);
  }

  TXWindow* CDesktopX11::getFocusWindow() { return &window; }

  // Input, focus and the clipboard

  void CDesktopX11::handleEvent(TXWindow*, XEvent* event) {
    switch (event->type) {
    case KeyPress:
      keyboard.translateKey(&event->xkey);
      break;
    case KeyRelease:
      keyboard.keyRelease(event->xkey.keycode);
      break;
    case ButtonPress:
      focusManager.setFocusChild(this, true);
      handlePointer(event, (event->xbutton.state >> 8 & 0x1f) | buttonBit(event->xbutton.button));
      break;
    case ButtonRelease:
      handlePointer(event, (event->xbutton.state >> 8 & 0x1f) & ~buttonBit(event->xbutton.button));
      break;
    case MotionNotify:
      // Relative movements add up, so each one counts; positions do not.
      if (!session || !session->options.relativePtr) {
        // Only a run of motions directly behind this one merges: a press or
        // release queued in between must reach the server in its place.
        XEvent next;
        while (XEventsQueued(toolkitDisplay, QueuedAfterReading) > 0) {
          XPeekEvent(toolkitDisplay, &next);
          if (next.type != MotionNotify || next.xmotion.window != window.xWindow) break;
          XNextEvent(toolkitDisplay, event);
        }
        if (viewport.bumpScrollEvent(&event->xmotion)) break;
      }
      handlePointer(event, event->xmotion.state >> 8 & 0x1f);
      break;
    case EnterNotify:
      pointerInside = true;
      updateKeyboardGrab();
      break;
    case LeaveNotify: {
      pointerInside = false;
      updateKeyboardGrab();
      // A drag leaving the window keeps its buttons, whose release the
      // implicit grab still reports; after any other crossing nothing more
      // may come, so the buttons are let go.
      const XCrossingEvent& e = event->xcrossing;
      handlePointer(event, e.mode == NotifyNormal ? (e.state >> 8 & 0x1f) & lastButtonMask : 0);
      break;
    }
    case FocusIn:
      vlog.debug("FocusIn: 0x%lx, %d, %d", event->xfocus.window, event->xfocus.mode,
                 event->xfocus.detail);
      if (session) session->focusChanged(true);
      break;
    case FocusOut:
      vlog.debug("FocusOut: 0x%lx, %d, %d", event->xfocus.window, event->xfocus.mode,
                 event->xfocus.detail);
      if (session) session->focusChanged(false);
      // No key may stay pressed on the server.
      keyboard.releaseAllKeys();
      break;
    case Expose: {
      // Exposures queued behind this one are drawn with it: a flood of size
      // changes queues one for each, and each would draw the whole window.
      rfb::Region exposed(exposedRect(event->xexpose));
      XEvent next;
      while (XCheckTypedWindowEvent(toolkitDisplay, window.xWindow, Expose, &next))
        exposed.setUnion(exposed, rfb::Region(exposedRect(next.xexpose)));
      rfb::Point s = scaledSize();
      exposed.setIntersect(exposed, rfb::Region(rfb::Rect(0, 0, s.x, s.y)));
      for (int i = 0; !exposed.is_empty() && i < exposed.numRects(); i++) drawRect(exposed.rect(i));
      break;
    }
    case GraphicsExpose: {
      rfb::Point s = scaledSize();
      drawRect(exposedRect(event->xexpose).intersect(rfb::Rect(0, 0, s.x, s.y)));
      break;
    }
    default:
      break;
    }
  }

  void CDesktopX11::handlePointer(XEvent* event, int mask) {
    if (!session) return;
    int x = event->xbutton.x, y = event->xbutton.y;
    if (event->type == EnterNotify || event->type == LeaveNotify) {
      x = event->xcrossing.x;
      y = event->xcrossing.y;
    } else if (event->type == MotionNotify) {
      x = event->xmotion.x;
      y = event->xmotion.y;
    }
    const rfb::Point& s = scaler.coords_.srcSz;
    const rfb::Point& d = scaler.coords_.dstSz;
    rfb::Point pos(x, y);
    if (d.x > 0 && d.y > 0)
      pos = rfb::Point(static_cast<int>(int64_t(x) * s.x / d.x), static_cast<int>(int64_t(y) * s.y / d.y));
    if (!session->options.relativePtr) {
      session->pointerEvent(snapToCorner(pos, session->desktopSize, scaledSize(),
                                         session->options.pointerCornerSnapThreshold),
                            mask, false);
    } else if (pointerGrabWindow != &window) {
      // The first event only catches the pointer: there is nothing to
      // measure a movement from yet.
      setPointerGrab(true);
      warpPending = false;
    } else {
      unsigned long serial = event->xany.serial;
      if (static_cast<int64_t>(warpSerial - serial) <= 0) {
        if (warpPending) {
          // The warp's own motion: the new origin, not a movement.
          lastPointerPos = pos;
          warpPending = false;
        } else {
          // Back to the centre, so that the pointer never stops at an edge.
          Display* dpy = toolkitDisplay;
          int screen = DefaultScreen(dpy);
          warpSerial = NextRequest(dpy);
          XWarpPointer(dpy, None, RootWindow(dpy, screen), 0, 0, 0, 0,
                       DisplayWidth(dpy, screen) / 2, DisplayHeight(dpy, screen) / 2);
          warpPending = true;
        }
      }
      session->pointerEvent(pos - lastPointerPos, mask, true);
    }
    lastPointerPos = pos;
    lastButtonMask = mask;
  }

  void CDesktopX11::setPointerGrab(bool grab) {
    bool held = pointerGrabWindow == &window;
    if (!grab && held)
      XChangePointerControl(toolkitDisplay, True, True, savedAccelNumerator,
                            savedAccelDenominator, savedAccelThreshold);
    window.grabInput(grab, emptyCursor.xCursor);
    // Saved only when the grab begins: a second grab would save the
    // switched-off acceleration over the user's own.
    if (!held && pointerGrabWindow == &window) {
      XGetPointerControl(toolkitDisplay, &savedAccelNumerator, &savedAccelDenominator,
                         &savedAccelThreshold);
      XChangePointerControl(toolkitDisplay, True, True, 1, 1, 1);
    }
  }

  bool CDesktopX11::hasPointer() { return pointerGrabWindow == &window; }

  void CDesktopX11::updateKeyboardGrab() {
    if (pointerGrabWindow == &window) return;
    int mode = grabKeyboard;
    bool grab = pointerInside && (mode == 2 || (mode == 1 && fullScreen.fullScreen));
    if (grab && keyboardGrabWindow != &window && !window.grabKeyboard(true)) {
      // Another client, or our own menu, holds the keyboard for now: the
      // grab is tried again until it is no longer wanted.
      if (!keyboardGrabRetry.isRunning()) keyboardGrabRetry.start(keyboardGrabRetryMs);
    } else if (!grab && keyboardGrabWindow == &window) {
      window.grabKeyboard(false);
    }
  }

  void CDesktopX11::bell() { XkbBell(toolkitDisplay, None, 0, None); }

  void CDesktopX11::serverCutText(int length, const char* text) {
    if (!clipboard || !session) return;
    bool accepted = session->options.serverCutText;
    if (accepted && (session->hasFocus || session->clipboardGraceTimer.isRunning()))
      clipboard->setSelectionText(length, text);
    else
      clipboard->serverTextArrived(length, text);
  }

  void CDesktopX11::focusIn() {
    if (clipboard) clipboard->requestSelection();
  }

  bool CDesktopX11::usePrimary() { return session && session->options.sendPrimary; }

  void CDesktopX11::cutTextChanged(int length, const char* text) {
    if (session) session->clientCutText(length, text);
  }

}
