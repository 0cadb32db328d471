/*
 * Builds a message box from a set of flags and runs the start-up error report on top of it. The
 * constructor chooses buttons and icon, and layout places them around the text and sizes the
 * dialog to fit. A pressed button reaches activated, which stores its index and ends the dialog.
 */
#include "lib2/tx/TXMsgBox.h"

#include "lib1/os/AppInfo.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Messages.h"
#include "lib2/qnutil/ProductInfo.h"
#include "lib2/tx/Messages.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWindowIcon.h"

#include <algorithm>

namespace tx {

  namespace {

    plat::LogWriter vlog("TXMsgBox");

    // The comma expression runs registerTranslations while the program's static objects are being
    // set up, ahead of the constructor's text lookups in normal use.
    const bool catalogue = (registerTranslations(), true);

    // Indexed by the icon flag shifted down four bits: IconWarning, 0x30, gives 3.
    const char* const iconNames[] = {nullptr, "statusError", "statusQuestion", "statusWarning",
                                     "statusInfo"};

    const int cellHeight = 25;

  }

  TXMsgBox::TXMsgBox(TXDialog* parent, const char* text, int f, const char* title)
    : TXDialog(parent, windowTitle(title), true), label(text, 1), flags(f) {
    int kind = flags & 7;
    std::vector<const char*> keys;
    if (kind == OK || kind == OKCancel) keys.push_back("tx_msgbox_ok");
    if (kind == OKCancel) keys.push_back("tx_msgbox_cancel");
    if (kind == YesNo) {
      keys.push_back("tx_msgbox_yes");
      keys.push_back("tx_msgbox_no");
    }
    for (const char* key : keys) {
      buttons.emplace_back(new wvw::WLabelButton(PLAT_TEXT(key), true));
      canvas.addChild(buttons.back().get());
    }
    // Escape answers Cancel or No; a box with OK alone it closes.
    if (buttons.size() > 1) setSpecialButtons(nullptr, buttons[1].get());
    int iconKind = (flags & 0x70) >> 4;
    if (iconKind >= 1 && iconKind <= 4) {
      int side = 8 * qnutil::ppmm;
      icon.setImage(iconNames[iconKind], rfb::Point(side, side));
    }
    // An image without a size stays off the canvas; layout makes the same test.
    if (icon.width() > 0 && icon.height() > 0) canvas.addChild(&icon);
    canvas.addChild(&label);
    setText(text, 1, 1);
  }

  TXMsgBox::~TXMsgBox() {
    // The canvas must not outlive its children's entries.
    setWidget(nullptr);
    // The children are members of this class and are destroyed before the base class, so the
    // canvas must let go of them here.
    for (auto& b : buttons) canvas.removeChild(b.get());
    canvas.removeChild(&icon);
    canvas.removeChild(&label);
  }

  void TXMsgBox::setText(const char* text, int hAlign, int vAlign) {
    label.setText(text);
    label.setAlignment(hAlign, vAlign);
    layout();
  }

  void TXMsgBox::layout() {
    int pad = padX;
    int cell = 60;
    // All buttons share the width of the widest one, at least 60.
    for (auto& b : buttons) cell = std::max(cell, b->getPreferredWidth() + 2 * pad);
    int count = static_cast<int>(buttons.size());
    // The last button has no gap after it: two of 60 with a pad of 5 take 65 * 2 - 5 = 125.
    int rowWidth = count ? (cell + pad) * count - pad : 0;

    // The label is measured again after each change of size: first for its height at a width of
    // 450, then at the final width, which is at least that of the button row.
    label.setSize(0, 0);
    label.setSize(450, label.getPreferredSize().y);
    rfb::Point preferred = label.getPreferredSize();
    label.setSize(std::max(preferred.x, rowWidth), label.getPreferredSize().y);

    bool hasIcon = icon.width() > 0 && icon.height() > 0;
    int h = std::max(label.height(), hasIcon ? icon.height() : 0);
    int x = 10;
    if (hasIcon) {
      canvas.moveChild(&icon, rfb::Point(10, 10 + (h - icon.height()) / 2));
      x = 10 + icon.width() + 10;
    }
    canvas.moveChild(&label, rfb::Point(x, 10 + (h - label.height()) / 2));
    int w = x + label.width() - 10;

    int free = w - rowWidth;
    // Halves rounding down for negative values too: -5 gives -3, where plain division would give
    // -2.
    int bx = (free >= 0 ? free / 2 : -((-free + 1) / 2)) + 10;
    for (auto& b : buttons) {
      canvas.setChildRect(b.get(), rfb::Rect(bx, h + 20, bx + cell, h + 20 + cellHeight));
      bx += cell + pad;
    }
    // The height adds 10 above the content, 10 below it, 25 for the buttons and 10 at the bottom,
    // 55 in all.
    resize(w + 20, h + 55);
  }

  // The first button, OK or Yes, ends the dialog with true, the others with false.
  bool TXMsgBox::activated(wvw::Widget* w) {
    for (size_t i = 0; i < buttons.size(); i++) {
      if (buttons[i].get() != w) continue;
      pressedButton = static_cast<int>(i);
      endDialog(i == 0);
      return true;
    }
    return false;
  }

  bool TXMsgBox::attached(wvw::Widget* w) {
    if (w == &canvas) layout();
    if ((flags & DefaultLast) && !buttons.empty() && w == buttons.back().get()) w->takeFocus();
    return false;
  }

  const char* windowTitle(const char* title) {
    static plat::DString text;
    text.clear();
    const char* name = os::AppInfo::plainDisplayName();
    text.append(name ? name : "");
    if (title) {
      if (name && *name) text.append(" - ");
      text.append(title);
    }
    return text.str();
  }

  void showErrorBox(const char* text, const char* iconName) {
    try {
      if (!toolkitDisplay) openDisplay(nullptr);
      if (iconName) {
        // The program's one window icon, made once and kept until exit.
        static std::unique_ptr<TXWindowIcon> icon;
        // Only the first name given counts, because the icon is static. It is made after the
        // display has been opened.
        if (!icon) icon.reset(new TXWindowIcon(iconName));
      }
      TXMsgBox box(nullptr, text, TXMsgBox::OK | TXMsgBox::IconError);
      box.runModal();
    } catch (plat::Exception& e) {
      vlog.error("%s", e.str());
      vlog.error("%s", text);
    }
  }

}
