/*
 * Joins a text entry and an arrow button into one labelled row and turns their widget events into
 * notifications of the superbox. The label widget holds the controls layout, which holds the two
 * widgets, and this object is the layout's input handler. Text set by the program and text typed
 * by the user both pass through the entry, so setText() and valueChanged() share the guard flag to
 * tell them apart.
 */
#include "lib2/mui/wvw/MuSuperboxWvw.h"

#include "lib2/mui/MuDialog.h"
#include "lib2/mui/Mui.h"
#include "lib2/mui/wvw/MuCommonWvw.h"

namespace {

  const unsigned XK_Return = 0xff0d, XK_Escape = 0xff1b, XK_Up = 0xff52, XK_Down = 0xff54;

}

namespace mui {

  MuSuperboxWvw::MuSuperboxWvw(MuContainer* parent, const char* name, const char* label,
                               Callback* callback, int popupHeight)
    : MuLabelled(parent, name, label, callback, popupHeight), widget(label, 0, -1) {
    int h = entry.getPreferredSize().y;
    // The entry's zero width is a placeholder that resized() replaces; the arrow keeps its 19
    // pixels, since resized() just moves it.
    controls.addChildRect(&entry, rfb::Rect(0, 0, 0, h));
    controls.addChildRect(&arrow, rfb::Rect(0, 0, 19, h));
    controls.setInputHandler(this);
    widget.setControl(&controls);
    widget.setGap(Mui::metrics().labelGap);
    setPeer(new MuCommonWvw(&widget));
  }

  // Members die in reverse order of declaration, so controls goes before widget; detaching it
  // first keeps widget from pointing at a destroyed layout.
  MuSuperboxWvw::~MuSuperboxWvw() { widget.setControl(nullptr); }

  void MuSuperboxWvw::setFocus() {
    // The model's focus, which also tells the dialog, goes to the entry's
    // row for once.
    std::unique_ptr<MuCommon> own(new MuCommonWvw(&controls));
    // This swap parks the real peer in own and the second one brings it back, so what dies on
    // return is the temporary wrapper.
    peer.swap(own);
    MuLabelled::setFocus();
    entry.setSelection(0, -1);
    peer.swap(own);
  }

  void MuSuperboxWvw::setTooltip(const char* text) {
    entry.setTooltip(text);
    arrow.setTooltip(text);
  }

  plat::String MuSuperboxWvw::getText() { return plat::String(entry.getText()); }

  void MuSuperboxWvw::setText(const char* text) {
    MuGuard g(guard);
    entry.setText(text, true);
    entry.setSelection(0, -1);
  }

  // Covers the whole row, arrow included, as placed within the label widget.
  MuRect MuSuperboxWvw::getTextRect() {
    rfb::Rect r = widget.getChildRect(&controls);
    MuRect out;
    out.left = r.tl.x;
    out.top = r.tl.y;
    out.right = r.br.x;
    out.bottom = r.br.y;
    return out;
  }

  bool MuSuperboxWvw::resized(wvw::Widget* w) {
    if (w != &controls) return false;
    // The entry runs under the button's rounded edge.
    int width = controls.width(), b = arrow.width(), t = entry.height();
    // In a row 200 wide with a 19-pixel arrow the entry spans 0 to 185 and the arrow starts at
    // 181, an overlap of 4.
    controls.setChildRect(&entry, rfb::Rect(0, 0, width - b + 4, t));
    controls.moveChild(&arrow, rfb::Point(width - b, 0));
    return true;
  }

  bool MuSuperboxWvw::activated(wvw::Widget* w) {
    if (w != &arrow) return false;
    entry.takeFocus();
    notify(this, Activated);
    return true;
  }

  bool MuSuperboxWvw::valueChanged(wvw::Widget* w) {
    reportUserChange(this, w, &entry, guard);
    return false;
  }

  bool MuSuperboxWvw::keyEvent(unsigned keysym, bool down, wvw::Widget* w) {
    if (w != &entry) return false;
    // Alt+Down opens the pop-up as the arrow does, and Alt+Up closes it:
    // neither changes the text.
    if ((keysym == XK_Down || keysym == XK_Up) && entry.isAltDown()) {
      // The release is consumed as well, so it does not reach handleKey() or the entry by itself.
      if (!down) return true;
      if (keysym == XK_Up) setPopupShown(false);
      else if (!getPopup()->isShown()) notify(this, Activated);
      return true;
    }
    bool onRelease = keysym == XK_Return || keysym == XK_Escape;
    // Return and Escape act on release, other keys on press. Pressing Return has down and
    // onRelease both true and is passed over; its release makes them differ and reaches
    // handleKey().
    if (down == onRelease) return false;
    return handleKey(keysym);
  }

  bool MuSuperboxWvw::enabledChanged(wvw::Widget* w) {
    if (w == &controls) {
      entry.setEnabled(controls.isEnabled());
      arrow.setEnabled(controls.isEnabled());
    }
    return true;
  }

}
