#ifndef LIB2_WVW_WVIEWPORT_H
#define LIB2_WVW_WVIEWPORT_H

#include "lib2/wvw/WLayout.h"
#include "lib2/wvw/WScrollbar.h"

namespace wvw {

  // Told the scroll offset whenever a bar of its viewport moves.
  class WViewportChild {
  public:
    virtual ~WViewportChild() {}
    virtual void scrollTo(const rfb::Point& offset) = 0;
  };

  // Scrolls content that draws itself: the content always fills the
  // visible area, and the viewport keeps a virtual size with a bar for each
  // direction it exceeds. Owns neither the content nor the child.
  class WViewport : public WLayout {
  public:
    WViewport();
    ~WViewport() override;

    bool valueChanged(Widget* w) override;
    bool resized(Widget* w) override;

    void setViewportChild(WViewportChild* child) { viewportChild = child; }
    void setContent(Widget* widget);
    void setContentSize(const rfb::Point& size);
    void scrollTo(const rfb::Point& p);
    rfb::Point getVisibleSize();
    rfb::Point getScrollOffset() const;
    void updateLayout();

    WScrollbar* getHorizontalBar() { return &horizontalBar; }
    WScrollbar* getVerticalBar() { return &verticalBar; }

  private:
    WViewportChild* viewportChild = nullptr;
    Widget* content = nullptr;
    rfb::Point contentSize;
    WScrollbar horizontalBar, verticalBar;
    bool verticalShown = false, horizontalShown = false;
  };

}

#endif
