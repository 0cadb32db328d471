#include "lib1/plat/Configuration.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/Logger_file.h"
#include "lib2/plat/XmlConfig.h"

#include <cstdio>
#include <cstdlib>

namespace {

  // Mode 1 lists every parameter and the log names, mode 2 prints the
  // parameter set as XML (and the program then fails, as scripts expect).
  void usage(int mode) {
    if (mode == 2) {
      plat::String xml = plat::XmlConfig::write(plat::Configuration::global(), false);
      fputs(xml.get(), stdout);
      fflush(stdout);
      exit(1);
    }
    plat::Configuration::global()->printUsage(mode == 1, true);
    exit(0);
  }

}

int main(int argc, char** argv) {
  (void)argc;
  try {
    // Errors reach standard error until the start-up sets up the log file.
    plat::Logger_file::initStderr("zorviewer");
    plat::Configuration::global()->set("Log", "*:stderr:10", plat::DefaultPriority);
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
