#include "libs/ft/PartialShareEnum.h"

#include <cstring>
#include <string>

namespace {

  // Whether name lies below dir, and where the rest of it starts.
  bool isBelow(const char* dir, const char* name, size_t* offset) {
    size_t len = strlen(dir);
    if (strncmp(dir, name, len) != 0) return false;
    if (len > 0 && dir[len - 1] != '/') {
      if (name[len] != '/') return false;
      *offset = len + 1;
    } else {
      *offset = len;
    }
    return true;
  }

}

namespace ft {

  PartialShareEnum::PartialShareEnum(const ManagedVector<FileProxy>* list, size_t start,
                                     const char* dir, uint32_t d)
    : entries(list), cursor(start), relName(dir ? dir : ""), depth(static_cast<int>(d)),
      synthesized(false) {
    seek();
  }

  ShareEntry* PartialShareEnum::current() {
    if (synthesized) return &dirEntry;
    if (cursor < entries->size()) return (*entries)[cursor];
    return nullptr;
  }

  void PartialShareEnum::advance() {
    if (cursor < entries->size()) cursor++;
    seek();
  }

  void PartialShareEnum::seek() {
    synthesized = false;
    for (; cursor < entries->size(); cursor++) {
      const char* n = (*entries)[cursor]->name.get();
      size_t offset = 0;
      if (!isBelow(relName, n, &offset) || n[offset] == '\0') continue;
      if (depth == 0) return;
      // The ancestor at the depth limit, when the entry lies deeper.
      int slashes = 0;
      size_t cut = std::string::npos;
      for (size_t i = offset; n[i]; i++) {
        if (n[i] == '/' && ++slashes >= depth) {
          cut = i;
          break;
        }
      }
      // A depth from 2^31 on counts as negative: every entry is cut at its
      // first slash, one without a slash stands for itself as a folder.
      if (cut == std::string::npos) {
        if (depth > 0) return;
        cut = strlen(n);
      }
      std::string ancestor(n, cut);
      bool reported = false;
      for (size_t i = 0; i < cursor && !reported; i++) {
        const char* earlier = (*entries)[i]->name.get();
        size_t ignored;
        reported = ancestor == earlier || isBelow(ancestor.c_str(), earlier, &ignored);
      }
      if (reported) continue;
      dirEntry.name = plat::String(ancestor.c_str());
      dirEntry.flags = ShareEntry::directory;
      synthesized = true;
      return;
    }
  }

}
