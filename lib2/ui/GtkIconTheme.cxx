/*
 * Runs icon look-ups and image loading through the run-time bound desktop functions and leaves the
 * resulting objects in ObjectRef holders, which then own the references. A theme has to be held
 * first; a look-up fills an icon info from it, and assign turns that info into a pixbuf. What a
 * binding throws passes on to the caller, except in isInstanceOf and in the clean-up of an error
 * record.
 */
#include "lib2/ui/GtkIconTheme.h"

#include "lib1/plat/Exception.h"

namespace gtk {

  // The default theme belongs to the library, so adopt adds a reference for the later reset to
  // drop; createNew takes over the one it is given.
  void IconTheme::useDefault() { adopt(gtk_icon_theme_get_default()); }

  void IconTheme::createNew() { take(gtk_icon_theme_new()); }

  void IconTheme::setCustomTheme(const char* name) {
    if (!get()) createNew();
    if (get()) gtk_icon_theme_set_custom_theme(get(), name);
  }

  void IconTheme::lookupIcon(ObjectRef<GtkIconInfo>& info, const char* name, int size, int flags) {
    // Emptied before the call, so that a look-up that throws leaves no earlier answer in the
    // holder.
    info.reset();
    info.take(gtk_icon_theme_lookup_icon(get(), name, size, flags));
  }

  void IconTheme::chooseIcon(ObjectRef<GtkIconInfo>& info, const char* names[], int size, int flags) {
    info.reset();
    info.take(gtk_icon_theme_choose_icon(get(), names, size, flags));
  }

  void assign(ObjectRef<GdkPixbuf>& pixbuf, const ObjectRef<GtkIconInfo>& info) {
    // The loaded icon comes with its own reference.
    pixbuf.take(gtk_icon_info_load_icon(info.get()));
  }

  // The base is built before the body runs, so the message is read while the error record still
  // exists.
  Exception::Exception(GError* error)
    : plat::Exception(error && error->message ? error->message : "no error", "") {
    if (!error) return;
    try {
      g_error_free(error);
    } catch (plat::Exception&) {
      // Without the function the error stays; nothing to report.
    }
  }

  GType themedIconType() { return g_themed_icon_get_type(); }

  const char* const* themedIconNames(const ObjectRef<GIcon>& icon) {
    return g_themed_icon_get_names(icon.get());
  }

  void gdk_pixbuf_new_from_file(ObjectRef<GdkPixbuf>& pixbuf, const char* fileName) {
    GError* error = nullptr;
    GdkPixbuf* loaded = gtk::gdk_pixbuf_new_from_file(fileName, &error);
    if (!loaded) throw Exception(error);
    pixbuf.take(loaded);
  }

  void gdk_pixbuf_new_from_data(ObjectRef<GdkPixbuf>& pixbuf, const unsigned char* data,
                                bool hasAlpha, int width, int height) {
    const int rgb = 0;
    // Rows are packed without padding: a width of 10 gives 40 bytes with alpha and 30 without. No
    // destroy function is passed, so the pixels stay the caller's to free.
    pixbuf.take(gtk::gdk_pixbuf_new_from_data(data, rgb, hasAlpha, 8, width, height,
                                              width * (hasAlpha ? 4 : 3), nullptr, nullptr));
  }

  bool isInstanceOf(void* object, GType type) {
    if (!object) return false;
    // An instance begins with its class, and a class with its type.
    const GType* cls = *static_cast<GType* const*>(object);
    if (!cls) return false;
    // An exact match needs no library call; the library is asked about derived types and
    // interfaces.
    if (*cls == type) return true;
    try {
      return g_type_check_instance_is_a(object, type);
    } catch (plat::Exception&) {
      return false;
    }
  }

}
