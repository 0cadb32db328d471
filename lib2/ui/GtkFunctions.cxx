/*
 * Lets the program use GTK and its companion libraries without linking to them. Each wrapper
 * forwards to the library function through a pointer looked up on the wrapper's first call, so a
 * missing library or symbol surfaces as an exception from the one wrapper that needs it, not at
 * start-up. The pointer types are written by hand and must match the C functions exactly, as no
 * compiler checks them. Memory and references follow the rules of the libraries, so callers
 * release results with the matching wrapper.
 */
#include "lib2/ui/GtkFunctions.h"

#include "lib1/plat/DynamicFn.h"

#include <atomic>

namespace {

  // Atomic because bindings may be made on several threads. Only the pointer is stored, so the
  // string must stay valid as long as bindings can still be made.
  std::atomic<const char*> libraryOverride{nullptr};

  // A failed lookup is kept like a successful one, so the check runs on every call and throws each
  // time. The exception names the library asked for, even when an override was in force.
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
  const char* const indicator = "appindicator[1],appindicator3[1]";

}

// One binding per wrapper, made on its first call and kept until exit.
#define GTK_FN(type, library, symbols)                                     \
  ([]() -> type {                                                          \
    static plat::DynamicFn fn(libraryFor(library), symbols);               \
    return checked<type>(fn, library, symbols);                            \
  }())

namespace gtk {

  // Affects only wrappers not yet called; those bound earlier keep their function. Null restores
  // the normal libraries.
  void setLibraryOverride(const char* library) { libraryOverride = library; }

  // Older GLib needs this before any other use of its type system; in newer ones it does nothing.
  void g_type_init() { GTK_FN(void (*)(), gobject, "g_type_init")(); }

  void* g_object_ref_sink(void* o) {
    // Either symbol fits the same pointer type. The first takes over a floating reference, the
    // second just adds one.
    return GTK_FN(void* (*)(void*), gobject, "g_object_ref_sink,g_object_ref")(o);
  }

  void g_object_unref(void* o) { GTK_FN(void (*)(void*), gobject, "g_object_unref")(o); }

  // GLib's int truth value is turned into a bool by comparing with 0.
  bool g_type_check_instance_is_a(void* instance, GType type) {
    return GTK_FN(int (*)(void*, GType), gobject, "g_type_check_instance_is_a")(instance, type) != 0;
  }

  // For strings that GLib allocated, such as the result of g_content_type_guess(); they must not
  // go to free() or delete.
  void g_free(void* memory) { GTK_FN(void (*)(void*), glib, "g_free")(memory); }

  void* g_object_ref(void* o) { return GTK_FN(void* (*)(void*), gobject, "g_object_ref")(o); }

  // The id returned is what the block and unblock calls below expect, together with the same
  // instance. GLib calls destroyData when the connection goes away, which is the place to release
  // data.
  unsigned long g_signal_connect_data(void* instance, const char* signal, GCallback handler,
                                      void* data, GClosureNotify destroyData, int connectFlags) {
    using F = unsigned long (*)(void*, const char*, GCallback, void*, GClosureNotify, int);
    return GTK_FN(F, gobject, "g_signal_connect_data")(instance, signal, handler, data, destroyData,
                                                       connectFlags);
  }

  // Blocks are counted: a handler blocked twice runs again only after two unblocks.
  void g_signal_handler_block(void* instance, unsigned long id) {
    GTK_FN(void (*)(void*, unsigned long), gobject, "g_signal_handler_block")(instance, id);
  }

  void g_signal_handler_unblock(void* instance, unsigned long id) {
    GTK_FN(void (*)(void*, unsigned long), gobject, "g_signal_handler_unblock")(instance, id);
  }

  // The function keeps being called until it returns 0, so data must live that long.
  unsigned g_timeout_add(unsigned intervalMs, GSourceFunc function, void* data) {
    using F = unsigned (*)(unsigned, GSourceFunc, void*);
    return GTK_FN(F, gobject, "g_timeout_add")(intervalMs, function, data);
  }

