// gtest first: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include "libs/vwr/tx/CKeyboardX11.h"

#include "lib1/plat/Configuration.h"
#include "lib2/tx/TXUtil.h"
#include "tests/support/InputRecorder.h"
#include "tests/support/Xvfb.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <vector>

namespace {

  typedef zortest::InputRecorder::Key Key;
  typedef std::vector<Key> Keys;

  const uint32_t shiftL = 0xFFE1, tab = 0xFF09, f11 = 0xFFC8, f12 = 0xFFC9;

  void setParam(const char* name, const char* value) {
    ASSERT_TRUE(plat::Configuration::global()->set(name, value, 50)) << name;
  }

  // A focused window on the test display whose key events, typed through
  // XTest, go to the keyboard as the desktop window would pass them.
  struct CKeyboardX11Test : ::testing::Test {
    static void SetUpTestSuite() {
      setenv("LANG", "C.UTF-8", 1);
      openDisplay(zortest::XvfbEnvironment::display().c_str());
      int event, error, major, minor;
      ASSERT_TRUE(XTestQueryExtension(toolkitDisplay, &event, &error, &major, &minor));
    }

    CKeyboardX11Test() {
      Display* dpy = toolkitDisplay;
      window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 100, 100, 0, 0, 0);
      XSelectInput(dpy, window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
      XMapWindow(dpy, window);
      XEvent ev;
      do XWindowEvent(dpy, window, StructureNotifyMask, &ev);
      while (ev.type != MapNotify);
      XSetInputFocus(dpy, window, RevertToParent, CurrentTime);
      XSync(dpy, False);
    }
    ~CKeyboardX11Test() override {
      XDestroyWindow(toolkitDisplay, window);
      XSync(toolkitDisplay, True);
      setParam("FixSunKeys", "0");
      setParam("InterpretDeadKeys", "0");
    }

    // Puts keysyms on a keycode the default map leaves free (the columns
    // of the core mapping), and returns it.
    static KeyCode spareKey(std::vector<KeySym> syms) {
      static int next = 0;
      Display* dpy = toolkitDisplay;
      int minCode, maxCode, perCode;
      XDisplayKeycodes(dpy, &minCode, &maxCode);
      KeySym* map = XGetKeyboardMapping(dpy, minCode, maxCode - minCode + 1, &perCode);
      KeyCode found = 0;
      int skip = next++;
      for (int kc = maxCode; kc >= minCode && !found; kc--) {
        bool empty = true;
        for (int i = 0; i < perCode; i++)
          empty = empty && map[(kc - minCode) * perCode + i] == NoSymbol;
        if (empty && skip-- == 0) found = KeyCode(kc);
      }
      XFree(map);
      EXPECT_NE(0, found);
      syms.resize(4, NoSymbol);
      XChangeKeyboardMapping(dpy, found, 4, syms.data(), 1);
      XSync(dpy, False);
      XMappingEvent me = {};
      me.type = MappingNotify;
      me.display = dpy;
      me.request = MappingKeyboard;
      me.first_keycode = found;
      me.count = 1;
      XRefreshKeyboardMapping(&me);
      return found;
    }

    // Types through the server and hands what arrives to the keyboard.
    void type(vwr::CKeyboardX11& kbd, KeyCode code, bool down) {
      Display* dpy = toolkitDisplay;
      XTestFakeKeyEvent(dpy, code, down, CurrentTime);
      XSync(dpy, False);
      dispatch(kbd);
    }
    void dispatch(vwr::CKeyboardX11& kbd) {
      Display* dpy = toolkitDisplay;
      while (XPending(dpy)) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == KeyPress)
          kbd.translateKey(&ev.xkey);
        else if (ev.type == KeyRelease && ev.xkey.window == window)
          kbd.keyRelease(int(ev.xkey.keycode));
      }
    }

    Window window;
    zortest::InputRecorder out;
  };

}

