#ifndef LIBS_FT_TX_FILEICON_H
#define LIBS_FT_TX_FILEICON_H

#include "lib2/ui/GtkIconTheme.h"

namespace wvw { class WImage; }

namespace ft {

  // The picture of a downloaded file or folder: the desktop icon theme's
  // icon for its type when the desktop libraries are there, else one of
  // the built-in "FTFileUNIX", "FTFolderUNIX" and "FTFiles".
  class FileIcon {
  public:
    FileIcon();

    // The path need not exist: its name alone then picks the icon.
    void setIcon(wvw::WImage* image, const char* path);
    void setMultipleIcon(wvw::WImage* image);

  private:
    bool themedIcon(wvw::WImage* image, const char* path, bool folder);
    void lookupThemedIcon(const gtk::ObjectRef<gtk::GIcon>& icon,
                          gtk::ObjectRef<gtk::GtkIconInfo>& info);
    bool lookupNamed(const char* name, gtk::ObjectRef<gtk::GtkIconInfo>& info);
    static void builtIn(wvw::WImage* image, const char* name);

    gtk::IconTheme theme;
  };

}

#endif