  unsigned g_io_add_watch(GIOChannel* channel, int condition, GIOFunc function, void* data) {
    using F = unsigned (*)(GIOChannel*, int, GIOFunc, void*);
    return GTK_FN(F, glib, "g_io_add_watch")(channel, condition, function, data);
  }

  // The channel does not own the descriptor: dropping the channel leaves fd open, and the caller
  // closes it.
  GIOChannel* g_io_channel_unix_new(int fd) {
    return GTK_FN(GIOChannel* (*)(int), glib, "g_io_channel_unix_new")(fd);
  }

  char* g_content_type_guess(const char* name, const unsigned char* data, size_t size, int* uncertain) {
    using F = char* (*)(const char*, const unsigned char*, size_t, int*);
    return GTK_FN(F, gio, "g_content_type_guess")(name, data, size, uncertain);
  }

  // The caller owns the returned reference. Only a themed icon has names, so test the type with
  // g_themed_icon_get_type() before calling g_themed_icon_get_names().
  GIcon* g_content_type_get_icon(const char* type) {
    return GTK_FN(GIcon* (*)(const char*), gio, "g_content_type_get_icon")(type);
  }

  GType g_themed_icon_get_type() { return GTK_FN(GType (*)(), gio, "g_themed_icon_get_type")(); }

  // The list ends with a null pointer and belongs to the icon; it must not be used after the icon
  // is released.
  const char* const* g_themed_icon_get_names(GIcon* icon) {
    return GTK_FN(const char* const* (*)(GIcon*), gio, "g_themed_icon_get_names")(icon);
  }

  GtkIconTheme* gtk_icon_theme_new() { return GTK_FN(GtkIconTheme* (*)(), gtk2, "gtk_icon_theme_new")(); }

  // This theme is shared and not the caller's to release, unlike one from gtk_icon_theme_new(). A
  // custom theme name may be set only on the latter.
  GtkIconTheme* gtk_icon_theme_get_default() {
    return GTK_FN(GtkIconTheme* (*)(), gtk2, "gtk_icon_theme_get_default")();
  }

  void gtk_icon_theme_set_custom_theme(GtkIconTheme* theme, const char* name) {
    GTK_FN(void (*)(GtkIconTheme*, const char*), gtk2, "gtk_icon_theme_set_custom_theme")(theme, name);
  }

  // Null when the theme has no such icon; otherwise the result goes back through
  // gtk_icon_info_free().
  GtkIconInfo* gtk_icon_theme_lookup_icon(GtkIconTheme* theme, const char* name, int size, int flags) {
    using F = GtkIconInfo* (*)(GtkIconTheme*, const char*, int, int);
    return GTK_FN(F, gtk2, "gtk_icon_theme_lookup_icon")(theme, name, size, flags);
  }

  // The names are tried in order of preference, and a null pointer must end the array.
  GtkIconInfo* gtk_icon_theme_choose_icon(GtkIconTheme* theme, const char* names[], int size, int flags) {
    using F = GtkIconInfo* (*)(GtkIconTheme*, const char**, int, int);
    return GTK_FN(F, gtk2, "gtk_icon_theme_choose_icon")(theme, names, size, flags);
  }

  GdkPixbuf* gtk_icon_info_load_icon(GtkIconInfo* info) {
    // No error object is requested, so a failure shows only as a null pixbuf.
    return GTK_FN(GdkPixbuf* (*)(GtkIconInfo*, void**), gtk2, "gtk_icon_info_load_icon")(info, nullptr);
  }

  void gtk_icon_info_free(GtkIconInfo* info) {
    GTK_FN(void (*)(GtkIconInfo*), gtk2, "gtk_icon_info_free")(info);
  }

  // Ends the process when no display can be opened; gtk_init_check() returns 0 instead, for
  // programs that can go on without GTK.
  void gtk_init(int* argc, char*** argv) { GTK_FN(void (*)(int*, char***), gtk2, "gtk_init")(argc, argv); }

  int gtk_init_check(int* argc, char*** argv) {
    return GTK_FN(int (*)(int*, char***), gtk2, "gtk_init_check")(argc, argv);
  }

  void gtk_main() { GTK_FN(void (*)(), gtk2, "gtk_main")(); }

