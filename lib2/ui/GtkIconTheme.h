#ifndef LIB2_UI_GTKICONTHEME_H
#define LIB2_UI_GTKICONTHEME_H

#include "lib2/ui/GtkObjectRef.h"

namespace gtk {

  // A counted reference to an icon theme and the look-ups it answers.
  class IconTheme : public ObjectRef<GtkIconTheme> {
  public:
    void useDefault();
    void createNew();
    // Makes a theme first when none is held.
    void setCustomTheme(const char* name);
    // The info holder gets the answer, possibly nothing.
    void lookupIcon(ObjectRef<GtkIconInfo>& info, const char* name, int size, int flags);
    void chooseIcon(ObjectRef<GtkIconInfo>& info, const char* names[], int size, int flags);
  };

}

#endif
