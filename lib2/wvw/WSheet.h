#ifndef LIB2_WVW_WSHEET_H
#define LIB2_WVW_WSHEET_H

#include "lib2/wvw/WLayout.h"

namespace wvw {

  // One page of tab sheets: its content inside a margin and a frame opened
  // under its tab.
  class WSheet : public WLayout {
  public:
    explicit WSheet(Widget* content);
    ~WSheet() override;

    bool resized(Widget* w) override;
    void paint(rfb::FullFramePixelBuffer* pb) override;
    rfb::Point getPreferredSize() override;

    Widget* getContent() const { return content; }

    int margin = 10;
    rfb::Rect tabRect;  // in the tab row, kept by the owner
    int tabOffset = 0;

  private:
    Widget* content;  // not owned
  };

}

#endif
