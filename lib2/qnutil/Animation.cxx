/*
 * Plays frames over a saved copy of the target's background. Frames must be added first, since
 * they fix the canvas size that start uses to save the background; each tick then copies that
 * background back and blends one frame over it.
 */
#include "lib2/qnutil/Animation.h"

#include "lib2/qnutil/PngFile.h"

#include <algorithm>

namespace qnutil {

  Animation::Animation() : timer(this), target(nullptr), index(0) {}

  Animation::~Animation() { timer.stop(); }

  void Animation::addFrame(rfb::ManagedPixelBuffer* frame, bool owned) {
    frames.push_back(frame);
    // Frames not owned are kept as plain pointers and must outlive their use here.
    if (owned) ownedFrames.emplace_back(frame);
    rfb::Rect a = canvas.getRect(), b = frame->getRect();
    // An empty rectangle is left out of the union, so it cannot pull in its own corner.
    rfb::Rect u = a.is_empty() ? b : b.is_empty() ? a
      : rfb::Rect(std::min(a.tl.x, b.tl.x), std::min(a.tl.y, b.tl.y), std::max(a.br.x, b.br.x),
                  std::max(a.br.y, b.br.y));
    canvas.setOrigin(u.tl);
    canvas.setSize(rfb::Point(u.width(), u.height()));
  }

  void Animation::addPngFrame(int size, const void* data) {
    PngFile png(size, data, true);
    addFrame(new rfb::ManagedPixelBuffer(&png), true);
  }

  void Animation::start(rfb::RenderingHandler* target_, rfb::Point position_, int intervalMs) {
    // Nothing to show: no background saved, no timer.
    if (frames.empty()) return;
    target = target_;
    position = position_;
    canvas.setPF(target->renderBuffer->getPf());
    target->renderBuffer->applyPixelOp(position, &canvas, canvas.getRect(), rfb::pixelOpCopy);
    timer.start(intervalMs);
    // Draws the first frame without waiting for the interval; target and background must be set by
    // now.
    timerExpired(&timer);
  }

  void Animation::stop() {
    target = nullptr;
    timer.stop();
  }

  bool Animation::timerExpired(plat::Timer*) {
    if (!target || frames.empty()) return false;
    rfb::ManagedPixelBuffer* frame = frames[index];
    // Not reset by stop, so a later start goes on with the following frame.
    index = (index + 1) % frames.size();
    rfb::Point from = canvas.getRect().tl;
    rfb::Rect r = canvas.getRect() + position;
    canvas.applyPixelOp(from, target->renderBuffer, r, rfb::pixelOpCopy);
    frame->applyPixelOp(from, target->renderBuffer, r, rfb::pixelOpOver);
    target->rectDamaged(r);
    return true;
  }

}
