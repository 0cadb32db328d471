#ifndef LIBS_CMISC_CMODULEF8MENU_H
#define LIBS_CMISC_CMODULEF8MENU_H

#include "lib2/ui/Menu.h"
#include "libs/rfb/InputFilter.h"
#include "libs/vwr/CFeature.h"
#include "libs/vwr/CModule.h"
#include "libs/vwr/F8Menu.h"

#include <cstdint>
#include <memory>
#include <set>

namespace ui { class MenuWvw; }
namespace wvw { class WRootMenu; }

namespace cmisc {

  // "F8Menu": the option MenuKey and one CModuleF8Menu per session.
  class CFeatureF8Menu : public vwr::CFeature {
  public:
    explicit CFeatureF8Menu(vwr::CFeatureMgr* manager);
    void registerParameters(vwr::CConnOptions& options) override;
    void createModule(vwr::CSession* session) override;
  };

  // The session's menu model and the menu key: a press of the key with no
  // modifier held releases the server's keys and the pointer grab and pops
  // the menu up; neither the press nor its release reaches the server. The
  // "Send <key>" entry passes the key on.
  class CModuleF8MenuBase : public vwr::CModule,
                            public vwr::F8Menu,
                            public ui::Menu::ActionCallback,
                            public rfb::InputFilter {
  public:
    explicit CModuleF8MenuBase(vwr::CSession* session);
    ~CModuleF8MenuBase() override;

    void optionsChanged(vwr::CConnOptions* options) override;
    void activated(ui::Menu::Item* item) override;
    void keyEvent(uint32_t keysym, bool down) override;

    ui::Menu::Item* sendItem;
    uint32_t menuKeysym;
  };

  // Shows the entries in a menu of its own on the screen, centred on the
  // pointer.
  class CModuleF8Menu : public CModuleF8MenuBase {
  public:
    explicit CModuleF8Menu(vwr::CSession* session);
    ~CModuleF8Menu() override;

    void keyEvent(uint32_t keysym, bool down) override;
    void popup() override;
    bool isShown() override;

  private:
    std::unique_ptr<wvw::WRootMenu> rootMenu;
    std::unique_ptr<ui::MenuWvw> menuWvw;
    // Keys whose press went to the menu and whose release has not come.
    std::set<uint32_t> taken;
  };

}

#endif
