/*
 * Builds a session's toolbar and decides when it is visible. The base class compares EnableToolbar
 * with its enabled flag, after initialisation and on option changes, and calls show() only when
 * they differ. The derived class puts the buttons in a window that an auto hider moves. A session
 * without a top-level window still has the buttons, but showing and placing them then does
 * nothing.
 */
#include "libs/cmisc/CModuleToolbar.h"

#include "lib2/tx/TXWParent.h"
#include "libs/cmisc/Messages.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CSession.h"

namespace cmisc {

  plat::IntParameter toolbarIconSize("ToolbarIconSize", plat::TextKey("cmisc_param_toolbariconsize"),
                                     24, false, nullptr, 16, 32);

  namespace {
    const int visibleStrip = 4, flashMs = 1000;
  }

  // Integer division does the rounding: 30 / 8 * 8 is 24, and the default of 24 stays 24.
  int toolbarIconEdge() { return toolbarIconSize.getValue() / 8 * 8; }

  CFeatureToolbar::CFeatureToolbar(vwr::CFeatureMgr* manager) : vwr::CFeature("Toolbar", manager) {}

  void CFeatureToolbar::registerParameters(vwr::CConnOptions& options) {
    options.addBoolParameter("EnableToolbar", "cmisc_toolbar_param_enabletoolbar", true, 0);
  }

  void CFeatureToolbar::createModule(vwr::CSession* session) {
    addModule(new CModuleToolbar(session), true);
  }

  CModuleToolbarBase::CModuleToolbarBase(vwr::CSession* session) : vwr::CModule(session) {
    registerTranslations();
    useToolbar(this);
  }

  void CModuleToolbarBase::optionsChanged(vwr::CConnOptions* options) {
    plat::BoolParameter* on = options->getBoolParameter("EnableToolbar");
    bool value = on && on->getValue();
    // A change made while not connected is not recorded in enabled, so initDone() still sees the
    // difference and applies it. enabled starts as false, so an option that is off causes no call
    // at first.
    if (!session->isConnected() || value == enabled) return;
    enabled = value;
    show(!session->connectedOnce, enabled);
  }

  void CModuleToolbarBase::initDone() { optionsChanged(&session->options); }

  CModuleToolbar::CModuleToolbar(vwr::CSession* session)
    : CModuleToolbarBase(session), buttons(this, nullptr, true),
      hider(ui::AutoHider::Top, visibleStrip, nullptr) {
    // Added before the window test, so the buttons are a target of the toolbar model even when
    // there is no window; the destructor removes them in either case.
    proxy.addTarget(buttons.getToolbar(), nullptr);
    TXWindow* top = session->desktop ? session->desktop->getTopLevelWindow() : nullptr;
    if (!top) return;
    // The window takes the address of buttons, which is declared before it and therefore destroyed
    // after it.
    window.reset(new tx::TXWParent(&buttons, nullptr, true));
    hider.setWindow(window.get());
    // Left upwards onto the title bar or out of the window, it must not
    // stay over the top of the desktop.
    hider.setHideWhenLeftOutwards(true);
    hider.setParent(top);
  }

  CModuleToolbar::~CModuleToolbar() {
    // The buttons hold the cached images.
    proxy.removeTarget(buttons.getToolbar());
    if (window) window->setVisible(false);
    images.clear();
  }

  void CModuleToolbar::show(bool firstConnection, bool on) {
    if (!window) return;
    window->setVisible(on);
    if (!on) return;
    if (firstConnection)
      hider.showFor(flashMs);
    else
      hider.setShown(false, 0);
  }

  void CModuleToolbar::updatePosition() {
    if (!window) return;
    rfb::Point size = buttons.getPreferredSize();
    // Resized first, so that the hider places the window by its new size.
    window->resize(size.x, size.y);
    hider.updatePosition();
  }

  // Places the window again at its present size; only updatePosition() measures the buttons anew.
  void CModuleToolbar::layoutChanged() {
    if (window) hider.updatePosition();
  }

  wvw::WImage* CModuleToolbar::makeImage(const char* name) {
    // A new name gets an empty slot, which is filled through the reference. The map keeps
    // ownership, so the returned pointer is good until the destructor clears images. A null name
    // shares the slot of the empty one.
    std::unique_ptr<wvw::WImage>& image = images[name ? name : ""];
    if (!image) {
      int edge = toolbarIconEdge();
      image.reset(new wvw::WImage(name, rfb::Point(edge, edge)));
    }
    return image.get();
  }

}
