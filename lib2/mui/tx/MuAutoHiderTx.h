#ifndef LIB2_MUI_TX_MUAUTOHIDERTX_H
#define LIB2_MUI_TX_MUAUTOHIDERTX_H

// The model before Xlib, whose Success and None macros break it.
#include "lib2/mui/MuAutoHiderDlgBase.h"
#include "lib2/ui/unix/TXAutoHider.h"

namespace mui {

  // An auto-hiding panel dialog slid in and out of another toolkit window.
  class MuAutoHiderTx : public MuAutoHiderDlgBase {
  public:
    // Behind muAutoHiderFactory.
    static MuAutoHider* create(const char* name, MuSize panelSize, int edge, int visiblePart,
                               ui::AutoHider::Callback* callback);

    MuAutoHiderTx(const char* name, MuSize panelSize, int edge, int visiblePart,
                  ui::AutoHider::Callback* callback);
    ~MuAutoHiderTx() override;

    // parentWindow: the TXWindow to slide in.
    void attachTo(void* parentWindow) override;

  private:
    ui::TXAutoHider hider;
  };

}

#endif
