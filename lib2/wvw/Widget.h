#ifndef LIB2_WVW_WIDGET_H
#define LIB2_WVW_WIDGET_H

#include "lib1/plat/String.h"
#include "lib2/rfb/Rect.h"
#include "lib2/wvw/Colour.h"
#include "lib2/wvw/WInputHandler.h"

#include <cstdint>

namespace rfb { class FullFramePixelBuffer; class Region; }

namespace wvw {

  class WLayout;
  class WParent;
  class WRoot;
  struct Style;

  // A retained-mode widget: knows its size, paints itself into a pixel
  // buffer when asked and turns abstract input into events that climb the
  // tree. Not owned by its parent.
  class Widget : public WInputHandler {
  public:
    explicit Widget(WLayout* parentLayout = nullptr);
    ~Widget() override;
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    // Own handler first, then the parent handler.
    bool pointerMove(const rfb::Point& pos, Widget* w) override;
    bool buttonDown(int button, Widget* w) override;
    bool buttonUp(int button, Widget* w) override;
    bool pointerLeave(Widget* w) override;
    bool keyEvent(unsigned keysym, bool down, Widget* w) override;
    bool focusChanged(bool backwards, Widget* w) override;
    bool activated(Widget* w) override;
    bool valueChanged(Widget* w) override;
    bool visibilityChanged(Widget* w) override;
    bool attached(Widget* w) override;
    bool detached(Widget* w) override;
    bool enabledChanged(Widget* w) override;
    bool resized(Widget* w) override;
    bool paste(Widget* w) override;
    bool copy(Widget* w) override;

    virtual void styleChanged();
    virtual void attach(WParent* parent, WInputHandler* parentHandler);
    virtual void detach();
    // pos in widget coordinates; bit n of mask set while button n is held
    virtual void pointerEvent(const rfb::Point& pos, int mask);
    virtual void pointerLeft();
    virtual void keyPress(unsigned keysym, bool down);
    // pb's origin is the widget's top-left corner; its rectangle is the
    // part to draw.
    virtual void paint(rfb::FullFramePixelBuffer* pb) = 0;
    virtual void invalidate();
    virtual void invalidateRegion(const rfb::Region& region);
    virtual void bell();
    virtual void setSize(int w, int h);
    virtual rfb::Point getPreferredSize() = 0;
    virtual int getPreferredWidth();
    virtual int getPreferredHeight(int width);
    virtual void setVisible(bool visible);
    virtual bool canTakeFocus();
    virtual void setEnabled(bool enabled);
    virtual void setInputHandler(WInputHandler* handler);
    virtual bool isKeyPressed(unsigned keysym);

    void setStyle(Style* style);
    Style* getStyle();
    void setTooltip(const char* text);
    const char* getTooltip() const { return tooltip.get(); }
    void setPosition(const rfb::Point& p);
    rfb::Point getPosition();
    bool hasFocus();
    void takeFocus();
    WRoot* getRoot(rfb::Point* origin = nullptr);
    rfb::Point translateTo(const rfb::Point& p, Widget* other);
    bool isShiftDown();
    bool isControlDown();
    bool isAltDown();

    int width() const { return width_; }
    int height() const { return height_; }
    rfb::Rect getRect() const { return rfb::Rect(0, 0, width_, height_); }
    bool isVisible() const { return visible; }
    bool isEnabled() const { return enabled; }
    int getButtonMask() const { return buttonMask; }
    rfb::Point getLastPointer() const { return lastPointer; }
    WParent* getParent() const { return parent; }
    WLayout* getParentLayout() const { return parentLayout; }
    void setParentLayout(WLayout* layout) { parentLayout = layout; }

    // The style's outline colour round r, with corners of radius 3 when
    // rounded.
    void paintOutline(rfb::FullFramePixelBuffer* pb, const rfb::Rect& r, bool rounded);
    // Two rounded outlines in the bevel colours, light outside unless
    // swapped; pill gives round ends.
    void paintBevel(rfb::FullFramePixelBuffer* pb, const rfb::Rect& r, bool swapped, bool pill);
    // Shorthand for the pixel of a colour in pb's format.
    static uint32_t pixel(const rfb::FullFramePixelBuffer* pb, const Colour& c);

  protected:
    WParent* parent = nullptr;
    WInputHandler* parentHandler = nullptr;
    WInputHandler* ownHandler = nullptr;
    bool visible = true;
    bool enabled = true;
    int width_ = 0, height_ = 0;
    rfb::Point lastPointer;
    int buttonMask = 0;
    Style* ownStyle = nullptr;
    WLayout* parentLayout = nullptr;
    plat::String tooltip;

  private:
    template <typename Event> bool forward(Event event);
  };

  // r with every coordinate limited to what a region holds.
  rfb::Rect clampToRegion(const rfb::Rect& r);

}

#endif
