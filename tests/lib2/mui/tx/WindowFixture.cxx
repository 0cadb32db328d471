/*
 * Lets tests treat a dialog as an X window: install the back-ends, read properties and click
 * elements. A click goes through the X server and not straight to the widget, so the dialog must
 * be shown first and the caller waits for the effect.
 */
#include "tests/lib2/mui/tx/WindowFixture.h"

#include "lib2/mui/tx/MuBackends.h"
#include "lib2/mui/wvw/MuCommonWvw.h"
#include "lib2/mui/wvw/MuiWvw.h"
#include "lib2/tx/TXUtil.h"
#include "tests/lib2/tx/ToolkitFixture.h"

namespace txwin {

  void installBackends() {
    mui::MuiWvw::get();
    mui::installBackends();
  }

  std::vector<long> cardinals(Window w, const char* property) {
    WindowProperty p(w, XInternAtom(toolkitDisplay, property, False), None, false);
    std::vector<long> out;
    if (!p.valid || p.format != 32) return out;
    // Xlib hands out 32-bit property items as an array of long, even where long has 64 bits.
    const long* v = reinterpret_cast<const long*>(p.data);
    out.assign(v, v + p.items);
    return out;
  }

  bool hasProperty(Window w, const char* property) {
    WindowProperty p(w, XInternAtom(toolkitDisplay, property, False), None, false);
    return p.valid && p.items > 0;
  }

  void clickOn(mui::MuDialog* dialog, mui::MuElement* e, int x) {
    rfb::Point origin;
    wvw::Widget* w = mui::MuCommonWvw::widgetOf(e);
    w->getRoot(&origin);
    // Root coordinates less the window's own give window coordinates: a widget at 130 in a window
    // at 100 is clicked from 30 on.
    origin = origin - window(dialog)->rootPosition();
    txtest::User user;
    user.moveTo(window(dialog)->xWindow, origin.x + (x < 0 ? w->width() / 2 : x),
                origin.y + w->height() / 2);
    user.click(1);
  }

}
