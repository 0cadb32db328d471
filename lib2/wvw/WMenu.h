#ifndef LIB2_WVW_WMENU_H
#define LIB2_WVW_WMENU_H

#include "lib2/wvw/Style.h"
#include "lib2/wvw/WFrame.h"

#include <vector>

namespace wvw {

  class WMenuItem;

  // A framed list of items in one or more columns. The owner keeps and
  // deletes the items and learns of a choice from the activated event.
  class WMenu : public WFrame {
  public:
    WMenu();

    bool keyEvent(unsigned keysym, bool down, Widget* w) override;
    bool visibilityChanged(Widget* w) override;
    bool attached(Widget* w) override;
    void styleChanged() override;
    void paint(rfb::FullFramePixelBuffer* pb) override;
    virtual void dismiss() {}

    void insertItem(WMenuItem* item, WMenuItem* before = nullptr);
    void removeItem(WMenuItem* item);
    // An item without text, owned by the caller.
    WMenuItem* insertSeparator(WMenuItem* before = nullptr);
    void setItemSpacing(int pixels);
    void setMinimumWidth(int pixels);
    // 0: no limit.
    void setMaximumHeight(int pixels);
    void updateCheckColumn();
    void relayout();

    bool hasCheckColumn() const { return checkColumn; }
    Style* getHighlightStyle() { return &highlight; }
    const std::vector<WMenuItem*>& getItems() const { return items; }

  private:
    void layoutPass(const std::vector<WMenuItem*>& shown, int itemWidth, int limit);

    std::vector<WMenuItem*> items;  // not owned
    int maximumHeight = 0;
    int minimumWidth = 0;
    int itemSpacing = 0;
    Style highlight;
    bool checkColumn = false;
  };

}

#endif
