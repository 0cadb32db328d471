/*
 * Turns the Scaling option's text into a mode with a width and height, and back again. parse()
 * reads the request, then update() derives whatever depends on the desktop size and fit area. A
 * desktop or fit side of 0 means not known yet, and the steps that need it are skipped. While the
 * aspect is kept, widthDriven picks the leading side and the other is recomputed from it.
 */
#include "libs/vwr/ScalingSetting.h"

#include "lib1/plat/String.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace vwr {

  namespace {

    int clampToInt(long long v) {
      return static_cast<int>(std::min<long long>(std::max<long long>(v, INT_MIN), INT_MAX));
    }

    // Nearest integer, halves away from zero; 0 for b == 0. Products of
    // sizes from option text would overflow int, so they are taken wide.
    int div(long long a, long long b) {
      if (b == 0) return 0;
      // Division truncates, so half of b is added away from zero first: 7 / 2 gives (7 + 1) / 2 =
      // 4, and -7 / 2 gives (-7 - 1) / 2 = -4.
      return clampToInt((a < 0) == (b < 0) ? (a + b / 2) / b : (a - b / 2) / b);
    }

    // No picture side can exceed what X draws, in pixels or percent.
    const long long maxRequest = 32767;

    int readNumber(const char* text) {
      // Reading stops at the first non-digit, so "50%" gives 50 and "abc" gives 0. Only the upper
      // end is capped; negatives stay negative for parse() to reject.
      return clampToInt(std::min(strtoll(text, nullptr, 10), maxRequest));
    }

    bool endsWithPercent(const char* text) {
      size_t n = strlen(text);
      return n > 0 && text[n - 1] == '%';
    }

  }

  ScalingSetting::ScalingSetting()
    : mode(modeNone), keepAspect(true), percent(true), widthDriven(true), width(100),
      height(100), desktopWidth(0), desktopHeight(0), fitWidth(0), fitHeight(0) {}

  void ScalingSetting::parse(const char* input) {
    const char* value = input ? input : "";
    keepAspect = percent = widthDriven = true;
    width = height = 100;
    if (strcasecmp(value, "None") == 0) {
      mode = modeNone;
    } else if (strcasecmp(value, "Fit") == 0) {
      mode = modeFit;
      keepAspect = false;
    } else if (strcasecmp(value, "AspectFit") == 0) {
      mode = modeFit;
    } else {
      mode = modeCustom;
      plat::String copy(value);
      char* first = copy.buf();
      char* rest = strchr(first, 'x');
      if (rest) *rest++ = '\0';
      width = readNumber(first);
      if (rest) {
        height = readNumber(rest);
        // One missing side keeps the aspect: "x600" on a 1920x1080 desktop is height-driven, and
        // update() makes the width 1067.
        keepAspect = width == 0 || height == 0;
        if (width != 0) {
          percent = endsWithPercent(first);
        } else if (height != 0) {
          widthDriven = false;
          percent = endsWithPercent(rest);
        }
      }
    }
    update();
    // Checked after update(), so derived sides count too. The nested call goes no deeper, as
    // "None" sets a width of 100.
    bool deciding = widthDriven ? width != 0 : height != 0;
    if (width < 0 || height < 0 || !deciding) parse("None");
  }

  void ScalingSetting::update() {
    if (mode == modeFit && fitWidth != 0 && fitHeight != 0) {
      percent = false;
      width = fitWidth;
      height = fitHeight;
      if (!keepAspect) return;
      if (desktopWidth != 0 && desktopHeight != 0)
        widthDriven = width < div(1LL * height * desktopWidth, desktopHeight);
    }
    if (!keepAspect) return;
    if (percent) {
      if (widthDriven)
        height = width;
      else
        width = height;
    } else if (desktopWidth != 0 && desktopHeight != 0) {
      if (widthDriven)
        height = div(1LL * width * desktopHeight, desktopWidth);
      else
        width = div(1LL * height * desktopWidth, desktopHeight);
    }
  }

  const char* ScalingSetting::toString() {
    if (mode == modeNone) return "None";
    if (mode == modeFit) return keepAspect ? "AspectFit" : "Fit";
    text.clear();
    const char* suffix = percent ? "%" : "";
    if (!keepAspect || widthDriven) text.appendFormat("%d%s", width, suffix);
    // A kept aspect needs the "x" only for pixels, to tell "800x" from "x600"; a bare "800" would
    // be read back as a percentage.
    if (!keepAspect || !percent) text.append("x");
    if (!keepAspect || !widthDriven) text.appendFormat("%d%s", height, suffix);
    return text.str();
  }

  void ScalingSetting::setPercent(bool toPercent) {
    if (desktopWidth != 0 && desktopHeight != 0) {
      if (toPercent && !percent) {
        width = div(100LL * width, desktopWidth);
        height = div(100LL * height, desktopHeight);
      } else if (!toPercent) {
        if (mode == modeNone) {
          width = desktopWidth;
          height = desktopHeight;
        } else if (percent) {
          width = clampToInt((1LL * desktopWidth * width + 50) / 100);
          height = clampToInt((1LL * desktopHeight * height + 50) / 100);
        }
      }
    }
    percent = toPercent;
    update();
  }

}
