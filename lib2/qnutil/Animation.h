#ifndef LIB2_QNUTIL_ANIMATION_H
#define LIB2_QNUTIL_ANIMATION_H

#include "lib1/plat/Timer.h"
#include "lib2/rfb/ManagedPixelBuffer.h"
#include "lib2/rfb/RenderingHandler.h"

#include <memory>
#include <vector>

namespace qnutil {

  // Loops image frames at one place of a rendering target, on a timer of
  // the calling thread: each tick restores the background saved at start,
  // draws the next frame over it (premultiplied alpha) and reports the
  // area to the target.
  class Animation : public plat::Timer::Callback {
  public:
    Animation();
    ~Animation() override;
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // The canvas grows to the union of the frames' rectangles.
    void addFrame(rfb::ManagedPixelBuffer* frame, bool owned);
    // Decodes PNG bytes into an owned, premultiplied frame; throws
    // PngException.
    void addPngFrame(int size, const void* data);

    // Saves the background under the canvas placed at position, draws the
    // next frame at once and then one every intervalMs. Without frames it
    // does nothing.
    void start(rfb::RenderingHandler* target, rfb::Point position, int intervalMs);
    // The frame drawn last stays; the owner repaints.
    void stop();
    bool isRunning() const { return target != nullptr; }

    bool timerExpired(plat::Timer* timer) override;

    plat::Timer timer;
    // The saved background; its rectangle is the union of the frames'.
    rfb::ManagedPixelBuffer canvas;

  private:
    rfb::RenderingHandler* target;  // not owned; null while stopped
    rfb::Point position;
    std::vector<rfb::ManagedPixelBuffer*> frames;
    std::vector<std::unique_ptr<rfb::ManagedPixelBuffer>> ownedFrames;
    size_t index;
  };

}

#endif
