#ifndef LIB2_WVW_WLABELCHOICE_H
#define LIB2_WVW_WLABELCHOICE_H

#include "lib2/wvw/WChoice.h"
#include "lib2/wvw/WLabelWidget.h"

namespace wvw {

  // A choice taking the rest of a row after its label.
  class WLabelChoice : public WLabelWidget {
  public:
    WLabelChoice(const char* labelText, bool editable, bool caseSensitive, int maxLength)
      : WLabelWidget(labelText, 0, -1), choice(this, editable, caseSensitive, maxLength) {
      setControl(&choice);
    }
    ~WLabelChoice() override { setControl(nullptr); }

    WChoice* getChoice() { return &choice; }

  private:
    WChoice choice;
  };

}

#endif
