/*
 * Toggles full-screen mode from a toolbar button and an F8 entry. The command only asks the
 * session for the opposite mode; the entries change in optionsChanged().
 */
#include "libs/cmisc/CModuleFullScreen.h"

#include "lib1/plat/Messages.h"
#include "libs/vwr/CSession.h"

namespace cmisc {

  namespace {
    const char* toolbarKey(bool on) { return on ? "cmisc_fullscreen_exit_tb" : "cmisc_fullscreen_tb"; }
  }

  CModuleFullScreen::CModuleFullScreen(vwr::CSession* session) : CModuleCommand(session) {
    addToolbarEntry(1, toolbarKey(session->options.fullScreen), "fullScreen");
    addF8Entry(1, "cmisc_fullscreen_f8menu");
  }

  void CModuleFullScreen::optionsChanged(vwr::CConnOptions* options) {
    bool on = options->fullScreen;
    setChecked(on);
    // The button's text names the next action, while the F8 entry keeps its text and shows a
    // check.
    toolbarEntry->setText(PLAT_TEXT(toolbarKey(on)));
  }

  void CModuleFullScreen::menuAction(ui::Menu::Item*) {
    session->setFullScreen(!session->options.fullScreen);
  }

}
