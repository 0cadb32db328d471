#include "lib2/ui/GtkIconTheme.h"

#include "lib1/plat/Exception.h"

namespace gtk {

  void IconTheme::useDefault() { adopt(gtk_icon_theme_get_default()); }

  void IconTheme::createNew() { take(gtk_icon_theme_new()); }

  void IconTheme::setCustomTheme(const char* name) {
    if (!get()) createNew();
    if (get()) gtk_icon_theme_set_custom_theme(get(), name);
  }

  void IconTheme::lookupIcon(ObjectRef<GtkIconInfo>& info, const char* name, int size, int flags) {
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

  bool isInstanceOf(void* object, GType type) {
    if (!object) return false;
    // An instance begins with its class, and a class with its type.
    const GType* cls = *static_cast<GType* const*>(object);
    if (!cls) return false;
    if (*cls == type) return true;
    try {
      return g_type_check_instance_is_a(object, type);
    } catch (plat::Exception&) {
      return false;
    }
  }

}
