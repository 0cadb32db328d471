// The desktop-library functions bound with no caller in the viewer: each
// is looked up under the names the binding gives, and those this machine's
// libraries have work. Each case runs in a child, since bindings last for
// the process.

// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "lib2/ui/GtkFunctions.h"
#include "lib2/ui/GtkObjectRef.h"

#include "lib1/plat/DynamicFn.h"
#include "tests/lib2/tx/ToolkitFixture.h"

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

  // The display is obtained here, in the parent, before inChild starts the body.
  void inChildWithoutToolkit(const std::function<void()>& body) {
    txtest::inChild(txtest::sharedDisplay(), body, false);
  }

  // The two texts are the parts of the load error that a missing function must produce, and call
  // is what triggers the lookup.
  struct Binding {
    const char* symbols;
    const char* library;
    std::function<void()> call;
  };

  // A function of the library the test itself needs to see the effects.
  template <class F> F gtkOwn(const char* symbol) {
    // Keeps each loaded function object for the rest of the process, so the pointer handed out
    // never outlives it. There is one list for each function type F.
    static std::vector<std::unique_ptr<plat::DynamicFn>> kept;
    kept.emplace_back(new plat::DynamicFn("gtk-x11-2.0[0]", symbol));
    // An EXPECT, because ASSERT returns without a value and cannot be used in a function that
    // returns one.
    EXPECT_NE(kept.back()->fn, nullptr) << symbol;
    return kept.back()->as<F>();
  }

  struct Counter {
    // A GObject notify handler gets the object, the property description and the user pointer
    // given when connecting, here the Counter. It is static so that its address fits a C callback.
    static void notified(void*, void*, void* self) { static_cast<Counter*>(self)->count++; }
    int count = 0;
  };

}

// Points the lookup at a library that does not exist and compares the error each call throws. For
// gtk_init it must read "Function gtk_init not found in gtk-x11-2.0[0] library", so a misspelt
// symbol or a wrong library in the binding shows up even on a machine without these libraries.
TEST(GtkFunctions, EveryBindingNamesItsSymbolsAndLibraries) {
  inChildWithoutToolkit([] {
    const char* gtk2 = "gtk-x11-2.0[0]";
    // Two libraries to try, and the error names the whole list.
    const char* indicator = "appindicator[1],appindicator3[1]";
    std::vector<Binding> bindings = {
      {"gdk_pixbuf_get_colorspace", "gdk_pixbuf-2.0[0]", [] { gtk::gdk_pixbuf_get_colorspace(nullptr); }},
      {"gdk_pixbuf_new_from_data", "gdk_pixbuf-2.0[0]",
       [] { gtk::gdk_pixbuf_new_from_data(nullptr, 0, 0, 8, 1, 1, 3, nullptr, nullptr); }},
      {"gtk_init", gtk2, [] { gtk::gtk_init(nullptr, nullptr); }},
      {"gtk_init_check", gtk2, [] { gtk::gtk_init_check(nullptr, nullptr); }},
      {"gtk_main", gtk2, [] { gtk::gtk_main(); }},
      {"gtk_main_quit", gtk2, [] { gtk::gtk_main_quit(); }},
      {"gtk_widget_show", gtk2, [] { gtk::gtk_widget_show(nullptr); }},
      {"gtk_widget_set_sensitive", gtk2, [] { gtk::gtk_widget_set_sensitive(nullptr, 0); }},
      {"gtk_status_icon_new", gtk2, [] { gtk::gtk_status_icon_new(); }},
      {"gtk_status_icon_set_from_pixbuf", gtk2, [] { gtk::gtk_status_icon_set_from_pixbuf(nullptr, nullptr); }},
      {"gtk_status_icon_set_from_file", gtk2, [] { gtk::gtk_status_icon_set_from_file(nullptr, ""); }},
      {"gtk_status_icon_set_tooltip", gtk2, [] { gtk::gtk_status_icon_set_tooltip(nullptr, ""); }},
      {"gtk_status_icon_set_visible", gtk2, [] { gtk::gtk_status_icon_set_visible(nullptr, 0); }},
      {"gtk_status_icon_get_visible", gtk2, [] { gtk::gtk_status_icon_get_visible(nullptr); }},
      {"gtk_status_icon_is_embedded", gtk2, [] { gtk::gtk_status_icon_is_embedded(nullptr); }},
      {"gtk_status_icon_position_menu", gtk2,
       [] { gtk::gtk_status_icon_position_menu(nullptr, nullptr, nullptr, nullptr, nullptr); }},
      {"gtk_status_icon_get_geometry", gtk2,
       [] { gtk::gtk_status_icon_get_geometry(nullptr, nullptr, nullptr, nullptr); }},
      {"g_object_ref", "gobject-2.0[0]", [] { gtk::g_object_ref(nullptr); }},
      {"g_signal_connect_data", "gobject-2.0[0]",
       [] { gtk::g_signal_connect_data(nullptr, "", nullptr, nullptr, nullptr, 0); }},
      {"g_signal_handler_block", "gobject-2.0[0]", [] { gtk::g_signal_handler_block(nullptr, 0); }},
      {"g_signal_handler_unblock", "gobject-2.0[0]", [] { gtk::g_signal_handler_unblock(nullptr, 0); }},
      {"g_timeout_add", "gobject-2.0[0]", [] { gtk::g_timeout_add(0, nullptr, nullptr); }},
      {"g_io_add_watch", "glib-2.0[0]", [] { gtk::g_io_add_watch(nullptr, 0, nullptr, nullptr); }},
      {"g_io_channel_unix_new", "glib-2.0[0]", [] { gtk::g_io_channel_unix_new(-1); }},
      {"app_indicator_new", indicator, [] { gtk::app_indicator_new("", "", 0); }},
      {"app_indicator_set_icon", indicator, [] { gtk::app_indicator_set_icon(nullptr, ""); }},
      {"app_indicator_set_icon_full", indicator, [] { gtk::app_indicator_set_icon_full(nullptr, "", ""); }},
      {"app_indicator_set_attention_icon", indicator,
       [] { gtk::app_indicator_set_attention_icon(nullptr, ""); }},
      {"app_indicator_set_attention_icon_full", indicator,
       [] { gtk::app_indicator_set_attention_icon_full(nullptr, "", ""); }},
      {"app_indicator_set_status", indicator, [] { gtk::app_indicator_set_status(nullptr, 0); }},
      {"app_indicator_set_menu", indicator, [] { gtk::app_indicator_set_menu(nullptr, nullptr); }},
      {"app_indicator_set_label", indicator, [] { gtk::app_indicator_set_label(nullptr, "", ""); }},
    };
    // Must come before the first call. Bindings last for the process, so a function already bound
    // would really run, with null arguments or, as gtk_main does, without returning.
    gtk::setLibraryOverride("zorNoSuchLibrary");
    for (const Binding& b : bindings) {
      std::string expected = std::string("Function ") + b.symbols + " not found in " + b.library + " library";
      try {
        b.call();
        ADD_FAILURE() << b.symbols << " bound in a missing library";
      } catch (plat::DynamicFnLoadFailed& e) {
        // The text names the libraries of the binding, not the override.
        EXPECT_EQ(expected, e.str());
      }
    }
    gtk::setLibraryOverride(nullptr);
  });
}

