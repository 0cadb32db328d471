#ifndef LIB2_MUI_MUAUTOHIDERDLGBASE_H
#define LIB2_MUI_MUAUTOHIDERDLGBASE_H

#include "lib2/mui/MuAutoHider.h"

#include <memory>

namespace mui {

  // An auto-hider whose panel is a dialog of the installed back-end, made
  // with flags 0xa00 (own border, auto-hiding); the panel's settings pass
  // through to that dialog.
  class MuAutoHiderDlgBase : public MuAutoHider {
  public:
    MuAutoHiderDlgBase(const char* name, MuSize panelSize, ui::AutoHider::Callback* callback);
    ~MuAutoHiderDlgBase() override;

    MuDialog* dialog() override { return panel.get(); }
    void setMargin(int margin) override;
    void setSpecialButton(int kind, MuElement* element) override;
    void setKeyCallback(ActionKeyCallback* callback) override;
    void setClickCallback(ClickCallback* callback) override;
    void* nativeWindow() override;

  private:
    std::unique_ptr<MuDialog> panel;
  };

}

#endif
