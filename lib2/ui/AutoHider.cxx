/*
 * Moves a panel by one number, offset: 0 is fully in, travel() is out with only the strip left.
 * setShown() fixes the target and starts the animation timer, whose expiries step offset by the
 * time elapsed until it reaches the target. The second timer hides the panel again after
 * showFor().
 */
#include "lib2/ui/AutoHider.h"

#include "lib1/plat/Time.h"

#include <algorithm>

namespace ui {

  AutoHider::AutoHider(int edge_, int visiblePart_, Callback* callback_)
    : animationTimer(this), hideTimer(this), callback(callback_), edge(edge_),
      visiblePart(visiblePart_) {}

  AutoHider::~AutoHider() {
    animationTimer.stop();
    hideTimer.stop();
  }

  int64_t AutoHider::now() { return plat::monotonicTime(); }

  int AutoHider::travel() {
    int w = 0, h = 0;
    if (widget) widget->size(&w, &h);
    int length = (edge == Left || edge == Right) ? w : h;
    // At least 1, because setShown() divides by it.
    return std::max(1, length - visiblePart);
  }

  void AutoHider::updatePosition() {
    if (!widget) return;
    int w = 0, h = 0, pw = 0, ph = 0;
    widget->size(&w, &h);
    widget->parentSize(&pw, &ph);
    int x, y;
    if (edge == Top || edge == Bottom) {
      x = std::max(0, (pw - w) / 2);
      // Mirroring swaps Top and Bottom only. With a parent 600 high, a panel of 40 and offset 30,
      // the bottom placement gives y = 590, leaving 10 visible.
      bool bottom = widget->isMirrored() != (edge == Bottom);
      y = bottom ? ph - h + offset : -offset;
    } else {
      x = edge == Right ? pw - w + offset : -offset;
      y = std::max(0, (ph - h) / 2);
    }
    widget->move(x, y);
  }

  void AutoHider::setShown(bool shown_, int durationMs) {
    if (locked) return;
    shown = shown_;
    duration = durationMs < 0 ? defaultDuration : durationMs;
    hideTimer.stop();
    if (callback) callback->shownChanged(true, shown);
    if (duration != 0) {
      // One pixel per tick, but no faster than 20 ms: 300 ms over 50 pixels would be 6, so 20 is
      // used.
      animationTimer.start(std::max(20, duration / travel()));
      stepTime = now();
      return;
    }
    offset = shown ? 0 : travel();
    updatePosition();
    animationTimer.stop();
    if (callback) callback->shownChanged(false, shown);
  }

  void AutoHider::showFor(int delayMs) {
    setShown(true, 0);
    hideTimer.start(delayMs);
  }

  bool AutoHider::timerExpired(plat::Timer* timer) {
    if (timer == &hideTimer) {
      setShown(false, defaultDuration);
      return false;
    }
    int64_t t = now();
    int64_t elapsed = (t - stepTime) / plat::ticksPerMs;
    stepTime = t;
    int distance = travel();
    // After 20 ms of that slide the step is 20 * 50 / 300 = 3. At least 1, so that a slide always
    // ends.
    int64_t step = std::max<int64_t>(1, elapsed * distance / std::max(1, duration));
    int64_t target = shown ? 0 : distance;
    int64_t next = shown ? offset - step : offset + step;
    offset = static_cast<int>(std::min<int64_t>(distance, std::max<int64_t>(0, next)));
    updatePosition();
    if (offset != target) return true;
    if (callback) callback->shownChanged(false, shown);
    return false;
  }

}
