/*
 * Finds a shown dialog by name for the module tests.
 */
#include "tests/libs/cmisc/ModuleFixture.h"

#include "lib2/mui/Mui.h"

#include <cstring>

namespace cmisctest {

  fake::Dialog* ModuleTest::shownDialog(const char* name) {
    fake::Dialog* found = nullptr;
    // Runs to the end, so the last match wins.
    for (mui::MuDialog* d : mui.dialogs())
      if (d->getName() && strcmp(d->getName(), name) == 0 && d->isShown())
        found = static_cast<fake::Dialog*>(d);
    return found;
  }

}
