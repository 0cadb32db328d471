/*
 * Decides which pages the options dialog shows and in which order. Basic mode gets a single page;
 * advanced mode gets the built-in pages with those of registered features between them, and the
 * expert page last. Features join through a process-wide list of adders, which must be filled
 * before the pages are made to have an effect on them.
 */
#include "libs/cmisc/COptionsDlgCommon.h"

#include "lib1/loc/Localize.h"
#include "lib2/mui/MuLoggingSection.h"
#include "lib2/mui/MuParamEditor.h"
#include "libs/cmisc/OptionsBasic.h"
#include "libs/cmisc/OptionsConnection.h"
#include "libs/cmisc/OptionsDisplay.h"
#include "libs/cmisc/OptionsInputs.h"
#include "libs/cmisc/OptionsMessages.h"
#include "libs/vwr/CConnOptions.h"

#include <algorithm>

namespace cmisc {

  namespace {

    const OptionsMessageCatalogue texts;

    const char* tr(const char* key) { return LOC_TRANSLATE(key); }

    // The expert page keeps secrets in the form the connection code reads.
    class StoredSecrets : public mui::MuParamEditor::SecretCodec {
    public:
      plat::String plainText(plat::ConfigParameter* p) override {
        return vwr::CConnOptions::secretText(p);
      }
      void storePlainText(plat::ConfigParameter* p, const char* text, int priority) override {
        vwr::CConnOptions::setSecretText(p, text, priority);
      }
    };

    StoredSecrets storedSecrets;

    // The list is a local static, built at the first call, so an adder may register from another
    // file's static initialiser whatever the order in which those run.
    std::vector<COptionsDlgSectionAdder*>& registry() {
      static std::vector<COptionsDlgSectionAdder*> adders;
      return adders;
    }

  }

  // The list holds plain pointers and does not own them: an adder has to be taken out before it is
  // destroyed.
  void registerSectionAdder(COptionsDlgSectionAdder* adder, bool add) {
    auto& adders = registry();
    bool present = std::find(adders.begin(), adders.end(), adder) != adders.end();
    if (add && !present) adders.push_back(adder);
    if (!add) adders.erase(std::remove(adders.begin(), adders.end(), adder), adders.end());
  }

  const std::vector<COptionsDlgSectionAdder*>& sectionAdders() { return registry(); }

  void addCommonSections(mui::MuConfigDialog* dialog, vwr::CConnOptions* options, bool advanced,
                         bool connected, bool withTroubleshooting, const rfb::Point* desktopSize) {
    // Pages are made in ascending order, so the pager's index is the
    // dialog's.
    if (!advanced) {
      // The remaining arguments and the registered adders play no part in basic mode.
      dialog->addSection(new OptionsBasic(dialog, options));
      return;
    }
    dialog->addSection(new OptionsDisplay(dialog, options, desktopSize ? *desktopSize : rfb::Point()));
    dialog->addSection(new OptionsInputs(dialog, options));
    // The connection page is left out once connected, and also when the options know neither of
    // the two parameters.
    if (!connected && (options->find("SingleSignOn") || options->find("ProxyServer")))
      dialog->addSection(new OptionsConnection(dialog, options));
    // The loop walks the live list, so an adder must not register or remove adders from within
    // addSections.
    for (COptionsDlgSectionAdder* adder : registry()) adder->addSections(dialog, options, connected);
    if (withTroubleshooting) {
      // The logging page names this one as its parent, so this one is made and added first.
      auto* troubleshooting = new mui::MuConfigSection(dialog, nullptr, "troubleshooting",
                                                       tr("cmisc_optionsdlg_troubleshooting"), 100);
      dialog->addSection(troubleshooting);
      dialog->addSection(
        new mui::MuLoggingSection(dialog, troubleshooting, "logging", tr("cmisc_optionsdlg_logging")));
    }
    dialog->addSection(new mui::MuExpertSection(dialog, "expert", tr("cmisc_optionsdlg_expert"), &storedSecrets));
  }

}
