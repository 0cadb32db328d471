#ifndef LIB2_UI_DIRBROWSER_H
#define LIB2_UI_DIRBROWSER_H

#include "lib2/ui/TreeBrowser.h"

#include <dirent.h>

namespace ui {

  // Lists a local directory: files too unless only folders are wanted,
  // hidden names on request; with RequireWritable a choice must be
  // writable or creatable.
  class DirBrowser : public TreeBrowser {
  public:
    enum { ListFiles = 1, RequireWritable = 2, ShowHidden = 4 };

    DirBrowser() {}
    ~DirBrowser() override;
    DirBrowser(const DirBrowser&) = delete;
    DirBrowser& operator=(const DirBrowser&) = delete;

    // A directory that cannot be opened, a missing one too, throws with
    // its name and the reason, for the file dialog to show.
    void beginListing() override;
    bool nextItem(plat::String* name, bool* directory) override;
    // Stored resolved when it resolves, else as given.
    void setDirectory(const char* dir) override;
    bool isAcceptable(const std::vector<plat::String>& paths) override;

    void setFlags(int f) { flags = f; }
    int getFlags() const { return flags; }

  private:
    void closeStream();

    DIR* stream = nullptr;
    int flags = ListFiles;
  };

  // Writable, or missing with the nearest existing directory above it
  // writable.
  bool isWritablePath(const char* path);

  // Where the file choosers start: $HOME, the folder the program keeps its
  // own files in (start-up sets it from the account when it is unset); "/"
  // without one.
  const char* homeFolder();

}

#endif
