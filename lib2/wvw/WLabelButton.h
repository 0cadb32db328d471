#ifndef LIB2_WVW_WLABELBUTTON_H
#define LIB2_WVW_WLABELBUTTON_H

#include "lib2/wvw/WBevelButton.h"
#include "lib2/wvw/WLabel.h"

namespace wvw {

  // A bevel button showing a centred text; at least 60 pixels wide.
  class WLabelButton : public WBevelButton {
  public:
    WLabelButton(const char* text, bool focusable);
    ~WLabelButton() override;

    rfb::Point getPreferredSize() override;
    WLabel* getLabel() { return &label; }

  private:
    WLabel label;
  };

}

#endif
