#ifndef LIBS_FT_LOCALTREE_H
#define LIBS_FT_LOCALTREE_H

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace ft {

  // The folder a share is received into, opened once. Every path below it is
  // walked one name at a time without following links, so that nothing a
  // download creates can land outside the folder, even when a folder made
  // earlier is swapped for a link meanwhile. Folders are made owner-only and
  // get their own modes only when the whole tree is in.
  class LocalTree {
  public:
    // The folder itself may be a link: the user chose it. Throws "open".
    explicit LocalTree(const char* root);
    ~LocalTree();
    LocalTree(const LocalTree&) = delete;
    LocalTree& operator=(const LocalTree&) = delete;

    // Whether something, a link included, has the relative path. A folder
    // on the way that is missing means no; one that is a link throws.
    bool exists(const std::string& rel);
    // Makes the folder and its missing parents, all 0700; mode is what the
    // folder gets from finish().
    void makeFolder(const std::string& rel, mode_t mode);
    // The folder that holds rel, its missing parents made 0700, opened for
    // the caller to close; leaf gets the last name.
    int openParent(const std::string& rel, std::string* leaf);
    // Gives every folder made by makeFolder its mode, deepest first.
    void finish();
    // Removes the folders this tree made that are empty, deepest first, so
    // that a download that stops leaves nothing behind; restore() makes
    // those of them that makeFolder made again, for a download that goes
    // on.
    void removeEmpty();
    void restore();
    // The root folder, open while the tree lives.
    int descriptor() const { return rootFd; }

  private:
    // Opens the folder of the first count names of rel; -1 when one is
    // missing and create is off.
    int openFolder(const std::vector<std::string>& names, size_t count, bool create);

    int rootFd;
    // Folders from makeFolder with their modes, and those removeEmpty took.
    std::vector<std::pair<std::string, mode_t>> folders, removed;
    // Every folder this tree made, in the order made.
    std::vector<std::string> made;
  };

}

#endif
