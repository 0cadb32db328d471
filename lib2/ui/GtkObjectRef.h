#ifndef LIB2_UI_GTKOBJECTREF_H
#define LIB2_UI_GTKOBJECTREF_H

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

  // The icon of the icon info, loaded into the holder.
  void assign(ObjectRef<GdkPixbuf>& pixbuf, const ObjectRef<GtkIconInfo>& info);
  // False for null, on any failure, and for an object of another type.
  bool isInstanceOf(void* object, GType type);

}

#endif
