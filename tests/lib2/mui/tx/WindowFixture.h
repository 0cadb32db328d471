#ifndef TESTS_LIB2_MUI_TX_WINDOWFIXTURE_H
#define TESTS_LIB2_MUI_TX_WINDOWFIXTURE_H

// The widget and window back-ends in all fifteen hooks of the dialog
// model, and the helpers of tests that look at dialogs as windows.

#include "tests/lib2/mui/wvw/BackendFixture.h"

#include "lib2/mui/MuDialog.h"
#include "lib2/mui/tx/MuDialogTx.h"

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace txwin {

  void installBackends();

  // The dialog's toolkit window.
  inline mui::MuDialogTx* window(mui::MuDialog* d) { return static_cast<mui::MuDialogTx*>(d); }

  // The 32-bit values of a property of w, empty when it is missing.
  std::vector<long> cardinals(Window w, const char* property);
  bool hasProperty(Window w, const char* property);

  // The user's click on an element of the shown dialog, through XTest:
  // in its middle, or x pixels from its left edge when x is given.
  void clickOn(mui::MuDialog* dialog, mui::MuElement* e, int x = -1);

}

#endif
