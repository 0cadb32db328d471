#ifndef LIBS_CMISC_DESKTOP_CMODULEABOUTDLG_H
#define LIBS_CMISC_DESKTOP_CMODULEABOUTDLG_H

#include "libs/vwr/CFeature.h"
#include "libs/vwr/CModule.h"

#include <memory>

namespace ui { class AboutDialog; }

namespace cmisc {

  // The session's about box, placed over the session's window.
  class CModuleAboutDlg : public vwr::CModule {
  public:
    explicit CModuleAboutDlg(vwr::CSession* session);
    ~CModuleAboutDlg() override;

    // Shows the box again when it is already open.
    void showDialog();

    ui::AboutDialog* getDialog() const { return dialog.get(); }

  private:
    std::unique_ptr<ui::AboutDialog> dialog;
  };

  class CFeatureAboutDlg : public vwr::CFeature {
  public:
    explicit CFeatureAboutDlg(vwr::CFeatureMgr* mgr) : vwr::CFeature("AboutDlg", mgr) {}
    void createModule(vwr::CSession* session) override;
  };

}

#endif
