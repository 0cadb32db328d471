#ifndef LIB2_WVW_WPANEL_H
#define LIB2_WVW_WPANEL_H

#include "lib2/wvw/WLabel.h"
#include "lib2/wvw/WLayout.h"

namespace wvw {

  // A titled group box: a frame line behind the title and an inner layout
  // that holds the group's widgets.
  class WPanel : public WLayout {
  public:
    explicit WPanel(const char* title);
    ~WPanel() override;

    bool resized(Widget* w) override;
    void paint(rfb::FullFramePixelBuffer* pb) override;
    rfb::Point getPreferredSize() override;
    void setEnabled(bool enabled) override;

    WLayout* getInner() { return &inner; }
    WLabel* getTitle() { return &title; }

  private:
    WLabel title;
    WLayout inner{true};
    int margin = 6;
    int lineY;
  };

}

#endif
