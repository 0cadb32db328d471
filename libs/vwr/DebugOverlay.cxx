/*
 * Makes screen updates visible by XORing pixels in the session's framebuffer, showing them for a
 * while and XORing them back. Applying the same value twice restores a pixel, so no copy of the
 * original is kept. Decoded rectangles are collected by rectDone and restored together in
 * endUpdate, while showCopyRect marks and restores within one call.
 */
#include "libs/vwr/DebugOverlay.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Time.h"
#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/rfb/RenderingHandler.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CSession.h"

namespace vwr {

  static plat::IntParameter debugDelay(
    "DebugDelay", "Milliseconds to display inverted pixel data - a debugging feature", 0, true);
  static plat::IntParameter copyRectDelay(
    "CopyRectDelay", "Milliseconds to display each copyrect - a debugging feature", 0, true);
  static plat::IntParameter srcXor("SrcXor", "value to xor source pixels for CopyRectDelay",
                                   255, true);
  static plat::IntParameter dstXor("DstXor", "value to xor dest pixels for CopyRectDelay",
                                   65280, true);

  namespace {

    const int encodingCopyRect = 1;
    const uint32_t invertAll = 0xFFFFFFFF;

  }

  DebugOverlay::DebugOverlay(CSession* session) : session(session) {}

  // Does nothing when the session has no handler or no buffer for the rectangle. Otherwise the
  // damage report is needed for the changed pixels to be drawn.
  void DebugOverlay::invertRect(const rfb::Rect& r, uint32_t value) {
    rfb::RenderingHandler* handler = session->getRenderingHandler(nullptr, r);
    if (!handler || !handler->renderBuffer) return;
    handler->renderBuffer->xorRect(r, value);
    handler->rectDamaged(r);
  }

  void DebugOverlay::rectDone(const rfb::Rect& r, int encoding) {
    // CopyRect is left out because showCopyRect has its own marking and its own delay.
    if (debugDelay == 0 || encoding == encodingCopyRect) return;
    invertRect(r, invertAll);
    inverted.push_back(r);
  }

  void DebugOverlay::endUpdate() {
    if (debugDelay == 0) return;
    // The wait comes first, while the rectangles are still inverted. Clearing the list afterwards
    // keeps the next update from inverting them again.
    showFor(debugDelay);
    // The restored pixels go out with the next damage flush.
    for (const rfb::Rect& r : inverted) invertRect(r, invertAll);
    inverted.clear();
  }

  void DebugOverlay::showCopyRect(const rfb::Rect& dest, const rfb::Point& offset) {
    if (copyRectDelay == 0) return;
    // With dest starting at x = 100 and an offset of 30, the source starts at x = 70.
    rfb::Rect src = dest - offset;
    // Where source and destination overlap, both values apply: with the defaults, 255 and 65280
    // combine to 65535. XOR does not depend on order, so the second pair of calls undoes the
    // overlap as well.
    invertRect(src, uint32_t(int(srcXor)));
    invertRect(dest, uint32_t(int(dstXor)));
    showFor(copyRectDelay);
    invertRect(src, uint32_t(int(srcXor)));
    invertRect(dest, uint32_t(int(dstXor)));
  }

  // Without the flush and the sync, the marked pixels might not be on screen before the thread
  // goes to sleep. The session may have no desktop yet.
  void DebugOverlay::showFor(int ms) {
    session->flushDamage();
    if (session->desktop) session->desktop->sync();
    plat::sleepMs(ms);
  }

}
