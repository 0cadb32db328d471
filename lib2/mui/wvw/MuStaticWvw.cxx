/*
 * Shows a text in a marked-up label, or an etched rule for the horizontal line type, in which case
 * label stays null. The base keeps the whole text, while the label gets a version that literal()
 * has escaped and fitText() may have shortened. Both setText and setSize end in fitText, since
 * either can change what fits. Font and colour live in a style copied for this element, so
 * changing them leaves other elements alone.
 */
#include "lib2/mui/wvw/MuStaticWvw.h"

#include "lib1/plat/Exception.h"
#include "lib2/mui/wvw/MuCommonWvw.h"
#include "lib2/mui/wvw/MuiWvw.h"
#include "lib2/qnutil/Font.h"
#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/wvw/TextShortening.h"
#include "lib2/wvw/WLabelMarkedUp.h"

#include <memory>
#include <string>

namespace {

  // An etched line two pixels high that never takes the focus.
  class WRule : public wvw::Widget {
  public:
    void paint(rfb::FullFramePixelBuffer* pb) override {
      wvw::Style* s = getStyle();
      pb->fillRect(rfb::Rect(0, 0, width(), 1), pixel(pb, s->bevelDark));
      pb->fillRect(rfb::Rect(0, 1, width(), 2), pixel(pb, s->bevelLight));
    }
    rfb::Point getPreferredSize() override { return rfb::Point(0, 2); }
    bool canTakeFocus() override { return false; }
  };

  // The mark-up that shows text literally.
  std::string literal(const char* text) {
    // A caret is doubled so that the label shows it and does not read it as mark-up: a^b becomes
    // a^^b. A null text gives an empty string.
    std::string out;
    for (const char* p = text ? text : ""; *p; p++) {
      out += *p;
      if (*p == '^') out += '^';
    }
    return out;
  }

  // Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10. The two
  // bytes c3 a9 of an accented e count as one. The text must not be null.
  int characters(const char* text) {
    int n = 0;
    for (const char* p = text; *p; p++)
      if ((*p & 0xc0) != 0x80) n++;
    return n;
  }

}

namespace mui {

  MuStaticWvw::MuStaticWvw(MuContainer* parent, const char* name, const char* text, int type_)
    : MuStatic(parent, name, text, type_), style(MuiWvw::instance()->widgetStyle()) {
    if (type == HorizontalLine) {
      rule.reset(new WRule);
      setPeer(new MuCommonWvw(rule.get()));
      return;
    }
    label.reset(new wvw::WLabelMarkedUp(nullptr, "", 0));
    setText(text, false, false);
    label->setAlignment(type == CenteredText ? 1 : type == RightText ? 2 : 0, 0);
    if (type == Selectable) label->setSelectable(true);
    if (type == Heading) style.font = MuiWvw::instance()->headingFont();
    label->setMargin(0);
    // Debugging shows each element's area in its own colour.
    label->setTransparent(!MuiWvw::debugLayout());
    // The label is given the address of this element's own style, the one the later setters
    // change.
    label->setStyle(&style);
    setPeer(new MuCommonWvw(label.get()));
  }

  MuStaticWvw::~MuStaticWvw() {}

  MuStatic* MuStaticWvw::create(MuContainer* parent, const char* name, const char* text, int type) {
    return new MuStaticWvw(parent, name, text, type);
  }

  void MuStaticWvw::setText(const char* text, bool bold_, bool noWrap_) {
    MuStatic::setText(text, bold_, noWrap_);
    if (!label) return;
    try {
      // A heading keeps the heading font even when bold is asked for.
      if (bold_ && type != Heading) style.font = MuiWvw::instance()->boldFont();
      if (noWrap_) label->setWrap(false);
      label->setText(literal(text).c_str());
      fitText();
    } catch (plat::Exception&) {
      // If setting or fitting the text throws, the label is left empty and the exception goes no
      // further; the base still has the text.
      label->setText("");
    }
  }

  void MuStaticWvw::fitText() {
    const char* full = getLabel();
    // Wrapped, centred and right-aligned texts are left as they are. An empty text must return
    // here too, because with no characters the loop below would leave candidate null.
    if (!label || type == CenteredText || type == RightText || !noWrap || !full || !*full) return;
    // A label 108 wide leaves 100 for the text.
    int room = label->width() - 8;
    int n = characters(full);
    std::unique_ptr<char[]> candidate;
    // Tries one truncation after another and stops at the first that fits the room. If none does,
    // the last one tried is shown.
    for (int i = 0; i < n; i++) {
      candidate.reset(wvw::truncateText(full, i));
      if (style.font->textWidth(candidate.get()) <= room) break;
    }
    // The width was measured on the plain text; carets are doubled only now, so they do not count
    // twice.
    label->setText(literal(candidate.get()).c_str());
  }

  void MuStaticWvw::setSize(MuSize size) {
    MuStatic::setSize(size);
    fitText();
  }

  void MuStaticWvw::setTextColour(MuColour c) {
    style.text = wvw::Colour(c.red, c.green, c.blue);
    if (label) label->invalidate();
  }

  void MuStaticWvw::setFontSize(int points) {
    MuStatic::setFontSize(points);
    MuiWvw* m = MuiWvw::instance();
    // The new size keeps the weight: a heading or bold text takes the bold font, other texts the
    // regular one.
    style.font = (type == Heading || bold) ? m->boldFont(points) : m->regularFont(points);
  }

}
