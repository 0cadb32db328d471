/*
 * Declares a widget that holds a Toolbar and makes its items. An Item has at most one visible
 * widget, and a layout pass sizes and places it through the width, height and set functions.
 * Buttons and separators belong to their Item, while pictures are borrowed from the ImageFactory,
 * which must therefore outlive the items.
 */
#ifndef LIB2_UI_TOOLBARWVW_H
#define LIB2_UI_TOOLBARWVW_H

#include "lib1/plat/String.h"
#include "lib2/ui/Toolbar.h"
#include "lib2/wvw/WImage.h"
#include "lib2/wvw/WImageButton.h"
#include "lib2/wvw/WLayout.h"

#include <memory>

namespace ui {

  // A toolbar as a widget: one row of picture buttons, pictures and
  // separators on the style's background.
  class ToolbarWvw : public wvw::WLayout, public Toolbar::ItemManager {
  public:
    // An Item gives back each non-null picture it got from makeImage once, either when setImage
    // replaces it or when the Item is destroyed.
    class ImageFactory {
    public:
      virtual ~ImageFactory() {}
      virtual wvw::WImage* makeImage(const char* name) = 0;
      // Does nothing by default, which suits a factory that keeps its pictures itself.
      virtual void releaseImage(wvw::WImage*) {}
    };

    // A groove between groups of buttons.
    class Separator : public wvw::Widget {
    public:
      // Starts 1 high so as not to raise the row; Item::setRowHeight then stretches it to the
      // row's height.
      Separator() { setSize(10, 1); }
      void paint(rfb::FullFramePixelBuffer* pb) override;
      rfb::Point getPreferredSize() override { return rfb::Point(10, 1); }
      bool canTakeFocus() override { return false; }
    };

    class Item : public Toolbar::Item, public wvw::WInputHandler {
    public:
      Item(ToolbarWvw* toolbar, const char* text, const char* image,
           Menu::ActionCallback* callback, int flags);
      ~Item() override;
      void setText(const char* text) override;
      void setImage(const char* image) override;
      void setEnabled(bool enabled) override;
      void setChecked(bool checked) override;
      bool isChecked() override;
      int width() override;
      int height() override;
      void setPosition(int x, int y) override;
      void setRowHeight(int height) override;
      bool activated(wvw::Widget* w) override;

      // The button, else the picture, else the separator.
      wvw::Widget* widget() const;

    private:
      ToolbarWvw* toolbar;
      plat::String imageName;
      // May be null; a click then has no effect in activated.
      Menu::ActionCallback* callback;
      std::unique_ptr<wvw::WImageButton> button;
      wvw::WImage* image = nullptr;  // the factory's
      std::unique_ptr<Separator> separator;
    };

    ToolbarWvw(ImageFactory* factory, Menu::ActionCallback* defaultCallback, bool framed);
    ~ToolbarWvw() override;

    // Items are added through this menu, which calls createItem below; the pointer is valid as
    // long as the widget.
    Toolbar* getToolbar() { return &toolbar; }

    rfb::Point getPreferredSize() override;
    void paint(rfb::FullFramePixelBuffer* pb) override;
    bool resized(wvw::Widget* w) override;
    bool pointerMove(const rfb::Point& pos, wvw::Widget* w) override;

    Toolbar::Item* createItem(const char* text, const char* image, Menu::Item* before,
                              Menu::ActionCallback* callback, int flags) override;
    void destroyItem(Menu::Item* item) override;

  private:
    ImageFactory* factory;  // not owned
    Toolbar toolbar;
    bool framed;
  };

}

#endif
