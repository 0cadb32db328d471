#ifndef LIB2_WVW_WTAB_H
#define LIB2_WVW_WTAB_H

#include "lib2/wvw/WBevelButton.h"
#include "lib2/wvw/WLabel.h"

namespace wvw {

  class WLayout;

  // One tab of a tab row: the selected tab sits a pixel higher and is
  // skipped by keyboard traversal.
  class WTab : public WBevelButton {
  public:
    explicit WTab(const char* text);
    ~WTab() override;

    bool resized(Widget* w) override;
    void paint(rfb::FullFramePixelBuffer* pb) override;
    rfb::Point getPreferredSize() override;
    bool canTakeFocus() override;

    void place(WLayout* row, int x, bool selected);
    bool isSelected() const { return selected; }
    WLabel* getLabel() { return &label; }

  private:
    WLabel label;
    bool selected = false;
  };

}

#endif
