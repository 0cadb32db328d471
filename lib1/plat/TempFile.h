#ifndef LIB1_PLAT_TEMPFILE_H
#define LIB1_PLAT_TEMPFILE_H

#include "lib1/plat/FilePtr.h"
#include "lib1/plat/String.h"

namespace plat {

  // A private temporary file (mode 0600) with an unguessable name: the
  // directory, the prefix and 8 random characters of [0-9A-Za-z]. Removed
  // on destruction unless removeOnDestruction is cleared.
  class TempFile {
  public:
    // A null prefix takes the default prefix.
    explicit TempFile(const char* prefix = nullptr);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // TMPDIR, else TMP, else "/tmp" (empty values count as unset).
    static String tempDir();

    // The prefix used when none is given; the application sets its path
    // component here at start-up ("zor" until then).
    static void setDefaultPrefix(const char* prefix);
    static String defaultPrefix();

    // Appends 8 random characters to prefixPath and creates that file
    // exclusively (never through a link), retrying up to 10 times on a
    // clash. Returns the descriptor and the full name in path, or -1 with
    // errno.
    static int createUnique(const char* prefixPath, String* path);

    FilePtr& file() { return fp; }
    const char* getPath() const { return path.get(); }

    bool removeOnDestruction;

  private:
    FilePtr fp;
    String path;
  };

}

#endif
