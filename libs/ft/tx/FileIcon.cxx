/*
 * Puts a picture for a file or folder into a WImage, from the desktop's icon theme if possible and
 * from a built-in image otherwise. setIcon asks themedIcon, which looks for an icon through the
 * content type first and the GNOME calls second, then copies the pixels into the image. The
 * desktop functions are bound at run time and throw DynamicFnLoadFailed when they cannot be, so
 * each group of calls has its own try block and a failure moves on to the next source.
 */
#include "libs/ft/tx/FileIcon.h"

#include "lib1/plat/DynamicFn.h"
#include "lib1/plat/File.h"
#include "lib1/plat/LogWriter.h"
#include "lib2/rfb/PixelFormat.h"
#include "lib2/wvw/WImage.h"

#include <cstring>
#include <string>

namespace {

  plat::LogWriter vlog("FileIcon");

  const int iconSize = 48;
  // Built-in icons and generic fallback.
  const int lookupFlags = 12;

  // Red, green, blue, alpha in memory order, whatever the byte order.
  rfb::PixelFormat rgbaInMemory() {
    rfb::PixelFormat pf = rfb::PixelFormat::rgba8888BigEndian();
    pf.toNativeEndian();
    return pf;
  }

}

namespace ft {

  // A failed load is only logged. The lookups test theme.get() before using the theme, and setIcon
  // still has the built-in images to end at.
  FileIcon::FileIcon() {
    try {
      gtk::g_type_init();
      theme.setCustomTheme("gnome");
      if (!theme.get()) theme.useDefault();
    } catch (plat::DynamicFnLoadFailed& e) {
      vlog.debug("%s", e.str());
    }
  }

  void FileIcon::setIcon(wvw::WImage* image, const char* path) {
    bool folder = plat::isDirectory(path);
    if (themedIcon(image, path, folder)) return;
    builtIn(image, folder ? "FTFolderUNIX" : "FTFileUNIX");
  }

  void FileIcon::setMultipleIcon(wvw::WImage* image) { builtIn(image, "FTFiles"); }

  // An image that already has a size keeps it; if either side is zero, as in 48 by 0, an empty
  // Point is passed instead.
  void FileIcon::builtIn(wvw::WImage* image, const char* name) {
    rfb::Point size(image->width(), image->height());
    image->setImage(name, size.x && size.y ? size : rfb::Point());
  }

  // False sends setIcon to the built-in image. The target is not touched until the pixel format
  // has been checked, so a refusal leaves it as it was.
  bool FileIcon::themedIcon(wvw::WImage* image, const char* path, bool folder) {
    gtk::ObjectRef<gtk::GtkIconInfo> info;
    try {
      gtk::ObjectRef<gtk::GIcon> icon;
      if (folder) {
        icon.take(gtk::g_content_type_get_icon("folder"));
      } else {
        // No file data is passed, so the name alone decides the type. The returned string belongs
        // to the caller and is freed once the icon has been taken.
        char* type = gtk::g_content_type_guess(path, nullptr, 0, nullptr);
        icon.take(gtk::g_content_type_get_icon(type));
        gtk::g_free(type);
      }
      // Only a themed icon carries names to look up; with any other kind info stays empty and the
      // block below tries.
      if (gtk::isInstanceOf(icon.get(), gtk::themedIconType())) lookupThemedIcon(icon, info);
    } catch (plat::DynamicFnLoadFailed& e) {
      vlog.debug("%s", e.str());
    }
    try {
      if (!info.get() && theme.get()) {
        const char* mime = folder ? "folder" : gtk::gnome_vfs_get_mime_type_for_name(path);
        char* name = gtk::gnome_icon_lookup(theme.get(), mime);
        theme.lookupIcon(info, name, iconSize, lookupFlags);
        gtk::g_free(name);
      }
    } catch (plat::DynamicFnLoadFailed& e) {
      vlog.debug("%s", e.str());
    }
    if (!info.get()) return false;
    try {
      gtk::ObjectRef<gtk::GdkPixbuf> pixbuf;
      gtk::assign(pixbuf, info);
      gtk::GdkPixbuf* p = pixbuf.get();
      // The copy below reads four bytes of eight bits per pixel, so any other layout is refused
      // rather than converted.
      if (!p || gtk::gdk_pixbuf_get_n_channels(p) != 4 || !gtk::gdk_pixbuf_get_has_alpha(p) ||
          gtk::gdk_pixbuf_get_bits_per_sample(p) != 8)
        return false;
      int width = gtk::gdk_pixbuf_get_width(p), height = gtk::gdk_pixbuf_get_height(p);
      int rowStride = gtk::gdk_pixbuf_get_rowstride(p);
      const uint8_t* pixels = gtk::gdk_pixbuf_get_pixels(p);
      if (width <= 0 || height <= 0 || rowStride < width * 4 || !pixels) return false;
      rfb::ManagedPixelBuffer* pb = image->createBuffer(rgbaInMemory(), rfb::Point(width, height));
      int stride;
      uint8_t* out = pb->getPixelsRW(pb->getRect(), &stride);
      for (int y = 0; y < height; y++) {
        // rowStride counts bytes but stride counts pixels, hence the factor 4 for the target only.
        const uint8_t* from = pixels + static_cast<size_t>(y) * static_cast<size_t>(rowStride);
        uint8_t* to = out + static_cast<size_t>(y) * static_cast<size_t>(stride) * 4;
        for (int x = 0; x < width * 4; x += 4) {
          unsigned a = from[x + 3];
          // Premultiplies each colour by alpha, rounding to nearest: 200 at alpha 128 gives (25600
          // + 127) / 255 = 100.
          for (int c = 0; c < 3; c++) to[x + c] = static_cast<uint8_t>((from[x + c] * a + 127) / 255);
          to[x + 3] = static_cast<uint8_t>(a);
        }
      }
      image->setSize(width, height);
      image->invalidate();
      return true;
    } catch (plat::DynamicFnLoadFailed& e) {
      vlog.debug("%s", e.str());
      return false;
    }
  }

  bool FileIcon::lookupNamed(const char* name, gtk::ObjectRef<gtk::GtkIconInfo>& info) {
    vlog.debug("lookupIcon('%s')", name);
    theme.lookupIcon(info, name, iconSize, lookupFlags);
    vlog.debug("%s", info.get() ? "succeeded" : "failed");
    return info.get() != nullptr;
  }

  void FileIcon::lookupThemedIcon(const gtk::ObjectRef<gtk::GIcon>& icon,
                                  gtk::ObjectRef<gtk::GtkIconInfo>& info) {
    const char* const* names = gtk::themedIconNames(icon);
    if (!names || !theme.get()) return;
    vlog.debug("Candidate icon names are:");
    for (const char* const* n = names; *n; n++) vlog.debug("  '%s'", *n);
    theme.chooseIcon(info, const_cast<const char**>(names), iconSize, 0);
    if (info.get()) {
      vlog.debug("chooseIcon succeeded");
      return;
    }
    vlog.debug("chooseIcon failed");
    // One name at a time, with the built-in and fallback flags that chooseIcon was not given. For
    // "text-plain" and "text" the order is "text-plain", "gnome-text-plain", "text", "gnome-text";
    // a name that already has the prefix is tried once.
    for (const char* const* n = names; *n; n++) {
      if (lookupNamed(*n, info)) return;
      if (strncmp(*n, "gnome-", 6) != 0 && lookupNamed(("gnome-" + std::string(*n)).c_str(), info)) return;
    }
  }

}
