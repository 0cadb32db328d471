#ifndef LIB1_PLAT_TRANSACTEDFILE_H
#define LIB1_PLAT_TRANSACTEDFILE_H

#include "lib1/plat/DString.h"
#include "lib1/plat/FilePtr.h"

namespace plat {

  // A file written under "<target>.tmp" that replaces its target only on a
  // successful commit; a failed or abandoned transaction leaves the target
  // untouched and removes the temporary file.
  class TransactedFile {
  public:
    TransactedFile(const char* path, bool binary = false, bool isPrivate = false);
    ~TransactedFile();
    TransactedFile(const TransactedFile&) = delete;
    TransactedFile& operator=(const TransactedFile&) = delete;

    // Flushes, checks for any earlier write error, syncs and closes the
    // temporary file, then renames it over the target. Throws, before the
    // rename, when any of that fails.
    void commit();

    FilePtr& file() { return fp; }
    const char* targetPath() const { return target.str(); }
    const char* tempPath() const { return temp.data(); }

  private:
    FilePtr fp;
    DString target;
    DString temp;
  };

}

#endif