  // Ends the innermost running gtk_main() only, as main loops can be nested.
  void gtk_main_quit() { GTK_FN(void (*)(), gtk2, "gtk_main_quit")(); }

  void gtk_widget_show(GtkWidget* w) { GTK_FN(void (*)(GtkWidget*), gtk2, "gtk_widget_show")(w); }

  void gtk_widget_set_sensitive(GtkWidget* w, int sensitive) {
    GTK_FN(void (*)(GtkWidget*, int), gtk2, "gtk_widget_set_sensitive")(w, sensitive);
  }

  GtkStatusIcon* gtk_status_icon_new() {
    return GTK_FN(GtkStatusIcon* (*)(), gtk2, "gtk_status_icon_new")();
  }

  void gtk_status_icon_set_from_pixbuf(GtkStatusIcon* icon, GdkPixbuf* p) {
    using F = void (*)(GtkStatusIcon*, GdkPixbuf*);
    GTK_FN(F, gtk2, "gtk_status_icon_set_from_pixbuf")(icon, p);
  }

  void gtk_status_icon_set_from_file(GtkStatusIcon* icon, const char* fileName) {
    using F = void (*)(GtkStatusIcon*, const char*);
    GTK_FN(F, gtk2, "gtk_status_icon_set_from_file")(icon, fileName);
  }

  void gtk_status_icon_set_tooltip(GtkStatusIcon* icon, const char* text) {
    GTK_FN(void (*)(GtkStatusIcon*, const char*), gtk2, "gtk_status_icon_set_tooltip")(icon, text);
  }

  void gtk_status_icon_set_visible(GtkStatusIcon* icon, int visible) {
    GTK_FN(void (*)(GtkStatusIcon*, int), gtk2, "gtk_status_icon_set_visible")(icon, visible);
  }

  // Tells what was requested with set_visible; whether a tray really took the icon is answered by
  // gtk_status_icon_is_embedded().
  int gtk_status_icon_get_visible(GtkStatusIcon* icon) {
    return GTK_FN(int (*)(GtkStatusIcon*), gtk2, "gtk_status_icon_get_visible")(icon);
  }

  int gtk_status_icon_is_embedded(GtkStatusIcon* icon) {
    return GTK_FN(int (*)(GtkStatusIcon*), gtk2, "gtk_status_icon_is_embedded")(icon);
  }

  // The icon is a void pointer and comes last so that the signature fits GTK's menu position
  // callback, with the icon as its user data.
  void gtk_status_icon_position_menu(GtkMenu* menu, int* x, int* y, int* pushIn, void* icon) {
    using F = void (*)(GtkMenu*, int*, int*, int*, void*);
    GTK_FN(F, gtk2, "gtk_status_icon_position_menu")(menu, x, y, pushIn, icon);
  }

  // On a result of 0 the outputs were not filled in and must not be read.
  int gtk_status_icon_get_geometry(GtkStatusIcon* icon, GdkScreen** screen, GdkRectangle* area,
                                   int* orientation) {
    using F = int (*)(GtkStatusIcon*, GdkScreen**, GdkRectangle*, int*);
    return GTK_FN(F, gtk2, "gtk_status_icon_get_geometry")(icon, screen, area, orientation);
  }

  int gdk_pixbuf_get_width(GdkPixbuf* p) { return GTK_FN(int (*)(GdkPixbuf*), pixbuf, "gdk_pixbuf_get_width")(p); }

  int gdk_pixbuf_get_height(GdkPixbuf* p) {
    return GTK_FN(int (*)(GdkPixbuf*), pixbuf, "gdk_pixbuf_get_height")(p);
  }

  // Bytes from one row to the next, padding included: 5 pixels of 3 channels need 15 bytes but may
  // be 16 apart. Step through rows with this, never with width times channels.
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

  int gdk_pixbuf_get_colorspace(GdkPixbuf* p) {
    return GTK_FN(int (*)(GdkPixbuf*), pixbuf, "gdk_pixbuf_get_colorspace")(p);
  }

