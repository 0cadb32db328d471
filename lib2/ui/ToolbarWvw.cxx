/*
 * Implements the toolbar as a layout widget that contains a Toolbar and serves as its toolkit. The
 * Toolbar asks createItem for an Item, whose button, picture or separator becomes a child widget
 * here. Positions flow the other way: Toolbar::layoutItems measures the items and calls
 * setPosition, which moves the children. A click on a button arrives at Item::activated and goes
 * on to the callback.
 */
#include "lib2/ui/ToolbarWvw.h"

#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/rfb/Region.h"
#include "lib2/wvw/Style.h"

namespace ui {

  namespace {
    enum { pictureOnly = 1 };
  }

  void ToolbarWvw::Separator::paint(rfb::FullFramePixelBuffer* pb) {
    wvw::Style* style = getStyle();
    // Width 10 gives m = 5: the dark line spans x 4 to 5, the light one x 5 to 6. With a height of
    // 4 or less, the margins of 2 above and below leave nothing to draw.
    int m = width() / 2;
    if (height() - 4 <= 0)
      return;
    pb->fillRect(rfb::Rect(m - 1, 2, m, height() - 2), pixel(pb, style->bevelDark));
    pb->fillRect(rfb::Rect(m, 2, m + 1, height() - 2), pixel(pb, style->bevelLight));
  }

  ToolbarWvw::Item::Item(ToolbarWvw* toolbar, const char* text, const char* imageName,
                         Menu::ActionCallback* callback, int flags)
    : toolbar(toolbar), imageName(plat::strDup(imageName)), callback(callback) {
    // Neither text nor image name means a separator. Otherwise the flags choose between a button
    // and a bare picture, and the text serves only as the tooltip. A text without an image name
    // still reaches the factory, with a null name.
    if (!text && !imageName) {
      separator.reset(new Separator);
      return;
    }
    image = toolbar->factory->makeImage(imageName);
    if (!(flags & pictureOnly)) {
      button.reset(new wvw::WImageButton(false, false));
      button->setImages(image, nullptr);
      rfb::Point size = button->getPreferredSize();
      button->setSize(size.x, size.y);
      button->setInputHandler(this);
    } else if (image && image->width() == 0) {
      // Width 0 is taken as not yet sized; a picture that has a size keeps it.
      rfb::Point size = image->getPreferredSize();
      image->setSize(size.x, size.y);
    }
    if (widget())
      widget()->setTooltip(text);
  }

  ToolbarWvw::Item::~Item() {
    // The button was handed the image, so it goes before the image is released.
    button.reset();
    separator.reset();
    if (image)
      toolbar->factory->releaseImage(image);
  }

  // Null for a picture-only item whose factory returned no image, hence the checks in the callers.
  wvw::Widget* ToolbarWvw::Item::widget() const {
    if (button)
      return button.get();
    if (image)
      return image;
    return separator.get();
  }

  void ToolbarWvw::Item::setText(const char* text) {
    wvw::Widget* w = widget();
    if (w && Menu::differ(text, w->getTooltip()))
      w->setTooltip(text);
  }

  void ToolbarWvw::Item::setImage(const char* name) {
    if (separator || !Menu::differ(name, imageName.get()))
      return;
    imageName = plat::strDup(name);
    wvw::WImage* old = image;
    image = toolbar->factory->makeImage(name);
    if (button) {
      button->setImages(image, nullptr);
    } else {
      // Without a button the picture is itself the child widget, so the swap has to carry over the
      // tooltip, exchange the children and lay out again, as the width may differ.
      if (image) {
        if (image->width() == 0) {
          rfb::Point size = image->getPreferredSize();
          image->setSize(size.x, size.y);
        }
        image->setTooltip(old ? old->getTooltip() : nullptr);
      }
      if (old)
        toolbar->removeChild(old);
      if (image)
        toolbar->addChild(image);
      toolbar->toolbar.layoutItems();
    }
    // Released last, when neither the button nor the child list uses it.
    if (old)
      toolbar->factory->releaseImage(old);
    if (wvw::Widget* w = widget())
      toolbar->invalidateRegion(rfb::Region(wvw::clampToRegion(toolbar->getChildRect(w))));
  }

