// gtest first: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include "libs/vwr/tx/CKeyboardX11.h"

#include "lib1/plat/Configuration.h"
#include "lib2/tx/TXUtil.h"
#include "tests/lib2/tx/ToolkitFixture.h"
#include "tests/support/InputRecorder.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

  typedef zortest::InputRecorder::Key Key;
  typedef std::vector<Key> Keys;

  const uint32_t shiftL = 0xFFE1, tab = 0xFF09, f11 = 0xFFC8, f12 = 0xFFC9;

  // A failed assertion here returns from this helper alone; the caller goes on. The tests call it
  // before they construct the keyboard that is to see the value.
  void setParam(const char* name, const char* value) {
    ASSERT_TRUE(plat::Configuration::global()->set(name, value, 50)) << name;
  }

  // A focused window on the test display whose key events, typed through
  // XTest, go to the keyboard as the desktop window would pass them. Made
  // inside the child that owns the toolkit's display.
  struct KeyWindow {
    KeyWindow() {
      Display* dpy = toolkitDisplay;
      int event, error, major, minor;
      EXPECT_TRUE(XTestQueryExtension(dpy, &event, &error, &major, &minor));
      window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 100, 100, 0, 0, 0);
      XSelectInput(dpy, window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
      XMapWindow(dpy, window);
      XEvent ev;
      // The window must be viewable before it can take the focus, or XSetInputFocus fails with
      // BadMatch. Other structure events are read and dropped on the way.
      do XWindowEvent(dpy, window, StructureNotifyMask, &ev);
      while (ev.type != MapNotify);
      XSetInputFocus(dpy, window, RevertToParent, CurrentTime);
      XSync(dpy, False);
    }
    ~KeyWindow() {
      XDestroyWindow(toolkitDisplay, window);
      // True throws away events still queued, so none outlive the window.
      XSync(toolkitDisplay, True);
    }

    // Puts keysyms on a keycode the default map leaves free (the columns
    // of the core mapping), and returns it.
    KeyCode spareKey(std::vector<KeySym> syms) {
      Display* dpy = toolkitDisplay;
      int minCode, maxCode, perCode;
      XDisplayKeycodes(dpy, &minCode, &maxCode);
      KeySym* map = XGetKeyboardMapping(dpy, minCode, maxCode - minCode + 1, &perCode);
      KeyCode found = 0;
      // The search runs from the highest keycode down and passes over as many empty ones as there
      // were earlier calls. Filled keycodes no longer count as empty: with 255 to 250 free, three
      // calls take 255, 253 and 251.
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
      // Refreshes Xlib's cached mapping at once with a hand-made event, because dispatch drops the
      // server's own MappingNotify and later lookups would use the old map.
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
      // The round trip brings the key's events into the queue before dispatch asks XPending.
      XSync(dpy, False);
      dispatch(kbd);
    }
    void dispatch(vwr::CKeyboardX11& kbd) {
      Display* dpy = toolkitDisplay;
      while (XPending(dpy)) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        // A press is handed over as the whole event, whose modifier state decides the keysym. A
        // release gives just the keycode, so the keyboard has to remember what it sent for that
        // key.
        if (ev.type == KeyPress)
          kbd.translateKey(&ev.xkey);
        else if (ev.type == KeyRelease && ev.xkey.window == window)
          kbd.keyRelease(int(ev.xkey.keycode));
      }
    }

    Window window;
    // The keyboard holds a pointer to this recorder, so it must be destroyed before the KeyWindow.
    // Keyboards local to a test body are.
    zortest::InputRecorder out;
    int next = 0;
  };

  void inChild(const std::function<void(KeyWindow&)>& body) {
    txtest::inChild([&] {
      // Set before the body runs; a body that needs another locale changes LANG again before it
      // makes its keyboard.
      setenv("LANG", "C.UTF-8", 1);
      KeyWindow w;
      body(w);
    });
  }

}

TEST(CKeyboardX11, ReleaseMatchesPressAcrossShift) {
  inChild([](KeyWindow& w) {
    vwr::CKeyboardX11 kbd(&w.out, w.window);
    EXPECT_FALSE(kbd.hasInputContext());
    KeyCode a = XKeysymToKeycode(toolkitDisplay, XK_a);
    KeyCode shift = XKeysymToKeycode(toolkitDisplay, XK_Shift_L);
    w.type(kbd, a, true);
    w.type(kbd, shift, true);
    w.type(kbd, a, false);
    w.type(kbd, shift, false);
    // The keysym is settled at the press: the key goes up as 'a' although Shift is down by then
    // and a fresh lookup would give 'A'.
    EXPECT_EQ((Keys{{'a', true}, {shiftL, true}, {'a', false}, {shiftL, false}}), w.out.keys);

    // Focus loss releases what is held, lowest keycode first.
    w.out.keys.clear();
    w.type(kbd, shift, true);
    w.type(kbd, a, true);
    kbd.releaseAllKeys();
    // The expected order depends on the server's keycodes. With a at 38 and Shift at 50, 'A' is
    // released first.
    uint32_t first = a < shift ? 'A' : shiftL, second = a < shift ? shiftL : 'A';
    EXPECT_EQ((Keys{{shiftL, true}, {'A', true}, {first, false}, {second, false}}), w.out.keys);
    // Both keys are already released for the recorder, so the real releases add nothing to the
    // four events.
    w.type(kbd, a, false);
    w.type(kbd, shift, false);
    EXPECT_EQ(4u, w.out.keys.size());
  });
}

