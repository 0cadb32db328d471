#include "lib2/ui/GtkFunctions.h"

#include "lib1/plat/DynamicFn.h"

#include <atomic>

namespace {

  std::atomic<const char*> libraryOverride{nullptr};

  template <class F> F checked(const plat::DynamicFn& fn, const char* library, const char* symbols) {
    if (!fn.fn) throw plat::DynamicFnLoadFailed(symbols, library);
    return fn.as<F>();
  }

  const char* libraryFor(const char* library) {
    const char* replaced = libraryOverride;
    return replaced ? replaced : library;
  }

  const char* const gobject = "gobject-2.0[0]";
  const char* const glib = "glib-2.0[0]";
  const char* const gio = "gio-2.0[0]";
  const char* const gtk2 = "gtk-x11-2.0[0]";
  const char* const pixbuf = "gdk_pixbuf-2.0[0]";

}

// One binding per wrapper, made on its first call and kept until exit.
#define GTK_FN(type, library, symbols)                                     \
  ([]() -> type {                                                          \
    static plat::DynamicFn fn(libraryFor(library), symbols);               \
    return checked<type>(fn, library, symbols);                            \
  }())

namespace gtk {

  void setLibraryOverride(const char* library) { libraryOverride = library; }

  void g_type_init() { GTK_FN(void (*)(), gobject, "g_type_init")(); }

  void* g_object_ref_sink(void* o) {
    return GTK_FN(void* (*)(void*), gobject, "g_object_ref_sink,g_object_ref")(o);
  }

  void g_object_unref(void* o) { GTK_FN(void (*)(void*), gobject, "g_object_unref")(o); }

  bool g_type_check_instance_is_a(void* instance, GType type) {
    return GTK_FN(int (*)(void*, GType), gobject, "g_type_check_instance_is_a")(instance, type) != 0;
  }

  void g_free(void* memory) { GTK_FN(void (*)(void*), glib, "g_free")(memory); }

  char* g_content_type_guess(const char* name, const unsigned char* data, size_t size, int* uncertain) {
    using F = char* (*)(const char*, const unsigned char*, size_t, int*);
    return GTK_FN(F, gio, "g_content_type_guess")(name, data, size, uncertain);
  }

  GIcon* g_content_type_get_icon(const char* type) {
    return GTK_FN(GIcon* (*)(const char*), gio, "g_content_type_get_icon")(type);
  }

  GType g_themed_icon_get_type() { return GTK_FN(GType (*)(), gio, "g_themed_icon_get_type")(); }

  const char* const* g_themed_icon_get_names(GIcon* icon) {
    return GTK_FN(const char* const* (*)(GIcon*), gio, "g_themed_icon_get_names")(icon);
  }

  GtkIconTheme* gtk_icon_theme_new() { return GTK_FN(GtkIconTheme* (*)(), gtk2, "gtk_icon_theme_new")(); }

  GtkIconTheme* gtk_icon_theme_get_default() {
    return GTK_FN(GtkIconTheme* (*)(), gtk2, "gtk_icon_theme_get_default")();
  }

  void gtk_icon_theme_set_custom_theme(GtkIconTheme* theme, const char* name) {
    GTK_FN(void (*)(GtkIconTheme*, const char*), gtk2, "gtk_icon_theme_set_custom_theme")(theme, name);
  }

  GtkIconInfo* gtk_icon_theme_lookup_icon(GtkIconTheme* theme, const char* name, int size, int flags) {
    using F = GtkIconInfo* (*)(GtkIconTheme*, const char*, int, int);
    return GTK_FN(F, gtk2, "gtk_icon_theme_lookup_icon")(theme, name, size, flags);
  }

  GtkIconInfo* gtk_icon_theme_choose_icon(GtkIconTheme* theme, const char* names[], int size, int flags) {
    using F = GtkIconInfo* (*)(GtkIconTheme*, const char**, int, int);
    return GTK_FN(F, gtk2, "gtk_icon_theme_choose_icon")(theme, names, size, flags);
  }

  GdkPixbuf* gtk_icon_info_load_icon(GtkIconInfo* info) {
    return GTK_FN(GdkPixbuf* (*)(GtkIconInfo*, void**), gtk2, "gtk_icon_info_load_icon")(info, nullptr);
  }

  void gtk_icon_info_free(GtkIconInfo* info) {
    GTK_FN(void (*)(GtkIconInfo*), gtk2, "gtk_icon_info_free")(info);
  }

  int gdk_pixbuf_get_width(GdkPixbuf* p) { return GTK_FN(int (*)(GdkPixbuf*), pixbuf, "gdk_pixbuf_get_width")(p); }

  int gdk_pixbuf_get_height(GdkPixbuf* p) {
    return GTK_FN(int (*)(GdkPixbuf*), pixbuf, "gdk_pixbuf_get_height")(p);
  }

  int gdk_pixbuf_get_rowstride(GdkPixbuf* p) {
    return GTK_FN(int (*)(GdkPixbuf*), pixbuf, "gdk_pixbuf_get_rowstride")(p);
  }

  int gdk_pixbuf_get_n_channels(GdkPixbuf* p) {
    return GTK_FN(int (*)(GdkPixbuf*), pixbuf, "gdk_pixbuf_get_n_channels")(p);
  }

  bool gdk_pixbuf_get_has_alpha(GdkPixbuf* p) {
    return GTK_FN(int (*)(GdkPixbuf*), pixbuf, "gdk_pixbuf_get_has_alpha")(p) != 0;
  }

  int gdk_pixbuf_get_bits_per_sample(GdkPixbuf* p) {
    return GTK_FN(int (*)(GdkPixbuf*), pixbuf, "gdk_pixbuf_get_bits_per_sample")(p);
  }

  unsigned char* gdk_pixbuf_get_pixels(GdkPixbuf* p) {
    return GTK_FN(unsigned char* (*)(GdkPixbuf*), pixbuf, "gdk_pixbuf_get_pixels")(p);
  }

  GdkPixbuf* gdk_pixbuf_new_from_file(const char* name, GError** error) {
    using F = GdkPixbuf* (*)(const char*, GError**);
    return GTK_FN(F, pixbuf, "gdk_pixbuf_new_from_file")(name, error);
  }

  void g_error_free(GError* error) { GTK_FN(void (*)(GError*), "glib-2.0", "g_error_free")(error); }

  char* gnome_icon_lookup(GtkIconTheme* theme, const char* mimeType) {
    using F = char* (*)(GtkIconTheme*, void*, const char*, const char*, void*, const char*, int, int*);
    return GTK_FN(F, "gnomeui-2[0]", "gnome_icon_lookup")(theme, nullptr, nullptr, nullptr, nullptr,
                                                          mimeType, 0, nullptr);
  }

  const char* gnome_vfs_get_mime_type_for_name(const char* name) {
    using F = const char* (*)(const char*);
    return GTK_FN(F, "gnomevfs-2[0]", "gnome_vfs_get_mime_type_for_name,gnome_vfs_mime_type_from_name")(name);
  }

}
