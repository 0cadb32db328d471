#ifndef LIB2_WVW_WTEXTUNSIGNEDNUMBERFILTER_H
#define LIB2_WVW_WTEXTUNSIGNEDNUMBERFILTER_H

#include "lib2/wvw/WText.h"

namespace wvw {

  // Admits the empty text and decimal numbers up to 2147483647.
  class WTextUnsignedNumberFilter : public WText::Filter {
  public:
    static WTextUnsignedNumberFilter* instance();
    bool isValid(WText* field, const char* text, int codePoint) override;
  };

}

#endif
