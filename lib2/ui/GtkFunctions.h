#ifndef LIB2_UI_GTKFUNCTIONS_H
#define LIB2_UI_GTKFUNCTIONS_H

#include <cstddef>

// The desktop libraries, reached at run time one function at a time: the
// program links none of them. Each wrapper binds its function on first use
// and throws plat::DynamicFnLoadFailed, then and on every later call, when
// the library or the function is missing. Only what the file icons of the
// downloads window use, and loading a pixbuf from a file, is bound.
namespace gtk {

  // The libraries' own types, opaque here.
  struct GtkIconTheme;
  struct GtkIconInfo;
  struct GdkPixbuf;
  struct GIcon;
  using GType = unsigned long;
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

  int gdk_pixbuf_get_width(GdkPixbuf* pixbuf);
  int gdk_pixbuf_get_height(GdkPixbuf* pixbuf);
  int gdk_pixbuf_get_rowstride(GdkPixbuf* pixbuf);
  int gdk_pixbuf_get_n_channels(GdkPixbuf* pixbuf);
  bool gdk_pixbuf_get_has_alpha(GdkPixbuf* pixbuf);
  int gdk_pixbuf_get_bits_per_sample(GdkPixbuf* pixbuf);
  unsigned char* gdk_pixbuf_get_pixels(GdkPixbuf* pixbuf);
  // The error, when there is one, is the caller's to free.
  GdkPixbuf* gdk_pixbuf_new_from_file(const char* fileName, GError** error);
  // Unversioned, as only the exception uses it.
  void g_error_free(GError* error);

  // The icon name is the caller's to g_free.
  char* gnome_icon_lookup(GtkIconTheme* theme, const char* mimeType);
  const char* gnome_vfs_get_mime_type_for_name(const char* name);

  // Every binding made after this call looks in this library instead, so
  // that a test can see the program without the desktop libraries.
  void setLibraryOverride(const char* library);

}

#endif
