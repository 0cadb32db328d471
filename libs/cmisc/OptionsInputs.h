#ifndef LIBS_CMISC_OPTIONSINPUTS_H
#define LIBS_CMISC_OPTIONSINPUTS_H

#include "lib2/mui/MuConfigDialog.h"

#include <vector>

namespace mui {
  class MuCheck;
  class MuChoice;
  class MuContainer;
}
namespace plat { class Configuration; }

namespace cmisc {

  // The inputs page: keyboard, mouse, clipboard, file transfer and chat on
  // or off, a summary choice setting them all, the pointer rate limit and
  // the menu key.
  class OptionsInputs : public mui::MuConfigSection {
  public:
    OptionsInputs(mui::MuConfigDialog* dialog, plat::Configuration* conf);

    void changed(mui::MuElement* element) override;
    void refresh() override;

    mui::MuChoice* getInputs() const { return inputs; }
    const std::vector<mui::MuCheck*>& getMembers() const { return members; }
    mui::MuChoice* getMenuKey() const { return menuKey; }

  private:
    void updateInputsChoice();

    plat::Configuration* conf;
    mui::MuChoice* inputs;
    std::vector<mui::MuCheck*> members;
    mui::MuChoice* menuKey = nullptr;
  };

  // The menu-key choice ("none", "F1" to "F12") bound to MenuKey.
  void addMenuKeyChoice(mui::MuContainer* parent, mui::MuConfigSync* configSync,
                        mui::MuChoice** choice);

}

#endif
