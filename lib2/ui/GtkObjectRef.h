#ifndef LIB2_UI_GTKOBJECTREF_H
#define LIB2_UI_GTKOBJECTREF_H

#include "lib1/plat/Exception.h"
#include "lib2/ui/GtkFunctions.h"

namespace gtk {

  // Holds one library object until reset or destruction, then lets it go:
  // a GObject by dropping its reference, an icon info by freeing it.
  template <class T> class ObjectRef {
  public:
    ObjectRef() {}
    ~ObjectRef() { reset(); }
    ObjectRef(const ObjectRef&) = delete;
    ObjectRef& operator=(const ObjectRef&) = delete;

    // Keeps the reference the caller was given.
    void take(T* object) {
      reset();
      held = object;
    }
    // Adds a reference of its own (GObjects only).
    void adopt(T* object) {
      reset();
      if (object) g_object_ref_sink(object);
      held = object;
    }
    void reset() {
      T* object = held;
      held = nullptr;
      if (object) release(object);
    }
    T* get() const { return held; }

  private:
    static void release(GtkIconInfo* info) { gtk_icon_info_free(info); }
    static void release(void* object) { g_object_unref(object); }

    T* held = nullptr;
  };

  // A desktop library's error, freed once its message is copied: "no error"
  // without one. Its type text is empty.
  class Exception : public plat::Exception {
  public:
    explicit Exception(GError* error);
  };

  // The icon of the icon info, loaded into the holder.
  void assign(ObjectRef<GdkPixbuf>& pixbuf, const ObjectRef<GtkIconInfo>& info);
  // False for null, on any failure, and for an object of another type.
  bool isInstanceOf(void* object, GType type);
  GType themedIconType();
  // The held themed icon's null-terminated names; the icon keeps them.
  const char* const* themedIconNames(const ObjectRef<GIcon>& icon);
  // The holder takes the pixbuf of the image file; gtk::Exception when it
  // cannot be loaded.
  void gdk_pixbuf_new_from_file(ObjectRef<GdkPixbuf>& pixbuf, const char* fileName);
  // The holder takes an 8-bit RGB(A) pixbuf over data with rows width x 4
  // bytes long with alpha, width x 3 without; data must outlive it.
  void gdk_pixbuf_new_from_data(ObjectRef<GdkPixbuf>& pixbuf, const unsigned char* data,
                                bool hasAlpha, int width, int height);

}

#endif
