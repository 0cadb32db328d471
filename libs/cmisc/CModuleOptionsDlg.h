#ifndef LIBS_CMISC_CMODULEOPTIONSDLG_H
#define LIBS_CMISC_CMODULEOPTIONSDLG_H

#include "libs/cmisc/COptionsDlg.h"
#include "libs/cmisc/CModuleCommand.h"
#include "libs/vwr/CFeature.h"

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
  class CModuleOptionsDlg : public CModuleCommand {
  public:
    explicit CModuleOptionsDlg(vwr::CSession* session);
    ~CModuleOptionsDlg() override;

    void menuAction(ui::Menu::Item* item) override;
    // Leaves full screen and replaces any dialog still open.
    virtual void showDialog();

    COptionsDlg* getController() const { return controller.get(); }

  private:
    std::unique_ptr<COptionsDlg> controller;
  };

}

#endif
