#ifndef LIBS_PRINT_CUPSAPI_H
#define LIBS_PRINT_CUPSAPI_H

#include "lib1/plat/Exception.h"

// The CUPS client library, bound function by function on first use from
// "cups[2]", so that a machine without it runs the viewer without printing.
// A missing library or function throws plat::DynamicFnLoadFailed.
namespace cups {

  extern const char* const library;

  // The public records of the library's destination list.
  struct Option {
    char* name;
    char* value;
  };
  struct Dest {
    char* name;
    char* instance;
    int isDefault;
    int numOptions;
    Option* options;
  };

  class PrintFailed : public plat::Exception {
  public:
    PrintFailed(const char* format, ...) PLAT_PRINTF(2, 3);
  };

  bool isAvailable();
  // Once per process: CUPS gets "" whenever it wants a password.
  void installPasswordCallback();

  // The destination list, freed on destruction.
  class Dests {
  public:
    Dests();
    ~Dests();
    Dests(const Dests&) = delete;
    Dests& operator=(const Dests&) = delete;

    int count() const { return num; }
    // The destination of that name, or the default one for null; null when none.
    const Dest* find(const char* name) const;
    // The default destination, else the first, else null.
    const Dest* defaultDest() const;
    const char* defaultName() const;
    static const char* option(const Dest* dest, const char* name);

  private:
    int num;
    Dest* dests;
  };

  // A destination's PPD file: a temporary copy removed on destruction.
  class PpdFile {
  public:
    explicit PpdFile(const char* destName);
    ~PpdFile();
    PpdFile(const PpdFile&) = delete;
    PpdFile& operator=(const PpdFile&) = delete;

    // In points; 0 when the PPD does not know the size.
    float pageWidth(const char* media);
    float pageLength(const char* media);
    const char* path() const { return ppdPath; }

  private:
    const char* ppdPath;
    void* ppd;
  };

  // The paper code of a CUPS media name, -1 for none.
  int paperCodeForMedia(const char* media);

  // Prints a PostScript file with the destination's own options; fit asks
  // CUPS to scale the pages to its paper.
  void printPS(const char* dest, const char* path, const char* title, bool fit);

}

#endif
