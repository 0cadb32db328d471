// The desktop libraries bound at run time: what callers meet when they are
// missing and the icon route of the file icons when they are there. Each
// case runs in a child, since bindings last for the process.

// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "lib2/ui/GtkIconTheme.h"

#include "lib1/plat/DynamicFn.h"
#include "tests/lib2/tx/ToolkitFixture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

void withoutDisplay(const std::function<void()>& body)
{
  txtest::inChild(txtest::sharedDisplay(), body, false);
}

} // namespace

TEST(GtkBinding, AMissingLibraryFailsEveryCallWithoutLookingAgain)
{
  withoutDisplay([] {
    gtk::setLibraryOverride("zorNoSuchLibrary");
    // A null object is answered without touching the library.
    EXPECT_FALSE(gtk::isInstanceOf(nullptr, 1));
    for (int call = 0; call < 2; call++) {
      try {
        gtk::gtk_icon_theme_new();
        ADD_FAILURE() << "bound a missing library";
      } catch (plat::DynamicFnLoadFailed& e) {
        EXPECT_STREQ(e.str(), "Function gtk_icon_theme_new not found in gtk-x11-2.0[0] library");
        EXPECT_STREQ(e.typeName(), "DynamicFnLoadFailed");
      }
      // The library is back for the second call, which still fails: the
      // first answer stands.
      gtk::setLibraryOverride(nullptr);
    }
    // isInstanceOf made no binding, so this one is made now and holds.
    EXPECT_NO_THROW(gtk::g_type_check_instance_is_a(nullptr, 0));
  });
}

TEST(GtkBinding, ATextFileGetsTheThemesIconAsAnAlphaPixbuf)
{
  withoutDisplay([] {
    gtk::g_type_init();
    gtk::IconTheme theme;
    theme.setCustomTheme("gnome");
    ASSERT_NE(theme.get(), nullptr);

    gtk::ObjectRef<gtk::GIcon> icon;
    char* type = gtk::g_content_type_guess("notes.txt", nullptr, 0, nullptr);
    icon.take(gtk::g_content_type_get_icon(type));
    gtk::g_free(type);
    ASSERT_TRUE(gtk::isInstanceOf(icon.get(), gtk::themedIconType()));
    const char* const* names = gtk::themedIconNames(icon);
    ASSERT_NE(names, nullptr);
    std::vector<std::string> list(names, names + [&] { int n = 0; while (names[n]) n++; return n; }());
    EXPECT_NE(std::find(list.begin(), list.end(), "text-plain"), list.end());

    gtk::ObjectRef<gtk::GtkIconInfo> info;
    theme.chooseIcon(info, const_cast<const char**>(names), 48, 0);
    ASSERT_NE(info.get(), nullptr);
    gtk::ObjectRef<gtk::GdkPixbuf> pixbuf;
    gtk::assign(pixbuf, info);
    gtk::GdkPixbuf* p = pixbuf.get();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(gtk::gdk_pixbuf_get_n_channels(p), 4);
    EXPECT_TRUE(gtk::gdk_pixbuf_get_has_alpha(p));
    EXPECT_EQ(gtk::gdk_pixbuf_get_bits_per_sample(p), 8);
    int w = gtk::gdk_pixbuf_get_width(p), h = gtk::gdk_pixbuf_get_height(p);
    EXPECT_EQ(w, 48);
    EXPECT_EQ(h, 48);
    int stride = gtk::gdk_pixbuf_get_rowstride(p);
    ASSERT_GE(stride, w * 4);
    std::vector<unsigned char> copy;
    const unsigned char* px = gtk::gdk_pixbuf_get_pixels(p);
    for (int y = 0; y < h; y++) copy.insert(copy.end(), px + y * stride, px + y * stride + w * 4);
    pixbuf.reset();
    int opaque = 0;
    for (size_t i = 3; i < copy.size(); i += 4) opaque += copy[i] == 255;
    EXPECT_GT(opaque, 48 * 48 / 4);  // a drawn icon, not an empty one
    EXPECT_FALSE(gtk::isInstanceOf(theme.get(), gtk::themedIconType()));
  });
}

TEST(GtkBinding, LibraryErrorsBecomeExceptions)
{
  withoutDisplay([] {
    gtk::Exception none(nullptr);
    EXPECT_STREQ(none.str(), "no error");
    EXPECT_STREQ(none.typeName(), "");
    gtk::ObjectRef<gtk::GdkPixbuf> pixbuf;
    try {
      gtk::gdk_pixbuf_new_from_file(pixbuf, "/nonexistent/picture.png");
      ADD_FAILURE() << "loaded a missing file";
    } catch (gtk::Exception& e) {
      EXPECT_NE(std::string(e.str()).find("picture.png"), std::string::npos) << e.str();
    }
    EXPECT_EQ(pixbuf.get(), nullptr);
  });
}
