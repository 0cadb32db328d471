#ifndef LIB2_UI_GTKFUNCTIONS_H
#define LIB2_UI_GTKFUNCTIONS_H

#include <cstddef>

// The desktop libraries, reached at run time one function at a time: the
// program links none of them. Each wrapper binds its function on first use
// and throws plat::DynamicFnLoadFailed, then and on every later call, when
// the library or the function is missing. The file icons of the downloads
// window are the only caller; the tray, indicator, main-loop, signal and
// watch functions are bound for a desktop integration that has none yet.
namespace gtk {

  // The libraries' own types, opaque here.
  struct GtkIconTheme;
  struct GtkIconInfo;
  struct GdkPixbuf;
  struct GIcon;
  struct GtkWidget;
  struct GtkMenu;
  struct GtkStatusIcon;
  struct GdkScreen;
  struct GIOChannel;
  struct AppIndicator;
  using GType = unsigned long;
  struct GdkRectangle {
    int x, y, width, height;
  };
  using GCallback = void (*)();
  using GClosureNotify = void (*)(void* data, void* closure);
  using GDestroyNotify = void (*)(void* data);
  using GSourceFunc = int (*)(void* data);
  using GIOFunc = int (*)(GIOChannel* channel, int condition, void* data);
  // The library's error record, whose layout the library fixes.
  struct GError {
    unsigned domain;
    int code;
    char* message;
  };

  void g_type_init();
  // Sinks a floating reference where the library can, else adds one.
  void* g_object_ref_sink(void* object);
  void g_object_unref(void* object);
  bool g_type_check_instance_is_a(void* instance, GType type);
  void g_free(void* memory);
  void* g_object_ref(void* object);
  unsigned long g_signal_connect_data(void* instance, const char* signal, GCallback handler,
                                      void* data, GClosureNotify destroyData, int connectFlags);
  void g_signal_handler_block(void* instance, unsigned long handlerId);
  void g_signal_handler_unblock(void* instance, unsigned long handlerId);
  // Through GObject, which reaches GLib's symbols.
  unsigned g_timeout_add(unsigned intervalMs, GSourceFunc function, void* data);
  unsigned g_io_add_watch(GIOChannel* channel, int condition, GIOFunc function, void* data);
  GIOChannel* g_io_channel_unix_new(int fd);

  // The type text is the caller's to g_free.
  char* g_content_type_guess(const char* fileName, const unsigned char* data, size_t size,
                             int* uncertain);
  GIcon* g_content_type_get_icon(const char* type);
  GType g_themed_icon_get_type();
  // Null-terminated; the icon keeps it.
  const char* const* g_themed_icon_get_names(GIcon* icon);

  GtkIconTheme* gtk_icon_theme_new();
  GtkIconTheme* gtk_icon_theme_get_default();
  void gtk_icon_theme_set_custom_theme(GtkIconTheme* theme, const char* name);
  GtkIconInfo* gtk_icon_theme_lookup_icon(GtkIconTheme* theme, const char* name, int size, int flags);
  GtkIconInfo* gtk_icon_theme_choose_icon(GtkIconTheme* theme, const char* names[], int size,
                                          int flags);
  GdkPixbuf* gtk_icon_info_load_icon(GtkIconInfo* info);
  void gtk_icon_info_free(GtkIconInfo* info);

  void gtk_init(int* argc, char*** argv);
  int gtk_init_check(int* argc, char*** argv);
  void gtk_main();
  void gtk_main_quit();
  void gtk_widget_show(GtkWidget* widget);
  void gtk_widget_set_sensitive(GtkWidget* widget, int sensitive);

  GtkStatusIcon* gtk_status_icon_new();
  void gtk_status_icon_set_from_pixbuf(GtkStatusIcon* icon, GdkPixbuf* pixbuf);
  void gtk_status_icon_set_from_file(GtkStatusIcon* icon, const char* fileName);
  void gtk_status_icon_set_tooltip(GtkStatusIcon* icon, const char* text);
  void gtk_status_icon_set_visible(GtkStatusIcon* icon, int visible);
  int gtk_status_icon_get_visible(GtkStatusIcon* icon);
  int gtk_status_icon_is_embedded(GtkStatusIcon* icon);
  // The menu positioner for a status icon, which comes as the user data.
  void gtk_status_icon_position_menu(GtkMenu* menu, int* x, int* y, int* pushIn, void* icon);
  int gtk_status_icon_get_geometry(GtkStatusIcon* icon, GdkScreen** screen, GdkRectangle* area,
                                   int* orientation);

  int gdk_pixbuf_get_width(GdkPixbuf* pixbuf);
  int gdk_pixbuf_get_height(GdkPixbuf* pixbuf);
  int gdk_pixbuf_get_rowstride(GdkPixbuf* pixbuf);
  int gdk_pixbuf_get_n_channels(GdkPixbuf* pixbuf);
  bool gdk_pixbuf_get_has_alpha(GdkPixbuf* pixbuf);
  int gdk_pixbuf_get_bits_per_sample(GdkPixbuf* pixbuf);
  unsigned char* gdk_pixbuf_get_pixels(GdkPixbuf* pixbuf);
  int gdk_pixbuf_get_colorspace(GdkPixbuf* pixbuf);
  GdkPixbuf* gdk_pixbuf_new_from_data(const unsigned char* data, int colorspace, int hasAlpha,
                                      int bitsPerSample, int width, int height, int rowstride,
                                      GDestroyNotify destroy, void* destroyData);
  // The error, when there is one, is the caller's to free.
  GdkPixbuf* gdk_pixbuf_new_from_file(const char* fileName, GError** error);
  // Unversioned, as only the exception uses it.
  void g_error_free(GError* error);

  // The icon name is the caller's to g_free.
  char* gnome_icon_lookup(GtkIconTheme* theme, const char* mimeType);
  const char* gnome_vfs_get_mime_type_for_name(const char* name);

  AppIndicator* app_indicator_new(const char* id, const char* iconName, int category);
  void app_indicator_set_icon(AppIndicator* indicator, const char* iconName);
  void app_indicator_set_icon_full(AppIndicator* indicator, const char* iconName,
                                   const char* description);
  void app_indicator_set_attention_icon(AppIndicator* indicator, const char* iconName);
  void app_indicator_set_attention_icon_full(AppIndicator* indicator, const char* iconName,
                                             const char* description);
  void app_indicator_set_status(AppIndicator* indicator, int status);
  void app_indicator_set_menu(AppIndicator* indicator, GtkMenu* menu);
  void app_indicator_set_label(AppIndicator* indicator, const char* label, const char* guide);

  // Every binding made after this call looks in this library instead, so
  // that a test can see the program without the desktop libraries.
  void setLibraryOverride(const char* library);

}

#endif
