#ifndef LIB2_UI_TREEBROWSER_H
#define LIB2_UI_TREEBROWSER_H

#include "lib1/plat/String.h"
#include "lib2/ui/WFileList.h"

#include <vector>

namespace ui {

  // The source of a file list's entries: a current directory and a rule
  // for which chosen paths are acceptable.
  class TreeBrowser : public WFileList::ItemGetter {
  public:
    virtual void setDirectory(const char* dir);
    // The stored text, null before the first set.
    virtual const char* getDirectory() { return directory.get(); }
    virtual bool isAcceptable(const std::vector<plat::String>& paths);

  protected:
    plat::String directory;
  };

  // A name starting with "/" alone; otherwise dir and name with one "/"
  // between them, an empty dir standing for the root.
  plat::String joinPath(const char* dir, const char* name);

}

#endif
