#ifndef TESTS_FUZZ_FILEGUARD_H
#define TESTS_FUZZ_FILEGUARD_H

// While a guard is armed, every call of the process that creates, changes
// or removes a file or folder outside the guard's folder ends the process
// with the path: a fuzz target that downloads learns of a path that left
// its folder the moment it happens, whatever the path was made of. The
// fuzzer's own folders from its command line (corpus folders, the artifact
// prefix's folder, or the working folder when none is named) stay open to
// it for saving inputs.

#include <string>

namespace zorfuzz {

  class FileGuard {
  public:
    // Makes a private folder in memory (/dev/shm: the stores sync their
    // writes) and arms the guard on it; the folder goes at exit.
    FileGuard();
    const std::string& folder() const { return root; }
    // Empties the folder between inputs.
    void clear();

  private:
    std::string root;
  };

}

#endif
