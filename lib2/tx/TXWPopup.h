#ifndef LIB2_TX_TXWPOPUP_H
#define LIB2_TX_TXWPOPUP_H

#include "lib2/tx/TXWParent.h"

namespace tx {

  // The override-redirect host window of one popup widget. While it holds
  // the pointer grab, a press outside the widget closes it and goes no
  // further.
  class TXWPopup : public TXWParent {
  public:
    TXWPopup(wvw::Widget* widget, TXWindow* parentWindow = nullptr)
      : TXWParent(widget, parentWindow, true) {}

    void handleEvent(TXWindow* window, XEvent* event) override;
  };

}

#endif
