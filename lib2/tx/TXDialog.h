#ifndef LIB2_TX_TXDIALOG_H
#define LIB2_TX_TXDIALOG_H

#include "lib2/tx/TXWParent.h"
#include "lib2/wvw/WCanvas.h"

namespace tx {

  // A top-level host window whose root widget is a canvas that derived
  // dialogs fill. It runs alongside the program (show) or modally
  // (runModal), ending with a yes/no result.
  class TXDialog : public TXWParent, public TXDeleteWindowCallback {
  public:
    // Told when a dialog shown without a modal loop ends.
    class Callback {
    public:
      virtual void dialogDone(TXDialog* dialog, bool result) = 0;
      virtual ~Callback() {}
    };

    // centre: re-centred on the screen whenever its size changes
    TXDialog(TXDialog* parentDialog, const char* name, bool centre);
    ~TXDialog() override;

    // Fills in current values just before the dialog is shown.
    virtual void initDialog() {}
    // The window manager's close ends the dialog with false.
    void deleteWindow(TXWindow* window) override;
    // A Return or Escape that no widget took acts when it is let go, as a
    // button does: Return presses the default button, Escape the cancel
    // button or, without one, closes the dialog as the window manager's
    // close does.
    bool keyEvent(unsigned keysym, bool down, wvw::Widget* w) override;
    // Either may be null; not owned.
    void setSpecialButtons(wvw::Widget* defaultButton, wvw::Widget* cancelButton);

    void show();
    // A nested loop that serves only the display and the timers started
    // while it runs, until the dialog ends; its result.
    bool runModal();
    bool endDialog(bool result);
    void resize(int w, int h);

    // The window the dialog stays above (WM_TRANSIENT_FOR) and is centred
    // over when it has no parent dialog; not owned, null for none.
    void setOwner(TXWindow* window);
    TXWindow* getOwner() const { return owner; }

    bool isDone() const { return done; }
    bool getResult() const { return result; }

    Callback* callback = nullptr;  // not owned
    // Space left of and right of a dialog's widgets, and between rows.
    int xPad = 10;
    int yPad = 6;

  protected:
    bool done = false;
    bool result = false;
    bool centre;
    wvw::WCanvas canvas;
    TXDialog* parentDialog;
    TXWindow* owner = nullptr;

  private:
    wvw::Widget* defaultButton = nullptr;
    wvw::Widget* cancelButton = nullptr;
    unsigned armedKey = 0;
  };

}

#endif
