#ifndef LIB2_MUI_TX_MUSUPERBOXTX_H
#define LIB2_MUI_TX_MUSUPERBOXTX_H

// The model before Xlib, whose Success and None macros break it.
#include "lib2/mui/wvw/MuSuperboxWvw.h"
#include "lib2/tx/TXEventHandler.h"

namespace tx { class TXDialog; }

namespace mui {

  // The superbox whose drop-down list is a pop-up window that holds the
  // pointer and keyboard while shown; a press outside the list closes it
  // and still acts where it lands.
  class MuSuperboxTx : public MuSuperboxWvw, public TXEventHandler {
  public:
    // Behind muSuperboxFactory.
    static MuSuperbox* create(MuContainer* parent, const char* name, const char* label,
                              Callback* callback, int popupHeight);

    MuSuperboxTx(MuContainer* parent, const char* name, const char* label, Callback* callback,
                 int popupHeight);
    ~MuSuperboxTx() override;

    void setPopupShown(bool shown) override;
    void handleEvent(TXWindow* window, XEvent* event) override;
    bool passPressOn(TXWindow* window, const XEvent* event) override;

  private:
    tx::TXDialog* popupWindow();

    TXEventHandler* kept;
  };

}

#endif
