#ifndef LIBS_CMISC_TX_SAVECONNDLG_H
#define LIBS_CMISC_TX_SAVECONNDLG_H

#include "lib2/ui/DirBrowser.h"
#include "lib2/ui/unix/BrowseFileDialog.h"
#include "libs/cmisc/CModuleSaveConn.h"

class TXWindow;
namespace vwr { class CConnOptions; }

namespace cmisc {

  // The save dialog of a session's connection: a ".zor" name unless one
  // with a '.' is given, a question before replacing a file, the file
  // written private to the user. Its browser keeps the folder between
  // showings, starting in $HOME.
  class SaveConnDlg : public ui::BrowseFileDialog, public CModuleSaveConn::Dialog {
  public:
    // parent: the session's window the dialog and question stay over, or
    // null.
    SaveConnDlg(vwr::CConnOptions* options, TXWindow* parent);
    ~SaveConnDlg() override;

    bool askIncludePassword() override;
    void showFor(const char* serverName, bool includePassword) override;
    void pathChosen(const char* path) override;

    ui::DirBrowser* getBrowser() { return &browser; }

  private:
    ui::DirBrowser browser;
    vwr::CConnOptions* options;  // not owned
    TXWindow* parentWindow;      // not owned
    bool includePassword = false;
  };

}

#endif
