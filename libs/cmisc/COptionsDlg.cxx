/*
 * Runs the options dialog on private copies, so that leaving it without Ok changes nothing. The
 * constructor copies the global configuration and the caller's options, builds the window over the
 * copies and then clears its modified state. The dialog calls back into addSections for its pages
 * and into apply to commit. apply first writes preferences, then copies the edited values back,
 * and last lets the session act on them.
 */
#include "libs/cmisc/COptionsDlg.h"

#include "lib1/loc/Localize.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib2/mui/MuButtonBar.h"
#include "lib2/mui/MuCheck.h"
#include "lib2/mui/MuDialog.h"
#include "lib2/mui/MuFrame.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/qnutil/ConfigStoreFile.h"
#include "lib2/qnutil/ProductInfo.h"
#include "libs/cmisc/CModuleTcpConnect.h"
#include "libs/cmisc/COptionsDlgCommon.h"
#include "libs/cmisc/OptionsMessages.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CSession.h"

namespace cmisc {

  namespace {

    const OptionsMessageCatalogue texts;

    plat::BoolParameter saveToFile("SaveToFile", plat::TextKey("cmisc_param_optionsdlg_savetofile"),
                                   true, true);
    plat::BoolParameter advancedOptions("AdvancedOptions",
                                        plat::TextKey("cmisc_param_optionsdlg_advanced"), false, true);
    plat::BoolParameter disableModeSwitch("DisableOptionsModeSwitch",
                                          plat::TextKey("cmisc_param_disable_optionsmodeswitch"),
                                          false, false);

    // Design units that follow the text, as the windows of the viewer size
    // themselves.
    int textUnits(int v) {
      // The product is taken in long long so that it cannot overflow int, and adding half the
      // divisor rounds to the nearest unit. With v 1000 and factors whose product is 400, n is
      // 400000 and the result 500.
      long long n = 1LL * v * qnutil::textSizeFactor * qnutil::ppmm;
      return static_cast<int>((n + 400) / 800);
    }

    qnutil::ConfigStore* settings() {
      return COptionsDlg::store ? COptionsDlg::store : qnutil::ConfigStoreFile::instance;
    }

    const int modalForParent = 8;

  }

  qnutil::ConfigStore* COptionsDlg::store = nullptr;

  COptionsDlg::COptionsDlg(vwr::CConnOptions* source_, vwr::CSession* session_)
    : source(source_), session(session_),
      globalCopy(new plat::Configuration(*plat::Configuration::global())),
      edited(new vwr::CConnOptions(globalCopy.get())) {
    void* parent = session ? session->getDialogParent() : nullptr;
    mui::MuSize size(textUnits(1000), textUnits(1040));
    dialog.reset(new OptionsDlg(this, "options", LOC_TRANSLATE("cmisc_optionsdlg_title"), size,
                                parent, modalForParent));
    dialog->setConfiguration(edited.get());
    mui::MuLayout* main = dialog->getMain();
    if (session)
      save = mui::MuCheck::create(main, "save", LOC_TRANSLATE("cmisc_optionsdlg_save_options"));
    globalCopy->copyValues(*plat::Configuration::global(), false);
    *edited = *source;
    // Ok without a change then closes without applying or saving.
    dialog->resetModified();
    dialog->getDialog()->setMinSize(size);
    if (save) {
      mui::MuButtonBar* bar = dialog->getButtonBar();
      // The button bar sits in the main layout either inside a frame or as a bare layout. The box
      // has to go before whichever of the two is there.
      mui::MuElement* below = bar->getFrame() ? static_cast<mui::MuElement*>(bar->getFrame())
                                              : static_cast<mui::MuElement*>(bar->getLayout());
      main->moveChild(save, mui::MuLayout::Before, below);
      save->setChecked(saveToFile.getInt() != 0);
      save->setLocked(saveToFile.isLockedByPolicy());
    }
  }

  COptionsDlg::~COptionsDlg() {
    // The pages refer to the edited options: they go first.
    dialog.reset();
  }

  void COptionsDlg::show() {
    dialog->show(advancedOptions.getInt() != 0, advancedOptions.isLockedByPolicy());
  }

  void COptionsDlg::addSections(bool advanced) {
    // A session that exists but is not connected counts as unconnected here, though its desktop
    // size is still passed on.
    bool connected = session && session->isConnected();
    addCommonSections(dialog.get(), edited.get(), advanced, connected, true,
                      session ? &session->desktopSize : nullptr);
  }

  void COptionsDlg::apply() {
    // An address typed with a password in it keeps that as ProxyPassword,
    // which the preferences and the session hold in its stored form.
    if (carriesProxyPassword(*edited) && dialog->changedSinceLoad("ProxyServer"))
      moveProxyCredentials(*edited);
    qnutil::ConfigStore* preferences = settings();
    // source still holds the old values at this point and is what the edited ones are compared
    // with. After the assignment below the two would be alike, so saving must come first. Without
    // a save box the preferences are written regardless.
    if ((!save || save->isChecked()) && preferences) preferences->saveChanged(edited.get(), source);
    *source = *edited;
    plat::Configuration::global()->copyValues(*globalCopy, false);
    // The chosen mode is remembered even when the user has unticked the save box, since it belongs
    // to the dialog and not to the connection.
    advancedOptions.setInt(dialog->isAdvanced(), plat::PreferencePriority);
    if (preferences) preferences->saveParameter(&advancedOptions);
    // The save box is created only with a session, so the lines below may use it without a null
    // test only because of this return.
    if (!session) return;
    saveToFile.setInt(save->isChecked(), plat::PreferencePriority);
    if (preferences) preferences->saveParameter(&saveToFile);
    session->applyOptions();
  }

}
