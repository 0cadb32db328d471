/*
 * Asks where to save a session's connection options and writes them there. A factory registered
 * during static initialisation makes the dialog for a session. askIncludePassword puts the
 * password question, showFor keeps the answer and opens the window, and pathChosen completes the
 * name, confirms an overwrite and writes the file. The options are read through a pointer at the
 * moment of writing, so they must outlive the dialog.
 */
#include "libs/cmisc/tx/SaveConnDlg.h"

#include "lib1/plat/File.h"
#include "lib1/plat/Messages.h"
#include "lib2/tx/TXMsgBox.h"
#include "lib2/tx/TXUtil.h"
#include "libs/cmisc/FileOptions.h"
#include "libs/cmisc/Messages.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CSession.h"

#include <cstring>
#include <string>

namespace cmisc {

  namespace {

    MessageCatalogue catalogue;

    // The toolkit half of saving connections comes with the program.
    const bool factoryInstalled = (CModuleSaveConn::setDialogFactory([](vwr::CSession* s) {
      return static_cast<CModuleSaveConn::Dialog*>(new SaveConnDlg(
        &s->options, s->desktop ? s->desktop->getTopLevelWindow() : nullptr));
    }), true);

    void keepOver(TXWindow* window, TXWindow* parent) {
      if (parent) XSetTransientForHint(toolkitDisplay, window->xWindow, parent->xWindow);
    }

  }

  SaveConnDlg::SaveConnDlg(vwr::CConnOptions* o, TXWindow* parent)
    : ui::BrowseFileDialog(nullptr, tx::windowTitle(PLAT_TEXT("cmisc_saveconn_savefiledlg_title"))),
      options(o), parentWindow(parent) {
    ok.getLabel()->setText(PLAT_TEXT("cmisc_saveconn_savefiledlg_button"));
    browser.setDirectory(ui::homeFolder());
    setBrowser(&browser);
    keepOver(this, parentWindow);
  }

  SaveConnDlg::~SaveConnDlg() {}

  bool SaveConnDlg::askIncludePassword() {
    tx::TXMsgBox ask(nullptr, PLAT_TEXT("cmisc_saveconn_include_password"),
                     tx::TXMsgBox::YesNo | tx::TXMsgBox::IconWarning);
    // The box is made without a parent, so this hint is what ties it to the session's window.
    keepOver(&ask, parentWindow);
    return ask.runModal();
  }

  void SaveConnDlg::showFor(const char*, bool include) {
    includePassword = include;
    const char* dir = browser.getDirectory();
    // The folder of the last showing is kept; without one the listing starts in the current
    // directory.
    if (!dir || !*dir) {
      browser.setDirectory(".");
      setBrowser(&browser);
    }
    show();
  }

  void SaveConnDlg::pathChosen(const char* chosen) {
    std::string path = chosen;
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Looks for the '.' in the last component alone: "/home/a.b/office" becomes
    // "/home/a.b/office.zor", while "office.txt" stays as typed.
    if (name.find('.') == std::string::npos) path += ".zor";
    // Tested after the ending is added, so the question names the file that would really be
    // replaced. Answering No returns with nothing written.
    if (plat::fileExists(path.c_str())) {
      plat::String text =
        plat::formatStrings(PLAT_RAW_TEXT("cmisc_saveconn_savefiledlg_confirmoverwrite"), {path.c_str()});
      tx::TXMsgBox ask(this, text, tx::TXMsgBox::YesNo | tx::TXMsgBox::IconQuestion);
      if (!ask.runModal()) return;
    }
    saveOptionsFile(path.c_str(), *options, includePassword);
  }

}
