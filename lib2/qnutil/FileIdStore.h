#ifndef LIB2_QNUTIL_FILEIDSTORE_H
#define LIB2_QNUTIL_FILEIDSTORE_H

#include "lib2/qnutil/IdStore.h"

#include "lib1/plat/DString.h"
#include "lib1/plat/FilePtr.h"

#include <cstdint>

namespace qnutil {

  // The store as a text file of "name=hex" lines; lines starting with ';'
  // are comments. Nothing is cached: every call reads the file, and every
  // change rewrites it whole under a lock, so that an interrupted write or
  // a second viewer never loses or garbles accepted entries.
  class FileIdStore : public IdStore {
  public:
    explicit FileIdStore(const char* path);

    bool get(const char* name, plat::MBuf<unsigned char>& out) override;
    plat::String findName(const plat::MBuf<unsigned char>& bytes) override;
    // Throws plat::Exception when the file cannot be read or replaced, and
    // for a name the file format cannot hold.
    void set(const char* name, const plat::MBuf<unsigned char>& bytes) override;

    // Scans from the file's position to the first entry of the name; the
    // position is then just after that line.
    bool findEntry(plat::FilePtr& file, const char* name);

  private:
    // Reads the next line into line and splits it at its first '='.
    bool readEntry(plat::FilePtr& file, bool* isComment);

    plat::String path;
    plat::DString line;
    int64_t lineOffset;
    const char* value;  // points into line; null when the line has no '='
  };

}

#endif
