/*
 * Builds the about box from the product information and sizes the dialog around it. The
 * constructor chooses the text, adds the children to the canvas and runs layout(), which measures
 * them and leaves the arithmetic to the static layoutFor(). Later the toolkit calls back:
 * attachment repeats the layout and sets the focus, the button ends the dialog, and links in the
 * text open a browser.
 */
#include "lib2/ui/AboutDialog.h"

#include "lib1/loc/Format.h"
#include "lib1/os/AppInfo.h"
#include "lib1/os/SystemInfo.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Messages.h"
#include "lib2/qnutil/ProductInfo.h"
#include "lib2/ui/MessageCatalogue.h"

#include <algorithm>

namespace {

  const ui::MessageCatalogue catalogue;

  const int buttonWidth = 60, buttonHeight = 25;

  // Doubled carets show as carets instead of starting mark-up.
  void appendLiteral(plat::DString& out, const char* text) {
    out.appendReplacing(text ? text : "", "^", "^^");
  }

  plat::String titleFor(const char* title) {
    if (title) return plat::String(title);
    plat::DString out;
    loc::format(out, PLAT_RAW_TEXT("ui_aboutdialog_title_fmt"), {os::AppInfo::plainDisplayName()});
    return out.release();
  }

}

namespace ui {

  // The smaller of picture and text is centred vertically against the larger. For a picture of
  // 100x50 and a text of 200x80 the picture starts at (10, 25) and the text at (112, 10), the
  // content is 302x80, the button starts at (131, 100) and the dialog measures 322x135.
  AboutDialog::Layout AboutDialog::layoutFor(const rfb::Point* picSize, const rfb::Point& txt) {
    Layout l;
    rfb::Point content = txt;
    if (picSize) {
      const rfb::Point& pic = *picSize;
      rfb::Point picAt(10, 10), textAt(pic.x + 12, 10);
      if (txt.y > pic.y)
        picAt.y = (txt.y - pic.y) / 2 + 10;
      else
        textAt.y = (pic.y - txt.y) / 2 + 10;
      l.picture = rfb::Rect(picAt.x, picAt.y, picAt.x + pic.x, picAt.y + pic.y);
      l.text = rfb::Rect(textAt.x, textAt.y, textAt.x + txt.x, textAt.y + txt.y);
      content = rfb::Point(txt.x + pic.x + 2, std::max(txt.y, pic.y));
    } else {
      l.text = rfb::Rect(10, 10, 10 + txt.x, 10 + txt.y);
    }
    int bx = (content.x - buttonWidth) / 2 + 10, by = content.y + 20;
    l.button = rfb::Rect(bx, by, bx + buttonWidth, by + buttonHeight);
    // The 55 is made up of 10 above the content, 10 between it and the button, the button's 25 and
    // 10 below.
    l.size = rfb::Point(content.x + 20, content.y + 55);
    return l;
  }

  plat::String AboutDialog::textFor(bool withLinks) {
    plat::DString out;
    if (withLinks) {
      appendLiteral(out, qnutil::productInfo.productLine.str());
      out.append("\n\n");
      // This text is mark-up already, so its carets must stay single or its links would show as
      // codes.
      out.append(qnutil::productInfo.aboutText.str());
    } else {
      appendLiteral(out, qnutil::productInfo.bannerSource.str());
    }
    return out.release();
  }

  AboutDialog::AboutDialog(const char* title, tx::TXDialog* parent, const char* imageName,
                           const rfb::Point& imageSize)
    : TXDialog(parent, "", true), text(this, "", 0), button(PLAT_TEXT("ui_button_ok"), true) {
    // The picture has to exist before the alignment below is chosen, which differs for a text
    // standing alone.
    if (imageName) picture.reset(new wvw::WImage(imageName, imageSize));
    setName(titleFor(title).get());
    text.setText(textFor(os::canOpenUrl()).get());
    text.setAlignment(picture ? 0 : 1, 1);
    text.setMargin(10);
    text.setSelectable(true);
    if (picture) canvas.addChild(picture.get());
    canvas.addChild(&text);
    canvas.addChild(&button);
    setSpecialButtons(&button, nullptr);
    layout();
  }

  // The members are destroyed before the base class that holds the canvas, so the canvas must let
  // go of them here.
  AboutDialog::~AboutDialog() {
    // The canvas must not outlive its children's entries.
    setWidget(nullptr);
    if (picture) canvas.removeChild(picture.get());
    canvas.removeChild(&text);
    canvas.removeChild(&button);
  }

  void AboutDialog::layout() {
    // A provisional width of 500 is set before the text is measured; the final rectangle comes
    // from the measured size.
    canvas.setChildRect(&text, rfb::Rect(0, 0, 500, 0));
    rfb::Point textSize = text.getPreferredSize();
    rfb::Point pictureSize = picture ? picture->getPreferredSize() : rfb::Point();
    Layout l = layoutFor(picture ? &pictureSize : nullptr, textSize);
    if (picture) canvas.setChildRect(picture.get(), l.picture);
    canvas.setChildRect(&text, l.text);
    canvas.setChildRect(&button, l.button);
    resize(l.size.x, l.size.y);
  }

  bool AboutDialog::attached(wvw::Widget* w) {
    if (w == &canvas) layout();
    // The selectable text comes first, but the keyboard belongs to OK.
    if (w == &button) button.takeFocus();
    return false;
  }

  bool AboutDialog::activated(wvw::Widget* w) {
    if (w != &button) return false;
    endDialog(true);
    return true;
  }

  void AboutDialog::linkClicked(int link) {
    // Link 2 leads to the acknowledgements, every other number to the web site; a null address
    // opens nothing.
    const plat::String& url = link == 2 ? qnutil::productInfo.ackAddress
                                        : qnutil::productInfo.webAddress;
    if (url.get()) os::openUrl(url.get());
  }

}
