#ifndef LIBS_CMISC_INFODLG_H
#define LIBS_CMISC_INFODLG_H

#include "lib1/plat/String.h"
#include "lib2/mui/MuElement.h"

#include <memory>
#include <vector>

namespace mui {
  class MuButtonBar;
  class MuDialog;
  class MuLayout;
  class MuStatic;
}

namespace cmisc {

  // The connection information window "infodlg": one row of a label and
  // a value per fact, filled each time it is shown.
  class InfoDlg : public mui::MuObserver {
  public:
    // labelKeys: catalogue keys, one row each; ownerWindow: the toolkit
    // window it stays above.
    InfoDlg(const std::vector<const char*>& labelKeys, void* ownerWindow);
    ~InfoDlg() override;
    InfoDlg(const InfoDlg&) = delete;
    InfoDlg& operator=(const InfoDlg&) = delete;

    // Rows without a value keep their text; shows the window.
    void setRows(const std::vector<plat::String>& values);

    void activated(mui::MuElement* element) override;
    void closed(mui::MuDialog* dialog) override;

    mui::MuDialog* getDialog() const { return dialog.get(); }
    void* ownerWindow;

  private:
    struct Row {
      mui::MuLayout* layout;
      mui::MuStatic* label;
      mui::MuStatic* value;
    };
    void layoutRows();

    std::unique_ptr<mui::MuDialog> dialog;
    mui::MuLayout* vlay;
    std::vector<Row> rows;
    std::unique_ptr<mui::MuButtonBar> buttons;
  };

}

#endif
