/*
 * Adds a check state to the button's press logic and paints it either from built-in glyphs or from
 * a set of three images. An activation, by pointer or by Space, first flips the state and then
 * passes to WButton, so whoever handles it further on reads the new state.
 */
#include "lib2/wvw/WCheckBox.h"

#include "lib2/qnutil/NamedImagePixelBuffer.h"
#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/wvw/Style.h"

#include <cstring>
#include <string>

namespace wvw {

  namespace {
    const uint8_t checkGlyph[8] = {0x02, 0x06, 0x8e, 0xdc, 0xf8, 0x70, 0x20, 0x00};
    const uint8_t dotGlyph[8] = {0x00, 0x00, 0x18, 0x3c, 0x3c, 0x18, 0x00, 0x00};
    // Ordered by state number, since paint picks the image with images[state]; a state must
    // therefore stay within 0 to 2.
    const char* const prefixes[3] = {"off-", "on-", "ind-"};
    const unsigned XK_space = 0x20;

    bool present(const plat::LinkedPtr<qnutil::NamedImagePixelBuffer>& image) {
      return image.get() && image->width() > 0 && image->height() > 0;
    }
  }

  WCheckBox::WCheckBox(const char* imageSet, int s) : WButton(true), state(s), size(16, 16) {
    if (strcmp(imageSet, "WCheck_check") == 0) {
      glyph = checkGlyph;
    } else if (strcmp(imageSet, "WCheck_dot") == 0) {
      glyph = dotGlyph;
      round = true;
    } else {
      for (int i = 0; i < 3; i++)
        images[i] = qnutil::NamedImagePixelBuffer::get((prefixes[i] + std::string(imageSet)).c_str());
      // The "off-" image alone sets the size, so the other two should share its dimensions.
      // Without it the size stays 16 by 16.
      if (present(images[0])) size = rfb::Point(images[0]->width(), images[0]->height());
    }
    setSize(size.x, size.y);
  }

  WCheckBox::~WCheckBox() {}

  void WCheckBox::setState(int s) {
    if (s == state) return;
    state = s;
    invalidate();
    // The pressed flag reports through valueChanged as well, so a full click calls it three times:
    // press, release, new state. Listeners should read getState rather than count calls.
    valueChanged(this);
  }

  void WCheckBox::setChecked(bool checked) { setState(checked ? 1 : 0); }

  void WCheckBox::setIndeterminate() { setState(2); }

  // Space alone works the box, and on every release, whatever the pressed
  // state was.
  bool WCheckBox::keyEvent(unsigned keysym, bool down, Widget* w) {
    // Goes past WButton to Widget, because WButton would also take Return as a press.
    if (w != this || keysym != XK_space) return Widget::keyEvent(keysym, down, w);
    setPressed(down);
    return !down && activated(this);
  }

  bool WCheckBox::activated(Widget* w) {
    // An indeterminate box becomes checked, as an unchecked one does; only state 1 goes to 0.
    if (w == this) setChecked(state != 1);
    return WButton::activated(w);
  }

  bool WCheckBox::focusChanged(bool backwards, Widget* w) {
    if (w == this) invalidate();
    return WButton::focusChanged(backwards, w);
  }

  bool WCheckBox::enabledChanged(Widget* w) {
    if (w == this) invalidate();
    return WButton::enabledChanged(w);
  }

  void WCheckBox::paint(rfb::FullFramePixelBuffer* pb) {
    WButton::paint(pb);
    if (!glyph) {
      const plat::LinkedPtr<qnutil::NamedImagePixelBuffer>& image = images[state];
      if (present(image))
        image->applyPixelOp(rfb::Point(0, 0), pb, rfb::Rect(rfb::Point(0, 0), size),
                            rfb::pixelOpOver);
      return;
    }
    Style* s = getStyle();
    // In a 16 by 16 widget left and top are 3, so the box spans 3 to 13, the bevel 1 to 15 and the
    // 8 by 8 glyph 4 to 12.
    int left = (width() - 10) / 2, top = (height() - 10) / 2;
    rfb::Rect box(left, top, left + 10, top + 10);
    rfb::Rect outer(left - 2, top - 2, left + 12, top + 12);
    pb->fillRect(box, pixel(pb, enabled ? s->fieldBackground : s->disabledFieldBackground));
    paintBevel(pb, outer, true, round);
    if (hasFocus()) pb->drawRoundedRect(outer, round ? 8 : 3, pixel(pb, s->outline));
    // Indeterminate shows the dot in both drawn looks.
    const uint8_t* shown = state == 1 ? glyph : state == 2 ? dotGlyph : nullptr;
    if (shown)
      pb->fillBitmap(rfb::Rect(left + 1, top + 1, left + 9, top + 9),
                     pixel(pb, enabled ? s->text : s->disabledText), shown);
  }

}