TEST(GtkFunctions, APixbufOverPixelDataShowsThemInPlace) {
  inChildWithoutToolkit([] {
    // Two rows of three pixels with four bytes each, enough for both passes: without alpha only 2
    // x 3 x 3 = 18 of the 24 bytes are used. Declared outside the loop, the array outlives the
    // pixbufs, which do not copy it.
    const unsigned char rgba[2 * 3 * 4] = {1, 2, 3, 255};
    for (bool alpha : {true, false}) {
      gtk::ObjectRef<gtk::GdkPixbuf> pixbuf;
      gtk::gdk_pixbuf_new_from_data(pixbuf, rgba, alpha, 3, 2);
      gtk::GdkPixbuf* p = pixbuf.get();
      ASSERT_NE(p, nullptr);
      // 0 is GDK_COLORSPACE_RGB.
      EXPECT_EQ(0, gtk::gdk_pixbuf_get_colorspace(p));
      EXPECT_EQ(3, gtk::gdk_pixbuf_get_width(p));
      EXPECT_EQ(2, gtk::gdk_pixbuf_get_height(p));
      // Rows are packed without padding: 3 x 4 = 12 bytes with alpha, 3 x 3 = 9 without.
      EXPECT_EQ(alpha ? 12 : 9, gtk::gdk_pixbuf_get_rowstride(p));
      EXPECT_EQ(alpha ? 4 : 3, gtk::gdk_pixbuf_get_n_channels(p));
      EXPECT_EQ(alpha, gtk::gdk_pixbuf_get_has_alpha(p));
      EXPECT_EQ(8, gtk::gdk_pixbuf_get_bits_per_sample(p));
      // The same address, not merely equal bytes, shows that the pixels were not copied.
      EXPECT_EQ(rgba, gtk::gdk_pixbuf_get_pixels(p));
    }
  });
}