TEST(CKeyboardX11, IsoLeftTabIsShiftTab) {
  inChild([](KeyWindow& w) {
    KeyCode leftTab = w.spareKey({XK_ISO_Left_Tab});
    KeyCode shift = XKeysymToKeycode(toolkitDisplay, XK_Shift_L);
    vwr::CKeyboardX11 kbd(&w.out, w.window);
    w.type(kbd, leftTab, true);
    w.type(kbd, leftTab, false);
    EXPECT_EQ((Keys{{shiftL, true}, {tab, true}, {shiftL, false}, {tab, false}}), w.out.keys);

    // With Shift really held, no extra Shift may be sent: its release would end the user's own
    // Shift too early.
    w.out.keys.clear();
    w.type(kbd, shift, true);
    w.type(kbd, leftTab, true);
    w.type(kbd, leftTab, false);
    w.type(kbd, shift, false);
    EXPECT_EQ((Keys{{shiftL, true}, {tab, true}, {tab, false}, {shiftL, false}}), w.out.keys);
  });
}

TEST(CKeyboardX11, SunKeysAreFixedOnlyWhenAsked) {
  inChild([](KeyWindow& w) {
    KeyCode f36 = w.spareKey({0x1005FF10});
    KeyCode f37 = w.spareKey({0x1005FF11});
    // A Unicode keysym is 0x1000000 plus the code point, here U+00E9, and Latin-1 keysyms equal
    // their code, hence 0xE9 below.
    KeyCode unicodeE = w.spareKey({0x10000E9});
    // Function keys of the Sun keypad take the keysym of another column.
    KeyCode f21 = w.spareKey({XK_F21, NoSymbol, XK_Left});
    // Where the third and fourth columns are both filled the fourth wins, so this key gives Prior
    // and not Home; F21 has just the third and gives Left.
    KeyCode f27 = w.spareKey({XK_F27, NoSymbol, XK_Home, XK_Prior});
    {
      vwr::CKeyboardX11 kbd(&w.out, w.window);
      w.type(kbd, f36, true);
      w.type(kbd, f36, false);
      w.type(kbd, unicodeE, true);  // normalised to its Latin-1 keysym
      w.type(kbd, unicodeE, false);
      EXPECT_EQ((Keys{{0x1005FF10, true}, {0x1005FF10, false}, {0xE9, true}, {0xE9, false}}),
                w.out.keys);
    }
    w.out.keys.clear();
    // The first keyboard is gone by now; the one made next sees the new value.
    setParam("FixSunKeys", "1");
    vwr::CKeyboardX11 kbd(&w.out, w.window);
    w.type(kbd, f36, true);
    w.type(kbd, f36, false);
    w.type(kbd, f37, true);
    w.type(kbd, f37, false);
    w.type(kbd, f21, true);
    w.type(kbd, f21, false);
    w.type(kbd, f27, true);
    w.type(kbd, f27, false);
    EXPECT_EQ((Keys{{f11, true}, {f11, false}, {f12, true}, {f12, false}, {XK_Left, true},
                    {XK_Left, false}, {XK_Prior, true}, {XK_Prior, false}}),
              w.out.keys);
  });
}

TEST(CKeyboardX11, InputMethodComposesDeadKeys) {
  inChild([](KeyWindow& w) {
    setParam("InterpretDeadKeys", "1");
    KeyCode acute = w.spareKey({XK_dead_acute});
    KeyCode e = XKeysymToKeycode(toolkitDisplay, XK_e);
    vwr::CKeyboardX11 kbd(&w.out, w.window);
    ASSERT_TRUE(kbd.hasInputContext()) << "no input method on this display";
    w.type(kbd, acute, true);
    w.type(kbd, acute, false);
    // The input method keeps the dead key to itself, press and release alike.
    EXPECT_TRUE(w.out.keys.empty());
    w.type(kbd, e, true);
    // The real release of e adds no event, since its own press was never sent as 'e'.
    w.type(kbd, e, false);
    // The composed character arrives as a press of keycode 0, released at once.
    EXPECT_EQ((Keys{{0xE9, true}, {0xE9, false}}), w.out.keys);
  });
}

TEST(CKeyboardX11, TheInputMethodLeavesNumbersInCForm) {
  inChild([](KeyWindow& w) {
    setenv("LANG", "de_DE.UTF-8", 1);  // a decimal comma; scripts/setup makes the locale
    setParam("InterpretDeadKeys", "1");
    vwr::CKeyboardX11 kbd(&w.out, w.window);
    // Shows that the German locale really took effect; without it the number checks below would
    // pass for the wrong reason.
    ASSERT_NE(nullptr, strstr(setlocale(LC_CTYPE, nullptr), "de_DE")) << "locale missing";
    char text[16];
    // Both calls follow LC_NUMERIC. Under German rules the text would be "1,5" and strtod would
    // stop at the point and return 1.
    snprintf(text, sizeof(text), "%.1f", 1.5);
    EXPECT_STREQ("1.5", text);
    EXPECT_EQ(1.5, strtod("1.5", nullptr));
  });
}
