/*
 * Cycles an image element through a list of image names and builds the busy spinner on top of
 * that. setRunning starts and stops the timer; each tick moves index one step on, modulo the
 * number of frames.
 */
#include "lib2/mui/MuAnimation.h"

#include "lib1/plat/DString.h"
#include "lib2/mui/MuImage.h"

namespace {

  plat::String spinnerFrame(int style, int number) {
    // Style 1 with number 3 gives "spinnerblack03"; other styles give "spinner03".
    plat::DString name(plat::DString::Fmt(), "spinner%s%02d", style == 1 ? "black" : "", number);
    return name.release();
  }

}

namespace mui {

  MuAnimation::MuAnimation(MuContainer* parent, const char* name, int intervalMs,
                           const char* firstImage, MuSize size_)
    : size(size_), timer(this), interval(intervalMs) {
    image = MuImage::create(parent, name, firstImage, size);
  }

  MuAnimation::~MuAnimation() { timer.stop(); }

  void MuAnimation::setFrame(int i) {
    if (i < 0 || i >= static_cast<int>(frames.size())) return;
    index = i;
    image->setImage(frames[i], size);
  }

  void MuAnimation::setRunning(bool running) {
    if (running) {
      image->setShown(true);
      timer.start(interval);
      return;
    }
    timer.stop();
    image->setShown(false);
    setFrame(0);
  }

  bool MuAnimation::timerExpired(plat::Timer*) {
    if (frames.empty()) return false;
    // A tick on a hidden or flagged image leaves index alone, so the animation resumes where it
    // paused. With twelve frames, 11 wraps to 0.
    if (image->isShown() && image->getFlags() == 0)
      setFrame((index + 1) % static_cast<int>(frames.size()));
    return true;
  }

  MuSpinner::MuSpinner(MuContainer* parent, int style, MuSize size)
    : MuAnimation(parent, "spinner", 100, spinnerFrame(style, 0), size) {
    for (int i = 0; i < 12; i++) frames.push_back(spinnerFrame(style, i));
    image->setShown(false);
  }

}
