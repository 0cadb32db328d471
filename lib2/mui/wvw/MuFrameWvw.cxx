/*
 * Builds a frame around at most one child: a WPanel when titled, otherwise a WBgLayout whose line
 * or border follows from the type. The child is inset by margin plus border on each side, and a
 * title pushes it further down.
 */
#include "lib2/mui/wvw/MuFrameWvw.h"

#include "lib2/mui/wvw/WBgLayout.h"
#include "lib2/wvw/WPanel.h"

namespace mui {

  MuFrameWvw::MuFrameWvw(MuContainer* parent, const char* name, const char* title, int type)
    : MuContainerWvw(parent, name, title, type) {
    if (type == Titled) {
      widget.reset(new wvw::WPanel(title));
    } else {
      // bg is a second pointer to the object that widget owns. It stays null for a titled frame,
      // where setBackground therefore does nothing.
      bg = new wvw::WBgLayout(type == Bordered, type == Footer, type == Header);
      widget.reset(bg);
    }
    titleHeight = (type == Titled && title) ? 10 : 0;
    widget->setInputHandler(this);
    setPeer(new MuCommonWvw(widget.get()));
  }

  MuFrameWvw::~MuFrameWvw() { destroyChildWidgets(); }

  MuFrame* MuFrameWvw::create(MuContainer* parent, const char* name, const char* title, int type) {
    return new MuFrameWvw(parent, name, title, type);
  }

  int MuFrameWvw::border() const { return (type == Titled || type == Bordered) ? 2 : 0; }

  int MuFrameWvw::preferredWidth(int height) {
    int b = border();
    int inner = child ? child->preferredWidth(height - 2 * (margin.height + b)) : 0;
    return 2 * (margin.width + b) + inner;
  }

  int MuFrameWvw::preferredHeight(int width) {
    int b = border();
    int inner = child ? child->preferredHeight(width - 2 * (margin.width + b)) : 0;
    // With a margin of 8, a border of 2, a title and a child 100 high this gives 10 + 20 + 100 =
    // 130. At that height layoutChildren puts the child at y 20 and hands it the same 100 back.
    return titleHeight + 2 * (margin.height + b) + inner;
  }

  void MuFrameWvw::setBackground(MuColour c) {
    if (bg) bg->setBackground(wvw::Colour(c.red, c.green, c.blue));
  }

  void MuFrameWvw::layoutChildren() {
    if (!child) return;
    int b = border();
    int x = margin.width + b, y = margin.height + b;
    child->setPosition(MuPoint(x, y + titleHeight));
    child->setSize(MuSize(widget->width() - 2 * x, widget->height() - 2 * y - titleHeight));
  }

}
