#ifndef LIB2_WVW_WLABELTEXT_H
#define LIB2_WVW_WLABELTEXT_H

#include "lib2/wvw/WLabelWidget.h"
#include "lib2/wvw/WText.h"

namespace wvw {

  // A labelled single-line text field taking the rest of the row.
  class WLabelText : public WLabelWidget {
  public:
    WLabelText(const char* labelText, int maxLength)
      : WLabelWidget(labelText, 0, -1), text(maxLength, nullptr, true) {
      setControl(&text);
    }
    ~WLabelText() override { setControl(nullptr); }

    WText* getText() { return &text; }

  private:
    WText text;
  };

}

#endif
