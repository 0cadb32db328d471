#ifndef TESTS_LIBS_CMISC_OPTIONSFIXTURE_H
#define TESTS_LIBS_CMISC_OPTIONSFIXTURE_H

// Option pages over connection options with the proxy and menu-key
// parameters, in a settings dialog on the dialog model's fake back-end.

#include "lib1/os/AppInfo.h"
#include "lib2/mui/MuConfigDialog.h"
#include "libs/cmisc/CModuleTcpConnect.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CFeatureMgr.h"
#include "tests/lib2/mui/ConfigDialogFixture.h"
#include "tests/lib2/mui/FakeBackend.h"

#include <string>

namespace optionstest {


  class Test : public fake::Test {
  protected:
    Test() : options(nullptr) {
      os::AppInfo::set("zorviewer", "Zor", "zor", nullptr, "Zor Viewer");
      (new cmisc::CFeatureTcpConnect(&features))->registerParameters(options);
      options.addStringParameter("MenuKey", "menu key", "F8", 0);
      options.addBoolParameter("EnableChat", "chat", true, 0);
      d.setConfiguration(&options);
    }
    // What the user's click does, and the page hearing it.
    void click(mui::MuCheck* c) { static_cast<fake::Check*>(c)->click(); }
    void choose(mui::MuChoice* c, int id) {
      c->setSelected(id);
      c->notify(c, mui::MuElement::Changed);
    }
    void type(mui::MuEdit* e, const char* text) {
      e->setText(text);
      e->notify(e, mui::MuElement::Changed);
    }
    std::string value(const char* name) { return options.get(name)->getValueStr().get(); }
    bool enabled(mui::MuElement* e) { return fake::peer(e)->enabled; }

    vwr::CFeatureMgr features;
    vwr::CConnOptions options;
    configtest::Dialog d{true, "options"};
  };

}

#endif
