/*
 * Accepts an edit only if the whole resulting text is empty or a decimal number that fits a signed
 * 32-bit integer.
 */
#include "lib2/wvw/WTextUnsignedNumberFilter.h"

#include "lib1/plat/String.h"

namespace wvw {

  WTextUnsignedNumberFilter* WTextUnsignedNumberFilter::instance() {
    static WTextUnsignedNumberFilter filter;
    return &filter;
  }

  bool WTextUnsignedNumberFilter::isValid(WText*, const char* text, int) {
    // Without this the last digit could not be deleted.
    if (!*text) return true;
    unsigned value;
    return plat::parseUInt(&value, text, 10) && value <= 2147483647u;
  }

}
