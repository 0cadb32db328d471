#ifndef TESTS_LIB2_MUI_CONFIGDIALOGFIXTURE_H
#define TESTS_LIB2_MUI_CONFIGDIALOGFIXTURE_H

// A settings dialog whose owner counts what the frame asks of it.

#include "lib1/os/AppInfo.h"
#include "lib1/plat/Exception.h"
#include "lib2/mui/MuConfigDialog.h"

namespace configtest {

  struct Dialog : mui::MuConfigDialog {
    explicit Dialog(bool tabs = true, const char* name = "settings")
      : MuConfigDialog(name, "Settings", mui::MuSize(400, 300), nullptr, nullptr, tabs, 0) {
      // The boxes that refuse a value carry the program's name.
      os::AppInfo::set("zorviewer", "Zor", "zor", nullptr, "Zor Viewer");
    }
    void loadConfiguration() override { loads++; }
    void applyConfiguration() override {
      applies++;
      if (failure) throw plat::Exception(failure);
    }
    void dismissed() override { dismissals++; }
    int loads = 0, applies = 0, dismissals = 0;
    // What applying throws, when set.
    const char* failure = nullptr;
  };

}

#endif
