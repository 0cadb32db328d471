#ifndef LIBS_VWR_SCALINGSETTING_H
#define LIBS_VWR_SCALINGSETTING_H

#include "lib1/plat/DString.h"

namespace vwr {

  // The Scaling option's value: "None", "Fit", "AspectFit", or a width and
  // height in pixels or percent joined by an "x".
  struct ScalingSetting {
    enum { modeNone = 0, modeFit = 1, modeCustom = 2 };

    ScalingSetting();

    // Never fails: an unusable text gives "None".
    void parse(const char* text);
    // After the owner changed the desktop size, the fit area or the request.
    void update();
    // Valid until the next call.
    const char* toString();
    void setPercent(bool toPercent);

    int mode;
    bool keepAspect;
    bool percent;
    bool widthDriven;
    int width, height;
    int desktopWidth, desktopHeight;
    int fitWidth, fitHeight;
    plat::DString text;
  };

}

#endif
