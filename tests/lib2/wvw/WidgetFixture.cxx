/*
 * Stands in for the windows around a widget tree and records what the widgets do. A host attaches
 * a widget as both its parent and its input handler, so events the widget reports reach the log,
 * whose answer decides whether they count as handled. Popups get a fresh host without a log.
 * Painting goes through a view of the canvas shifted to the widget's own coordinates.
 */
#include "tests/lib2/wvw/WidgetFixture.h"

#include "lib2/rfb/FullFramePixelBuffer.h"

namespace wvwtest {

  std::string EventLog::nameOf(wvw::Widget* w) const {
    auto i = names.find(w);
    return i == names.end() ? "?" : i->second;
  }

  bool EventLog::record(const std::string& event, wvw::Widget* w) {
    std::string line = nameOf(w) + " " + event;
    bool keep = only.empty();
    // Prefixes are matched against the event without the widget's name, so "button" keeps
    // "buttonDown 0" of whichever widget sent it.
    for (const std::string& o : only)
      if (event.compare(0, o.size(), o) == 0) keep = true;
    if (keep) seen.push_back(line);
    // Looks up the first word alone: "keyEvent 99 down" is answered by "keyEvent". The filter has
    // no say here, so an event missing from seen can still be consumed.
    return consume.count(event.substr(0, event.find(' '))) != 0;
  }

  bool EventLog::pointerMove(const rfb::Point& p, wvw::Widget* w) {
    return record("pointerMove " + std::to_string(p.x) + "," + std::to_string(p.y), w);
  }

  bool EventLog::buttonDown(int b, wvw::Widget* w) {
    return record("buttonDown " + std::to_string(b), w);
  }

  bool EventLog::buttonUp(int b, wvw::Widget* w) {
    return record("buttonUp " + std::to_string(b), w);
  }

  bool EventLog::pointerLeave(wvw::Widget* w) { return record("pointerLeave", w); }

  bool EventLog::keyEvent(unsigned k, bool down, wvw::Widget* w) {
    return record("keyEvent " + std::to_string(k) + (down ? " down" : " up"), w);
  }

  bool EventLog::focusChanged(bool backwards, wvw::Widget* w) {
    return record(std::string("focusChanged") + (backwards ? " backwards" : ""), w);
  }

  Screen::Screen() {}

  Screen::~Screen() {
    if (shown) shown->detach();
  }

  void Screen::showPopup(wvw::Widget* w, bool show, bool grab, const rfb::Point& p) {
    // The old popup still has the old window as its parent, so it must be detached before reset
    // destroys that host. A hide takes down whatever is shown, without looking at w.
    if (shown) shown->detach();
    shown = nullptr;
    window.reset();
    if (!show) return;
    // Made on demand because a Host contains a Screen: creating one in the constructor would
    // recurse without end.
    window.reset(new Host);
    window->show(w);
    shown = w;
    grabbed = grab;
    at = p;
  }

  void Host::show(wvw::Widget* w) {
    // Set before attaching, so that isFocused already answers true for the widget in the calls
    // that follow.
    root = w;
    w->attach(this, this);
    w->focusChanged(false, w);
  }

  bool Host::pointerMove(const rfb::Point& p, wvw::Widget* w) { return log && log->pointerMove(p, w); }
  bool Host::buttonDown(int b, wvw::Widget* w) { return log && log->buttonDown(b, w); }
  bool Host::buttonUp(int b, wvw::Widget* w) { return log && log->buttonUp(b, w); }
  bool Host::pointerLeave(wvw::Widget* w) { return log && log->pointerLeave(w); }
  bool Host::keyEvent(unsigned k, bool d, wvw::Widget* w) { return log && log->keyEvent(k, d, w); }
  bool Host::focusChanged(bool b, wvw::Widget* w) { return log && log->focusChanged(b, w); }

  void Patch::paint(rfb::FullFramePixelBuffer* pb) {
    paints++;
    pb->fillRect(getRect(), pixel(pb, colour));
  }

  Canvas::Canvas(int w, int h, wvw::Colour fill)
    : rfb::ManagedPixelBuffer(rfb::PixelFormat::rgb888(), rfb::Point(w, h)) {
    fillRect(getRect(), wvw::pixelFromColour(fill, this));
  }

  wvw::Colour Canvas::at(int x, int y) const {
    uint32_t p = getPixel(rfb::Point(x, y));
    return wvw::Colour((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
  }

  void Canvas::paint(wvw::Widget* w, int x, int y) {
    rfb::Rect r = rfb::Rect(x, y, x + w->width(), y + w->height()).intersect(getRect());
    rfb::FullFramePixelBuffer view(*this, r);
    // A widget placed at x = -5 is clipped to start at canvas column 0, which is its own column 5,
    // so the origin moves by 5.
    view.moveOrigin(r.tl - rfb::Point(x, y));
    w->paint(&view);
  }

  std::vector<int> Canvas::columnsOf(int y, wvw::Colour c) const {
    std::vector<int> xs;
    for (int x = 0; x < width(); x++)
      if (at(x, y) == c) xs.push_back(x);
    return xs;
  }

  rfb::Rect bounds(const rfb::Region& r) {
    return r.is_empty() ? rfb::Rect() : r.getBoundingRect();
  }

}
