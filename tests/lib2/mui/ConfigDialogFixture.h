#ifndef TESTS_LIB2_MUI_CONFIGDIALOGFIXTURE_H
#define TESTS_LIB2_MUI_CONFIGDIALOGFIXTURE_H

// A settings dialog whose owner counts what the frame asks of it.

#include "lib2/mui/MuConfigDialog.h"

namespace configtest {

  struct Dialog : mui::MuConfigDialog {
    explicit Dialog(bool tabs = true, const char* name = "settings")
      : MuConfigDialog(name, "Settings", mui::MuSize(400, 300), nullptr, nullptr, tabs, 0) {}
    void loadConfiguration() override { loads++; }
    void applyConfiguration() override { applies++; }
    void dismissed() override { dismissals++; }
    int loads = 0, applies = 0, dismissals = 0;
  };

}

#endif
