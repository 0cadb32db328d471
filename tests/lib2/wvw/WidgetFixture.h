#ifndef TESTS_LIB2_WVW_WIDGETFIXTURE_H
#define TESTS_LIB2_WVW_WIDGETFIXTURE_H

// A host for widget trees without X, widgets that record what reaches
// them, and pixel checks on a 32-bit buffer.

#include "lib2/rfb/ManagedPixelBuffer.h"
#include "lib2/rfb/Region.h"
#include "lib2/wvw/Colour.h"
#include "lib2/wvw/WParent.h"
#include "lib2/wvw/WRoot.h"
#include "lib2/wvw/Widget.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace wvwtest {

  // Events as "name event [argument]" lines.
  class EventLog : public wvw::WInputHandler {
  public:
    void name(wvw::Widget* w, const std::string& n) { names[w] = n; }
    std::string nameOf(wvw::Widget* w) const;
    bool record(const std::string& event, wvw::Widget* w);

    bool pointerMove(const rfb::Point& p, wvw::Widget* w) override;
    bool buttonDown(int b, wvw::Widget* w) override;
    bool buttonUp(int b, wvw::Widget* w) override;
    bool pointerLeave(wvw::Widget* w) override;
    bool keyEvent(unsigned k, bool down, wvw::Widget* w) override;
    bool focusChanged(bool backwards, wvw::Widget* w) override;
    bool activated(wvw::Widget* w) override { return record("activated", w); }
    bool valueChanged(wvw::Widget* w) override { return record("valueChanged", w); }
    bool visibilityChanged(wvw::Widget* w) override { return record("visibilityChanged", w); }
    bool enabledChanged(wvw::Widget* w) override { return record("enabledChanged", w); }
    bool resized(wvw::Widget* w) override { return record("resized", w); }
    bool copy(wvw::Widget* w) override { return record("copy", w); }
    bool paste(wvw::Widget* w) override { return record("paste", w); }

    // Only events whose line begins with one of these are kept.
    std::vector<std::string> only;
    std::set<std::string> consume;  // event names answered true
    std::vector<std::string> seen;

  private:
    std::map<wvw::Widget*, std::string> names;
  };

  class Host;

  // A 1024x768 screen showing one popup at a time in a host of its own.
  struct Screen : wvw::WRoot {
    Screen();
    ~Screen() override;
    rfb::Rect getScreenRect() override { return rfb::Rect(0, 0, 1024, 768); }
    void showPopup(wvw::Widget* w, bool show, bool grab, const rfb::Point& p) override;
    wvw::Widget* shown = nullptr;
    bool grabbed = false;
    rfb::Point at;
    std::unique_ptr<Host> window;
  };

  // The top of a tree: records what the widgets ask of their parent and
  // passes their events on to log.
  class Host : public wvw::WParent, public wvw::WInputHandler {
  public:
    explicit Host(EventLog* log = nullptr) : log(log) {}
    // Attaches and focuses the widget as a host window does.
    void show(wvw::Widget* w);

    void invalidate(wvw::Widget*, const rfb::Region& r) override { damage.setUnion(damage, r); }
    void bell(wvw::Widget*) override { bells++; }
    void setFocus(wvw::Widget*) override {}
    bool isFocused(wvw::Widget* child) override { return child == root; }
    bool focusNext() override { return false; }
    bool focusPrevious() override { return false; }
    bool isKeyPressed(unsigned k) override { return keys.count(k) != 0; }
    plat::String getClipboardText() override { return plat::String(clipboard.c_str()); }
    void setClipboardText(const char* t) override { clipboard = t; }
    // The tree lies at origin on screen.
    wvw::WRoot* getRoot(rfb::Point* at) override {
      if (at) *at = origin;
      return &screen;
    }

    bool pointerMove(const rfb::Point& p, wvw::Widget* w) override;
    bool buttonDown(int b, wvw::Widget* w) override;
    bool buttonUp(int b, wvw::Widget* w) override;
    bool pointerLeave(wvw::Widget* w) override;
    bool keyEvent(unsigned k, bool down, wvw::Widget* w) override;
    bool focusChanged(bool backwards, wvw::Widget* w) override;
    bool activated(wvw::Widget* w) override { return log && log->activated(w); }
    bool valueChanged(wvw::Widget* w) override { return log && log->valueChanged(w); }
    bool resized(wvw::Widget* w) override { return log && log->resized(w); }
    bool copy(wvw::Widget* w) override { return log && log->copy(w); }
    bool paste(wvw::Widget* w) override { return log && log->paste(w); }

    EventLog* log;
    wvw::Widget* root = nullptr;
    rfb::Region damage;
    int bells = 0;
    std::set<unsigned> keys;
    std::string clipboard;
    Screen screen;
    rfb::Point origin;
  };

  // A leaf that fills itself with one colour.
  class Patch : public wvw::Widget {
  public:
    explicit Patch(wvw::Colour c = wvw::Colour::red, wvw::WLayout* layout = nullptr)
      : wvw::Widget(layout), colour(c) {}
    void paint(rfb::FullFramePixelBuffer* pb) override;
    rfb::Point getPreferredSize() override { return preferred; }
    bool canTakeFocus() override { return focusable && wvw::Widget::canTakeFocus(); }

    wvw::Colour colour;
    rfb::Point preferred;
    bool focusable = true;
    int paints = 0;
  };

  // A 32-bit buffer filled with fill, for painting widgets into.
  class Canvas : public rfb::ManagedPixelBuffer {
  public:
    Canvas(int w, int h, wvw::Colour fill = wvw::Colour::white);
    wvw::Colour at(int x, int y) const;
    // Paints the widget whole into this buffer at (x, y).
    void paint(wvw::Widget* w, int x = 0, int y = 0);
    // Columns (or rows) of the row (column) where the colour is.
    std::vector<int> columnsOf(int y, wvw::Colour c) const;
  };

  rfb::Rect bounds(const rfb::Region& r);

}

#endif
