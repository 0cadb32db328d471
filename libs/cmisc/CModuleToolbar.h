#ifndef LIBS_CMISC_CMODULETOOLBAR_H
#define LIBS_CMISC_CMODULETOOLBAR_H

#include "lib1/plat/ConfigParameter.h"
#include "lib2/ui/ToolbarWvw.h"
#include "lib2/ui/unix/TXAutoHider.h"
#include "libs/vwr/CFeature.h"
#include "libs/vwr/CModule.h"
#include "libs/vwr/Toolbar.h"

#include <map>
#include <memory>
#include <string>

namespace tx { class TXWParent; }

namespace cmisc {

  extern plat::IntParameter toolbarIconSize;
  // The icons' square edge: ToolbarIconSize rounded down to a multiple of 8.
  int toolbarIconEdge();

  // "Toolbar": the option EnableToolbar and one CModuleToolbar per session.
  class CFeatureToolbar : public vwr::CFeature {
  public:
    explicit CFeatureToolbar(vwr::CFeatureMgr* manager);
    void registerParameters(vwr::CConnOptions& options) override;
    void createModule(vwr::CSession* session) override;
  };

  // The session's toolbar model and when it shows: once the connection is
  // initialised, and again whenever EnableToolbar changes while connected.
  class CModuleToolbarBase : public vwr::Toolbar, public vwr::CModule {
  public:
    explicit CModuleToolbarBase(vwr::CSession* session);

    // firstConnection: no earlier connection of the session was initialised.
    virtual void show(bool firstConnection, bool enabled) = 0;
    void optionsChanged(vwr::CConnOptions* options) override;
    void initDone() override;

    bool enabled = false;
  };

  // A row of icon buttons in a window hanging from the top edge of the
  // session window: it flashes in on the first connection and otherwise
  // waits as a 4-pixel strip until the pointer touches it.
  class CModuleToolbar : public CModuleToolbarBase, public ui::ToolbarWvw::ImageFactory {
  public:
    explicit CModuleToolbar(vwr::CSession* session);
    ~CModuleToolbar() override;

    void show(bool firstConnection, bool enabled) override;
    void updatePosition() override;
    void layoutChanged() override;
    // Cached by name at the icon size of the moment the name is first used.
    wvw::WImage* makeImage(const char* name) override;

    ui::ToolbarWvw buttons;
    // Only a session with a window of its own has one.
    std::unique_ptr<tx::TXWParent> window;
    ui::TXAutoHider hider;
    std::map<std::string, std::unique_ptr<wvw::WImage>> images;
  };

}

#endif
