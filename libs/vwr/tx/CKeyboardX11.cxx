/*
 * Turns X11 key presses into keysyms and passes them to the base class's keyEvent together with
 * their keycode. The constructor opens an input method only when InterpretDeadKeys is on, and a
 * failure there is silent: ic stays null and translateKey falls back to the plain lookup. After
 * the lookup a keysym is normalised, then remapped by fixSunKey if FixSunKeys is on, and a
 * back-tab becomes Tab with Shift, in that order.
 */
#include "libs/vwr/tx/CKeyboardX11.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib2/rfb/Keysyms.h"
#include "lib2/tx/TXUtil.h"
#include "libs/vwr/Messages.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <clocale>

namespace vwr {

  static MessageCatalogue catalogue;

  static plat::BoolParameter fixSunKeys("FixSunKeys", plat::TextKey("vwr_param_translatesun"),
                                        false, true);
  static plat::BoolParameter interpretDeadKeys(
    "InterpretDeadKeys", plat::TextKey("vwr_param_interpretdead"), false);

  namespace {

    const uint32_t shiftL = 0xFFE1;
    const uint32_t tab = 0xFF09;
    const uint32_t isoLeftTab = 0xFE20;
    const uint32_t f11 = 0xFFC8, f12 = 0xFFC9, f26 = 0xFFD7, f27 = 0xFFD8, f35 = 0xFFE0;
    const uint32_t sunF36 = 0x1005FF10, sunF37 = 0x1005FF11;

    const XIMStyle nothingStyle = XIMPreeditNothing | XIMStatusNothing;
    const XIMStyle noneStyle = XIMPreeditNone | XIMStatusNone;

  }

  CKeyboardX11::CKeyboardX11(rfb::InputHandler* target, Window window) : CKeyboard(target) {
    if (interpretDeadKeys) openInputMethod(window);
  }

  // The input context belongs to the input method, so it is destroyed first.
  CKeyboardX11::~CKeyboardX11() {
    if (ic) XDestroyIC(ic);
    if (im) XCloseIM(im);
  }

  // May leave both pointers null, or im open with ic null when no style fits; the destructor copes
  // with each case.
  void CKeyboardX11::openInputMethod(Window window) {
    setlocale(LC_ALL, "");
    // Numbers in parameters, configuration and XML stay in "C" form.
    setlocale(LC_NUMERIC, "C");
    // XOpenIM binds to the locale and modifiers in force when it is called, so both are set before
    // it.
    XSetLocaleModifiers("");
    im = XOpenIM(toolkitDisplay, nullptr, nullptr, nullptr);
    if (!im) return;
    XIMStyles* styles = nullptr;
    // XGetIMValues returns null on success, otherwise the name of the argument it could not read.
    if (XGetIMValues(im, XNQueryInputStyle, &styles, nullptr) != nullptr || !styles) {
      XCloseIM(im);
      im = nullptr;
      return;
    }
    XIMStyle style = 0;
    // Two passes make nothingStyle win over noneStyle wherever the two stand in the list.
    for (int i = 0; i < styles->count_styles && !style; i++)
      if (styles->supported_styles[i] == nothingStyle) style = nothingStyle;
    for (int i = 0; i < styles->count_styles && !style; i++)
      if (styles->supported_styles[i] == noneStyle) style = noneStyle;
    XFree(styles);
    if (!style) return;
    ic = XCreateIC(im, XNInputStyle, style, XNClientWindow, window, XNFocusWindow, window,
                   nullptr);
  }

  void CKeyboardX11::translateKey(XKeyEvent* event) {
    KeySym ks = NoSymbol;
    char text[256];
    if (!ic) {
      XLookupString(event, text, sizeof(text), &ks, nullptr);
    } else {
      Status status = 0;
      XmbLookupString(ic, event, text, sizeof(text), &ks, &status);
      // A dead key waiting for its base key is filtered and sends nothing.
      bool filtered = XFilterEvent(reinterpret_cast<XEvent*>(event), None);
      // With any other status ks holds no keysym, for instance when the lookup gave text alone.
      if ((status != XLookupKeySym && status != XLookupBoth) || filtered) return;
    }

    uint32_t keysym = rfb::normaliseKeysym(uint32_t(ks));
    if (fixSunKeys) keysym = fixSunKey(keysym, event);

    bool fakeShift = false;
    if (keysym == isoLeftTab) {
      keysym = tab;
      // A layout may give this keysym without Shift held. Tab alone would then mean forward, so a
      // Shift press and release are put around it; with Shift already down nothing is added.
      fakeShift = !(event->state & ShiftMask);
      // Outside the held-key table: the target sees the Shift the key means.
      if (fakeShift && target) target->keyEvent(shiftL, true);
    }

    keyEvent(keysym, int(event->keycode), true);
    if (fakeShift && target) target->keyEvent(shiftL, false);

    // Text the input method composed has no key and will get no release.
    if (ic && event->keycode == 0) keyRelease(0);
  }

  // Picks another column of the pressed key's keysym list, and keeps the given keysym when that
  // column is empty.
  uint32_t CKeyboardX11::fixSunKey(uint32_t keysym, XKeyEvent* event) {
    if (keysym >= f11 && keysym <= f26) {
      KeySym col2 = XLookupKeysym(event, 2);
      return col2 != NoSymbol ? uint32_t(col2) : keysym;
    }
    if (keysym >= f27 && keysym <= f35) {
      KeySym chosen;
      if ((event->state & ShiftMask) && (event->state & Mod2Mask)) {
        chosen = XLookupKeysym(event, 2);
      } else {
        // Without both Shift and Mod2, column 3 is tried before the unshifted column 0.
        chosen = XLookupKeysym(event, 3);
        if (chosen == NoSymbol) chosen = XLookupKeysym(event, 0);
      }
      return chosen != NoSymbol ? uint32_t(chosen) : keysym;
    }
    if (keysym == sunF36) return f11;
    if (keysym == sunF37) return f12;
    return keysym;
  }

}
