#ifndef LIBS_CMISC_CMODULEOPTIONSDLG_H
#define LIBS_CMISC_CMODULEOPTIONSDLG_H

#include "libs/cmisc/COptionsDlg.h"
#include "libs/vwr/CFeature.h"
#include "libs/vwr/CModule.h"
#include "libs/vwr/MenuEntries.h"

#include <memory>

namespace cmisc {

  // "OptionsDlg": the process's options feature; one module per session.
  class CFeatureOptionsDlg : public vwr::CFeature {
  public:
    explicit CFeatureOptionsDlg(vwr::CFeatureMgr* manager);
    ~CFeatureOptionsDlg() override;
    void createModule(vwr::CSession* session) override;
    // The process's options feature, or null.
    static CFeatureOptionsDlg* instance;
  };

  // The options dialog of one session, opened from its toolbar, its F8
  // menu and the new-connection window.
  class CModuleOptionsDlg : public vwr::CModule, public vwr::MenuEntry::Action {
  public:
    explicit CModuleOptionsDlg(vwr::CSession* session);
    ~CModuleOptionsDlg() override;

    void menuAction(vwr::MenuEntry* entry) override;
    // Leaves full screen and replaces any dialog still open.
    virtual void showDialog();

    COptionsDlg* getController() const { return controller.get(); }

  private:
    std::unique_ptr<COptionsDlg> controller;
  };

}

#endif
