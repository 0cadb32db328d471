/*
 * Declares the bevelled look on top of WButton, which supplies the press logic and holds the
 * content pointer. The overrides here react to state changes and then pass the event on to
 * WButton.
 */
#ifndef LIB2_WVW_WBEVELBUTTON_H
#define LIB2_WVW_WBEVELBUTTON_H

#include "lib2/wvw/WButton.h"

namespace wvw {

  // The standard raised button face around one content widget.
  class WBevelButton : public WButton {
  public:
    explicit WBevelButton(bool focusable) : WButton(focusable) {}

    bool focusChanged(bool backwards, Widget* w) override;
    bool valueChanged(Widget* w) override;
    bool resized(Widget* w) override;
    void paint(rfb::FullFramePixelBuffer* pb) override;
    rfb::Point getPreferredSize() override;
    void setContent(Widget* widget) override;

  private:
    void placeContent();
  };

}

#endif