TEST(GtkFunctions, TheLibrariesOwnLoopRunsTimeoutsWatchesAndSignals) {
  const std::string display = txtest::sharedDisplay();
  inChildWithoutToolkit([&] {
    // Held in strings because the library takes a mutable argument vector, which literals could
    // not supply.
    std::string program = "zorviewer", option = "--display", name = display;
    char* args[] = {&program[0], &option[0], &name[0], nullptr};
    char** argv = args;
    int argc = 3;
    // Unlike gtk_init, which ends the program when the display cannot be opened, this one returns
    // false and lets the test report it.
    ASSERT_TRUE(gtk::gtk_init_check(&argc, &argv));
    // The option and its value are removed from the vector, leaving the program name: 3 - 2 = 1.
    EXPECT_EQ(1, argc) << "the library took its own options";

    // A timeout writes to a pipe whose watch ends the loop.
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    // Static, as is the byte read below: a lambda converts to a C function pointer only if it
    // captures nothing, and such a lambda can still reach statics.
    static int pipeIn;
    pipeIn = fds[1];
    // Returning 0 removes the timeout, so exactly one byte is written.
    gtk::g_timeout_add(0, [](void*) {
      EXPECT_EQ(1, write(pipeIn, "x", 1));
      return 0;
    }, nullptr);
    static char got;
    gtk::g_io_add_watch(gtk::g_io_channel_unix_new(fds[0]), 1 /* readable */,
                        [](gtk::GIOChannel*, int, void* fd) {
                          // The descriptor arrives as user data, a pointer into fds, which stays
                          // valid because gtk_main runs within this scope.
                          if (read(*static_cast<int*>(fd), &got, 1) == 1) gtk::gtk_main_quit();
                          return 0;
                        },
                        &fds[0]);
    // Blocks until the chain is through: the timeout writes, the pipe becomes readable, and the
    // watch reads the byte and quits the loop.
    gtk::gtk_main();
    EXPECT_EQ('x', got);

    // Status icon notifications, blocked and unblocked.
    gtk::GtkStatusIcon* icon = gtk::gtk_status_icon_new();
    ASSERT_NE(icon, nullptr);
    // g_object_ref returns the object it was given; the unref after it takes back just this extra
    // reference and leaves the icon alive.
    EXPECT_EQ(icon, gtk::g_object_ref(icon));
    gtk::g_object_unref(icon);
    Counter counter;
    unsigned long id = gtk::g_signal_connect_data(
      icon, "notify::visible", reinterpret_cast<gtk::GCallback>(&Counter::notified), &counter, nullptr, 0);
    ASSERT_NE(0u, id);
    // A new icon starts out visible, so hiding it is a real change and notifies once.
    gtk::gtk_status_icon_set_visible(icon, 0);
    EXPECT_EQ(0, gtk::gtk_status_icon_get_visible(icon));
    EXPECT_EQ(1, counter.count);
    gtk::g_signal_handler_block(icon, id);
    // A notification sent while the handler is blocked is dropped, not queued: the count stays at
    // 1 here and reaches 2, not 3, after the unblocking and the next change.
    gtk::gtk_status_icon_set_visible(icon, 1);
    EXPECT_EQ(1, counter.count);
    gtk::g_signal_handler_unblock(icon, id);
    gtk::gtk_status_icon_set_visible(icon, 0);
    EXPECT_EQ(2, counter.count);
    const unsigned char rgba[4 * 4] = {};
    gtk::ObjectRef<gtk::GdkPixbuf> pixbuf;
    gtk::gdk_pixbuf_new_from_data(pixbuf, rgba, true, 2, 2);
    gtk::gtk_status_icon_set_from_pixbuf(icon, pixbuf.get());
    gtk::gtk_status_icon_set_from_file(icon, ZOR_SOURCE_DIR "/libs/gaxVwr/embedded/FTClose.png");
    gtk::gtk_status_icon_set_tooltip(icon, "Zor Viewer");
    // No tray on this display: nothing embeds the icon.
    EXPECT_EQ(0, gtk::gtk_status_icon_is_embedded(icon));
    gtk::GdkRectangle area{};
    gtk::GdkScreen* screen = nullptr;
    // An icon that is not embedded may have no geometry, and then the outputs are not filled in.
    // Either answer passes, but success must come with a screen.
    bool placed = gtk::gtk_status_icon_get_geometry(icon, &screen, &area, nullptr);
    EXPECT_TRUE(!placed || screen != nullptr);
    // Drops the reference that came with creating the icon.
    gtk::g_object_unref(icon);

    // A widget shown and made insensitive.
    gtk::GtkWidget* window = gtkOwn<gtk::GtkWidget* (*)(int)>("gtk_window_new")(0);
    gtk::gtk_widget_show(window);
    EXPECT_TRUE(gtkOwn<int (*)(gtk::GtkWidget*)>("gtk_widget_get_visible")(window));
    gtk::gtk_widget_set_sensitive(window, 0);
    // This query also takes the parents into account; a top-level window has none, so its own flag
    // decides.
    EXPECT_FALSE(gtkOwn<int (*)(gtk::GtkWidget*)>("gtk_widget_is_sensitive")(window));
  });
}
