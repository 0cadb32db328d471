#ifndef LIBS_CMISC_COPTIONSDLG_H
#define LIBS_CMISC_COPTIONSDLG_H

#include "libs/cmisc/OptionsDlg.h"

#include <memory>

namespace mui { class MuCheck; }
namespace plat { class Configuration; }
namespace qnutil { class ConfigStore; }
namespace vwr {
  class CConnOptions;
  class CSession;
}

namespace cmisc {

  // One showing of the options dialog: it edits copies of "Global" and of
  // the session's options, and Ok copies them back, saves them as the
  // user's preferences when asked and applies them to the session.
  class COptionsDlg : public OptionsDlg::Callback {
  public:
    // session: null before there is one (no "save" box then).
    COptionsDlg(vwr::CConnOptions* source, vwr::CSession* session);
    ~COptionsDlg() override;
    COptionsDlg(const COptionsDlg&) = delete;
    COptionsDlg& operator=(const COptionsDlg&) = delete;

    void show();
    void addSections(bool advanced) override;
    void apply() override;

    OptionsDlg* getDialog() const { return dialog.get(); }
    vwr::CConnOptions* getEdited() const { return edited.get(); }
    mui::MuCheck* getSave() const { return save; }

    // Where preferences are written; null: the program's file store.
    static qnutil::ConfigStore* store;

  private:
    vwr::CConnOptions* source;
    vwr::CSession* session;
    std::unique_ptr<plat::Configuration> globalCopy;
    std::unique_ptr<vwr::CConnOptions> edited;
    std::unique_ptr<OptionsDlg> dialog;
    mui::MuCheck* save = nullptr;
  };

}

#endif