  void ToolbarWvw::Item::setEnabled(bool enabled) {
    if (button)
      button->setEnabled(enabled);
  }

  void ToolbarWvw::Item::setChecked(bool checked) {
    if (button)
      button->setHighlighted(checked);
  }

  bool ToolbarWvw::Item::isChecked() { return button && button->isHighlighted(); }

  int ToolbarWvw::Item::width() {
    // The 6 extra pixels leave 3 on either side, which setPosition matches by adding 5 instead of
    // 2. A picture 16 wide at x 0 covers 5 to 21, and the next item starts from 22.
    if (!button && image)
      return image->width() + 6;
    wvw::Widget* w = widget();
    return w ? w->width() : 0;
  }

  int ToolbarWvw::Item::height() {
    wvw::Widget* w = widget();
    return w ? w->height() : 0;
  }

  void ToolbarWvw::Item::setPosition(int x, int y) {
    wvw::Widget* w = widget();
    if (w)
      toolbar->moveChild(w, rfb::Point(x + (!button && image ? 5 : 2), y + 2));
  }

  void ToolbarWvw::Item::setRowHeight(int height) {
    if (separator)
      separator->setSize(separator->getPreferredSize().x, height);
  }

  bool ToolbarWvw::Item::activated(wvw::Widget*) {
    if (callback)
      callback->activated(this);
    return false;
  }

  ToolbarWvw::ToolbarWvw(ImageFactory* factory, Menu::ActionCallback* defaultCallback,
                         bool framed)
    : wvw::WLayout(true), factory(factory), toolbar(this, defaultCallback), framed(framed) {}

  ToolbarWvw::~ToolbarWvw() {
    // The widgets leave the layout before their items go, so it isn't left pointing at freed
    // children.
    for (Menu::Item* it : toolbar.getItems())
      if (wvw::Widget* w = static_cast<Item*>(it)->widget())
        removeChild(w);
    toolbar.clear();
  }

  Toolbar::Item* ToolbarWvw::createItem(const char* text, const char* image, Menu::Item* before,
                                        Menu::ActionCallback* callback, int flags) {
    Item* item = new Item(this, text, image, callback, flags);
    // Null when before is unknown to the toolbar or has no widget.
    wvw::Widget* at = toolbar.contains(before) ? static_cast<Item*>(before)->widget() : nullptr;
    if (item->widget())
      addChild(item->widget(), at);
    return item;
  }

  void ToolbarWvw::destroyItem(Menu::Item* item) {
    if (wvw::Widget* w = static_cast<Item*>(item)->widget())
      removeChild(w);
  }

  // The 4 covers a border of 2 on each side, the offset that setPosition adds.
  rfb::Point ToolbarWvw::getPreferredSize() { return toolbar.getSize() + rfb::Point(4, 4); }

  void ToolbarWvw::paint(rfb::FullFramePixelBuffer* pb) {
    // Background first, then the children, then the outline over both.
    pb->fillRect(getRect(), pixel(pb, getStyle()->background));
    wvw::WLayout::paint(pb);
    if (framed)
      paintOutline(pb, getRect(), false);
  }

  bool ToolbarWvw::resized(wvw::Widget* w) {
    if (w == this) {
      toolbar.layoutItems();
      invalidate();
    }
    return wvw::WLayout::resized(w);
  }

  bool ToolbarWvw::pointerMove(const rfb::Point& pos, wvw::Widget* w) {
    if (w == this) {
      // A disabled button gets no pointer from the layout; hand it the
      // movement so that it still shows its tooltip.
      for (Menu::Item* it : toolbar.getItems()) {
        wvw::Widget* child = static_cast<Item*>(it)->widget();
        if (!child || child->isEnabled())
          continue;
        rfb::Rect r = getChildRect(child);
        // The child expects its own coordinates: (30, 8) over a button at (26, 4) becomes (4, 4).
        if (r.contains(pos))
          return child->pointerMove(pos - r.tl, child);
      }
    }
    return wvw::WLayout::pointerMove(pos, w);
  }

}