  // The pixels are not copied: data must stay unchanged in place until GdkPixbuf calls destroy
  // with it and destroyData.
  GdkPixbuf* gdk_pixbuf_new_from_data(const unsigned char* data, int colorspace, int hasAlpha,
                                      int bitsPerSample, int width, int height, int rowstride,
                                      GDestroyNotify destroy, void* destroyData) {
    using F = GdkPixbuf* (*)(const unsigned char*, int, int, int, int, int, int, GDestroyNotify, void*);
    return GTK_FN(F, pixbuf, "gdk_pixbuf_new_from_data")(data, colorspace, hasAlpha, bitsPerSample,
                                                         width, height, rowstride, destroy, destroyData);
  }

  // When error is not null it must point to a null pointer; after a failure the object stored
  // there is released with g_error_free().
  GdkPixbuf* gdk_pixbuf_new_from_file(const char* name, GError** error) {
    using F = GdkPixbuf* (*)(const char*, GError**);
    return GTK_FN(F, pixbuf, "gdk_pixbuf_new_from_file")(name, error);
  }

  void g_error_free(GError* error) { GTK_FN(void (*)(GError*), "glib-2.0", "g_error_free")(error); }

  char* gnome_icon_lookup(GtkIconTheme* theme, const char* mimeType) {
    using F = char* (*)(GtkIconTheme*, void*, const char*, const char*, void*, const char*, int, int*);
    // Only the theme and the MIME type take part in the lookup; thumbnails, file address, custom
    // icon and file details are left out as null.
    return GTK_FN(F, "gnomeui-2[0]", "gnome_icon_lookup")(theme, nullptr, nullptr, nullptr, nullptr,
                                                          mimeType, 0, nullptr);
  }

  const char* gnome_vfs_get_mime_type_for_name(const char* name) {
    using F = const char* (*)(const char*);
    // Two symbols of one signature, so the cast holds for whichever is bound.
    return GTK_FN(F, "gnomevfs-2[0]", "gnome_vfs_get_mime_type_for_name,gnome_vfs_mime_type_from_name")(name);
  }

  AppIndicator* app_indicator_new(const char* id, const char* iconName, int category) {
    using F = AppIndicator* (*)(const char*, const char*, int);
    return GTK_FN(F, indicator, "app_indicator_new")(id, iconName, category);
  }

  void app_indicator_set_icon(AppIndicator* a, const char* iconName) {
    GTK_FN(void (*)(AppIndicator*, const char*), indicator, "app_indicator_set_icon")(a, iconName);
  }

  // Bound apart from app_indicator_set_icon(), so a library lacking this symbol fails only here
  // and the shorter call stays usable.
  void app_indicator_set_icon_full(AppIndicator* a, const char* iconName, const char* description) {
    using F = void (*)(AppIndicator*, const char*, const char*);
    GTK_FN(F, indicator, "app_indicator_set_icon_full")(a, iconName, description);
  }

  void app_indicator_set_attention_icon(AppIndicator* a, const char* iconName) {
    using F = void (*)(AppIndicator*, const char*);
    GTK_FN(F, indicator, "app_indicator_set_attention_icon")(a, iconName);
  }

  void app_indicator_set_attention_icon_full(AppIndicator* a, const char* iconName,
                                             const char* description) {
    using F = void (*)(AppIndicator*, const char*, const char*);
    GTK_FN(F, indicator, "app_indicator_set_attention_icon_full")(a, iconName, description);
  }

  void app_indicator_set_status(AppIndicator* a, int status) {
    GTK_FN(void (*)(AppIndicator*, int), indicator, "app_indicator_set_status")(a, status);
  }

  void app_indicator_set_menu(AppIndicator* a, GtkMenu* menu) {
    GTK_FN(void (*)(AppIndicator*, GtkMenu*), indicator, "app_indicator_set_menu")(a, menu);
  }

  // The guide is a sample of the widest label expected, letting the panel reserve room so that it
  // does not shift as the label changes.
  void app_indicator_set_label(AppIndicator* a, const char* label, const char* guide) {
    using F = void (*)(AppIndicator*, const char*, const char*);
    GTK_FN(F, indicator, "app_indicator_set_label")(a, label, guide);
  }

}
