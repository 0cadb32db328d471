#ifndef LIB2_WVW_WSCROLLVIEW_H
#define LIB2_WVW_WSCROLLVIEW_H

#include "lib2/wvw/WLayout.h"
#include "lib2/wvw/WScrollbar.h"

namespace wvw {

  // Shows one child that may be larger than the view: the child sits in a
  // clipping layout moved against the scroll position, with a bar for each
  // direction in which it does not fit. The child is not owned.
  class WScrollView : public WLayout {
  public:
    explicit WScrollView(int step);
    ~WScrollView() override;

    bool buttonDown(int button, Widget* w) override;
    bool activated(Widget* w) override;
    bool valueChanged(Widget* w) override;
    bool resized(Widget* w) override;
    void invalidate(Widget* child, const rfb::Region& region) override;
    // The square between two bars takes the style's background.
    void paint(rfb::FullFramePixelBuffer* pb) override;

    void setChild(Widget* widget);
    void scrollTo(const rfb::Point& p);
    void scrollBy(const rfb::Point& delta);
    rfb::Point getVisibleSize();
    // The part of the child on screen, in the child's coordinates.
    rfb::Rect getVisibleRect();
    void updateLayout();

    WScrollbar* getHorizontalBar() { return &horizontalBar; }
    WScrollbar* getVerticalBar() { return &verticalBar; }

    using WLayout::invalidate;

  private:
    Widget* child = nullptr;
    WLayout clip;
    WScrollbar horizontalBar, verticalBar;
  };

}

#endif
