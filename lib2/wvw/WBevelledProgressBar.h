#ifndef LIB2_WVW_WBEVELLEDPROGRESSBAR_H
#define LIB2_WVW_WBEVELLEDPROGRESSBAR_H

#include "lib2/wvw/WLayout.h"
#include "lib2/wvw/WProgressBar.h"

namespace wvw {

  // A progress bar inside a sunken bevel; owners drive the bar directly.
  class WBevelledProgressBar : public WLayout {
  public:
    explicit WBevelledProgressBar(int maximum);
    ~WBevelledProgressBar() override;

    bool resized(Widget* w) override;
    void paint(rfb::FullFramePixelBuffer* pb) override;
    rfb::Point getPreferredSize() override { return rfb::Point(6, 6); }

    WProgressBar* getBar() { return &bar; }

  private:
    WProgressBar bar;
  };

}

#endif
