#ifndef LIB2_MUI_MUANIMATION_H
#define LIB2_MUI_MUANIMATION_H

#include "lib1/plat/String.h"
#include "lib1/plat/Timer.h"
#include "lib2/mui/MuGeometry.h"

namespace mui {

  class MuContainer;
  class MuImage;

  // Shows named images one after another in an image element of its own
  // (owned by the parent). A hidden or disabled image pauses it.
  class MuAnimation : public plat::Timer::Callback {
  public:
    MuAnimation(MuContainer* parent, const char* name, int intervalMs, const char* firstImage,
                MuSize size);
    ~MuAnimation() override;
    MuAnimation(const MuAnimation&) = delete;
    MuAnimation& operator=(const MuAnimation&) = delete;

    void addFrame(const char* imageName) { frames.emplace_back(imageName); }
    void setFrame(int index);
    // Stopping hides the image and goes back to the first frame.
    void setRunning(bool running);

    bool timerExpired(plat::Timer* timer) override;

    MuImage* getImage() const { return image; }
    int currentFrame() const { return index; }
    const plat::Timer& getTimer() const { return timer; }

  protected:
    MuImage* image;
    MuSize size;
    plat::StringList frames;
    plat::Timer timer;
    int index = 0;
    int interval;
  };

  // The busy spinner: twelve frames every 100 ms; style 1 is black.
  class MuSpinner : public MuAnimation {
  public:
    MuSpinner(MuContainer* parent, int style, MuSize size);
  };

}

#endif