TEST_F(CKeyboardX11Test, ReleaseMatchesPressAcrossShift) {
  vwr::CKeyboardX11 kbd(&out, window);
  EXPECT_FALSE(kbd.hasInputContext());
  KeyCode a = XKeysymToKeycode(toolkitDisplay, XK_a);
  KeyCode shift = XKeysymToKeycode(toolkitDisplay, XK_Shift_L);
  type(kbd, a, true);
  type(kbd, shift, true);
  type(kbd, a, false);
  type(kbd, shift, false);
  EXPECT_EQ((Keys{{'a', true}, {shiftL, true}, {'a', false}, {shiftL, false}}), out.keys);

  // Focus loss releases what is held, lowest keycode first.
  out.keys.clear();
  type(kbd, shift, true);
  type(kbd, a, true);
  kbd.releaseAllKeys();
  uint32_t first = a < shift ? 'A' : shiftL, second = a < shift ? shiftL : 'A';
  EXPECT_EQ((Keys{{shiftL, true}, {'A', true}, {first, false}, {second, false}}), out.keys);
  type(kbd, a, false);
  type(kbd, shift, false);
  EXPECT_EQ(4u, out.keys.size());
}

TEST_F(CKeyboardX11Test, IsoLeftTabIsShiftTab) {
  KeyCode leftTab = spareKey({XK_ISO_Left_Tab});
  KeyCode shift = XKeysymToKeycode(toolkitDisplay, XK_Shift_L);
  vwr::CKeyboardX11 kbd(&out, window);
  type(kbd, leftTab, true);
  type(kbd, leftTab, false);
  EXPECT_EQ((Keys{{shiftL, true}, {tab, true}, {shiftL, false}, {tab, false}}), out.keys);

  out.keys.clear();
  type(kbd, shift, true);
  type(kbd, leftTab, true);
  type(kbd, leftTab, false);
  type(kbd, shift, false);
  EXPECT_EQ((Keys{{shiftL, true}, {tab, true}, {tab, false}, {shiftL, false}}), out.keys);
}

TEST_F(CKeyboardX11Test, SunKeysAreFixedOnlyWhenAsked) {
  KeyCode f36 = spareKey({0x1005FF10});
  KeyCode f37 = spareKey({0x1005FF11});
  KeyCode unicodeE = spareKey({0x10000E9});
  // Function keys of the Sun keypad take the keysym of another column.
  KeyCode f21 = spareKey({XK_F21, NoSymbol, XK_Left});
  KeyCode f27 = spareKey({XK_F27, NoSymbol, XK_Home, XK_Prior});
  {
    vwr::CKeyboardX11 kbd(&out, window);
    type(kbd, f36, true);
    type(kbd, f36, false);
    type(kbd, unicodeE, true);  // normalised to its Latin-1 keysym
    type(kbd, unicodeE, false);
    EXPECT_EQ((Keys{{0x1005FF10, true}, {0x1005FF10, false}, {0xE9, true}, {0xE9, false}}),
              out.keys);
  }
  out.keys.clear();
  setParam("FixSunKeys", "1");
  vwr::CKeyboardX11 kbd(&out, window);
  type(kbd, f36, true);
  type(kbd, f36, false);
  type(kbd, f37, true);
  type(kbd, f37, false);
  type(kbd, f21, true);
  type(kbd, f21, false);
  type(kbd, f27, true);
  type(kbd, f27, false);
  EXPECT_EQ((Keys{{f11, true}, {f11, false}, {f12, true}, {f12, false}, {XK_Left, true},
                  {XK_Left, false}, {XK_Prior, true}, {XK_Prior, false}}),
            out.keys);
}

TEST_F(CKeyboardX11Test, InputMethodComposesDeadKeys) {
  setParam("InterpretDeadKeys", "1");
  KeyCode acute = spareKey({XK_dead_acute});
  KeyCode e = XKeysymToKeycode(toolkitDisplay, XK_e);
  vwr::CKeyboardX11 kbd(&out, window);
  if (!kbd.hasInputContext()) GTEST_SKIP() << "no input method on this display";
  type(kbd, acute, true);
  type(kbd, acute, false);
  EXPECT_TRUE(out.keys.empty());
  type(kbd, e, true);
  type(kbd, e, false);
  // The composed character arrives as a press of keycode 0, released at once.
  ASSERT_GE(out.keys.size(), 2u);
  EXPECT_EQ((Key{0xE9, true}), out.keys[0]);
  EXPECT_EQ((Key{0xE9, false}), out.keys[1]);
}
