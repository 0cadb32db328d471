/*
 * Scrolls one child through three nested widgets: outer draws the background and border, view
 * scrolls, and content holds the child with its margin. Preferred sizes are worked out by
 * preferredExtent for both directions. layoutChildren goes from the outer size inwards, decides
 * whether a scroll bar takes room, and updates the view at the end.
 */
#include "lib2/mui/wvw/MuScrollWvw.h"

namespace {

  // Room for a scroll bar.
  const int bar = 16;
  // What a scrolling axis offers the child across it.
  const int unbounded = 99999;

}

namespace mui {

  MuScrollWvw::MuScrollWvw(MuContainer* parent, const char* name, int style_)
    : MuContainerWvw(parent, name, style_), outer((style_ & Border) != 0, false, false) {
    int inset = (style & Border) ? 2 : 0;
    outer.addChildRect(&view, rfb::Rect(inset, inset, inset, inset));
    view.setChild(&content);
    outer.setInputHandler(this);
    setPeer(new MuCommonWvw(&outer));
  }

  MuScrollWvw::~MuScrollWvw() {
    destroyChildWidgets();
    // content is a member of this element, so the view lets go of it before either is destroyed.
    view.setChild(nullptr);
  }

  MuScroll* MuScrollWvw::create(MuContainer* parent, const char* name, int style) {
    return new MuScrollWvw(parent, name, style);
  }

  int MuScrollWvw::preferredWidth(int height) { return preferredExtent(true, height); }

  int MuScrollWvw::preferredHeight(int width) { return preferredExtent(false, width); }

  int MuScrollWvw::preferredExtent(bool across, int other) {
    int b = border();
    int own = across ? margin.width : margin.height, cross = across ? margin.height : margin.width;
    // A vertical area scrolls the child's height, so its width has the bar.
    bool scrolls = (style & (across ? Vertical : Horizontal)) != 0;
    // A vertical area asked for its width offers the child unlimited height, since the height
    // scrolls. With no border, a margin of 5 and a child 100 wide the result is 10 + 16 + 100 =
    // 126.
    int offer = scrolls ? unbounded : other - 2 * (cross + b);
    int inner = !child ? 0 : across ? child->preferredWidth(offer) : child->preferredHeight(offer);
    return 2 * (own + b) + (scrolls ? bar : 0) + inner;
  }

  void MuScrollWvw::setBackground(MuColour c) {
    outer.setBackground(wvw::Colour(c.red, c.green, c.blue));
  }

  void MuScrollWvw::layoutChildren() {
    if (!child) return;
    int b = border();
    int mw = margin.width + b, mh = margin.height + b;
    // With or without a border the view keeps 4 pixels clear.
    view.setSize(outer.width() - 4, outer.height() - 4);
    int rw = outer.width() - 4 - 2 * mw, rh = outer.height() - 4 - 2 * mh;
    MuSize size;
    // The horizontal branch is taken first, so it also decides when both flags are set.
    if (style & Horizontal) {
      int cw = child->preferredWidth(rh);
      if (view.width() < cw + 2 * mw) {
        rh -= bar;
        cw = child->preferredWidth(rh);
      }
      size = MuSize(cw, rh);
    } else {
      // The height is asked for again once the bar has taken its width, as a narrower child may
      // need more. Without margin or border, an outer size of 204 by 104 gives a view of 200 by
      // 100; a child 150 high does not fit, so it is measured anew at width 184.
      int ch = child->preferredHeight(rw);
      if (view.height() < ch + 2 * mh) {
        rw -= bar;
        ch = child->preferredHeight(rw);
      }
      size = MuSize(rw, ch);
    }
    // The content includes the margins, so they scroll along with the child.
    content.setSize(size.width + 2 * mw, size.height + 2 * mh);
    child->setPosition(MuPoint(mw, mh));
    child->setSize(size);
    view.updateLayout();
  }

}
