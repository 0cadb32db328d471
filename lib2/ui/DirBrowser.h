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

  // 0 when files can be made in the folder at path, or in a missing one
  // below the nearest existing folder above it (made when first used);
  // else the errno that says why not, ENOTDIR for a file.
  int folderWriteError(const char* path);

  // The folder itself when it is one, else the nearest folder above it
  // that is; homeFolder() for a path that is not absolute.
  plat::String nearestFolder(const char* path);

  // Where the file choosers start: $HOME, the folder the program keeps its
  // own files in (start-up sets it from the account when it is unset); "/"
  // without one.
  const char* homeFolder();

}

#endif
