#ifndef LIB2_UI_UNIX_BROWSEFILEDIALOG_H
#define LIB2_UI_UNIX_BROWSEFILEDIALOG_H

#include "lib2/ui/unix/WFileDialog.h"

namespace ui {

  // The file dialog for choosing a file to write: Ok only for a usable
  // file name; on Ok a missing directory is offered for creation before
  // the subclass gets the path.
  class BrowseFileDialog : public WFileDialog {
  public:
    BrowseFileDialog(tx::TXDialog* parent, const char* title);

    void itemActivated(WFileList* list, WFileList::Item* item) override;
    bool valueChanged(wvw::Widget* w) override;
    void accepted() override;
    // The dialog has ended when this is called; an exception is shown.
    virtual void pathChosen(const char* path) = 0;

  private:
    void updateOkForPath();
  };

}

#endif
