#include "lib1/plat/Configuration.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"

#include <cstdio>
#include <cstdlib>

namespace {

  void usage(int mode) {
    plat::Configuration::global()->printUsage(mode == 1, true);
    exit(0);
  }

}

int main(int argc, char** argv) {
  (void)argc;
  try {
    plat::Configuration::global()->parseCommandLine(argv + 1, usage);
  } catch (const plat::Exception& e) {
    plat::DString text;
    text.append(e.str());
    text.wrap(80, 0);
    fprintf(stderr, "%s\n", text.str());
    return 1;
  }
  return 0;
}
