#ifndef LIBS_FT_SHAREENTRY_H
#define LIBS_FT_SHAREENTRY_H

#include "lib1/plat/String.h"
#include "libs/ft/FileAttributes.h"
#include "libs/ft/ManagedVector.h"

#include <cstdint>

namespace rdr { class InStream; class OutStream; }

namespace ft {

  // A file or directory of a share, named by its path below the share root.
  class ShareEntry {
  public:
    enum Flags : uint32_t { directory = 1, hidden = 2, readOnly = 4 };
    // The longest name a peer accepts.
    static constexpr uint32_t maxNameLength = 1024;

    // Decides which received attributes are kept.
    class AttributeFilter {
    public:
      virtual ~AttributeFilter() {}
      virtual bool accept(const FileAttributes& attribute) = 0;
      // Asked before the value is read, so that a refused value is skipped
      // without being stored.
      virtual bool wants(const char* /*name*/, uint32_t /*length*/) { return true; }
    };

    // Empty, for read().
    ShareEntry();
    ShareEntry(const char* name, uint32_t flags, uint64_t size, uint64_t ctime, uint64_t atime,
               uint64_t mtime);
    ShareEntry(const ShareEntry& other);
    ShareEntry& operator=(const ShareEntry&) = delete;
    virtual ~ShareEntry();

    void write(rdr::OutStream* os) const;
    // Replaces the name and numbers, appends the attributes the filter keeps.
    void read(rdr::InStream* is);
    // Throws unless the name stays inside the folder a share is saved to.
    void validateName() const;

    bool isDirectory() const { return flags & directory; }

    plat::String name;
    uint32_t flags;
    uint64_t size;
    uint64_t ctime, atime, mtime;
    ManagedVector<FileAttributes> attributes;
  };

  // Process-wide; null keeps every attribute.
  void setAttributeFilter(ShareEntry::AttributeFilter* filter);
  ShareEntry::AttributeFilter* attributeFilter();

}

#endif
