#ifndef LIBS_CMISC_CMODULEKEYCOMBO_H
#define LIBS_CMISC_CMODULEKEYCOMBO_H

#include "libs/cmisc/CModuleCommand.h"

#include <cstdint>
#include <vector>

namespace cmisc {

  // Sends a fixed list of keys through the session's input chain: pressed
  // in order and released in reverse, or, latching, pressed by one action
  // and released by the next.
  class CModuleKeyCombo : public CModuleCommand {
  public:
    CModuleKeyCombo(vwr::CSession* session, std::vector<uint32_t> keys, bool latching);
    void menuAction(ui::Menu::Item* item) override;

    bool isLatched() const { return latched; }

  private:
    std::vector<uint32_t> keys;
    bool latching;
    bool latched = false;
  };

  class CModuleSendCad : public CModuleKeyCombo {
  public:
    explicit CModuleSendCad(vwr::CSession* session);
  };

  class CModuleKeyCtrl : public CModuleKeyCombo {
  public:
    explicit CModuleKeyCtrl(vwr::CSession* session);
    bool keyLatched() override { return isLatched(); }
  };

  class CModuleKeyAlt : public CModuleKeyCombo {
  public:
    explicit CModuleKeyAlt(vwr::CSession* session);
  };

}

#endif
